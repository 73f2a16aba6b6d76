#include "PrivateTemp.h"

#include <QDir>
#include <QUuid>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

std::optional<QString> privateTempFolder()
{
    QString base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStringLiteral("/tmp");
    const QString path = QDir::cleanPath(base) + QStringLiteral("/quillbrook-") + QString::number(getuid());
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

std::optional<QString> makePrivateJobFolder(const QString &prefix)
{
    const auto base = privateTempFolder();
    if (!base)
        return std::nullopt;
    const QString path = *base + QLatin1Char('/') + prefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return std::nullopt;
    return path;
}

} // namespace qb
