/*
 * Gives a test six folders of its own through environment variables, and offers helpers for its
 * output. The constructor saves each old value before replacing it, and the destructor puts them
 * back.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qb::test {
namespace {
// The index ties this list to the subfolders and to m_saved: entry 4, TMPDIR, points at "tmp" and
// its old value waits in m_saved[4].
const char *const kVariables[6]
    = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR", "XDG_RUNTIME_DIR"};
}

TestEnvironment::TestEnvironment()
{
    const QString subfolders[6] = {QStringLiteral("home"),  QStringLiteral("config"), QStringLiteral("data"),
                                   QStringLiteral("cache"), QStringLiteral("tmp"),    QStringLiteral("run")};
    for (int i = 0; i < 6; ++i) {
        m_saved[i] = qgetenv(kVariables[i]);
        const QString folder = m_dir.filePath(subfolders[i]);
        QDir().mkpath(folder);
        // Mode 0700: XDG_RUNTIME_DIR has to be accessible to its owner alone. The other folders
        // get the same.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(kVariables[i], QFile::encodeName(folder));
    }
}

TestEnvironment::~TestEnvironment()
{
    for (int i = 0; i < 6; ++i) {
        // Null means the variable was not set, so it is removed again; one set to an empty value
        // is not null and is restored as empty.
        if (m_saved[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_saved[i]);
    }
}

QString outputFolder()
{
    QString folder = qEnvironmentVariable("QB_TEST_OUTPUT");
    // A test started by hand, from whatever folder, still writes under its build folder.
    if (folder.isEmpty())
        folder = QStringLiteral(QB_TEST_OUTPUT_DEFAULT);
    QDir().mkpath(folder);
    return folder;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace qb::test
