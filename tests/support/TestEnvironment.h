#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qb::test {

// Points $HOME, the XDG folders and $TMPDIR at a fresh temporary folder for the life of the
// object, so no test reads or writes the user's own files.
class TestEnvironment final
{
public:
    TestEnvironment();
    ~TestEnvironment();
    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[6];
};

// Where a test writes files for people to look at (PNG renderings); created on demand.
QString outputFolder();

// Writes `bytes` to `path`, creating parent folders; false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace qb::test
