/*
 * Reads a settings file into a map, and writes a map back by way of a temporary file and a rename,
 * so other programs see either the old contents or the new ones. Reading sorts each failure into a
 * status the caller can act on: nothing there, contents that cannot be used, or a system error.
 * The caller is expected to hold a Lock across a read, merge and write; none of the functions here
 * takes it.
 */
#include "DefaultsFile.h"

#include "FdIo.h"
#include "PlistDepth.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::DefaultsFile {
namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

ReadResult damaged(const QString &reason)
{
    ReadResult r;
    r.status = ReadResult::Status::damaged;
    r.reason = reason;
    return r;
}

// Reads at most kMaxBytes + 1 bytes, so an oversized file is noticed without reading it all.
bool readCapped(int fd, QByteArray &out)
{
    // Empties the buffer first, since the loop only appends.
    out.resize(0);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, n);
        // Also true when it stops past the cap, so the caller has to compare the size itself.
        if (out.size() > kMaxBytes)
            return true;
    }
}

bool writeAll(int fd, const QByteArray &bytes)
{
    // The helper returns an error number; storing it in errno lets write() report a failed write
    // and a failed fsync the same way.
    const int error = fdio::writeAll(fd, bytes.constData(), size_t(bytes.size()));
    errno = error;
    return error == 0;
}

} // namespace

ReadResult read(const QString &path)
{
    // Non-blocking, so a FIFO at the path cannot stall the start; links are followed because
    // people keep their settings in linked dotfile folders.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ReadResult r;
        // A file that does not exist keeps the default status, missing, which is not an error.
        if (errno != ENOENT) {
            r.status = ReadResult::Status::unreadable;
            r.reason = errnoText(errno);
        }
        return r;
    }
    struct stat st { };
    QByteArray bytes;
    // Each step runs only if the one before held, so nothing is read from a folder, a FIFO or a
    // file already known to be too large.
    const bool statOk = ::fstat(fd, &st) == 0;
    const bool regular = statOk && S_ISREG(st.st_mode);
    const bool small = regular && st.st_size <= kMaxBytes;
    const bool readOk = small && readCapped(fd, bytes);
    // Saved at once because close may change errno.
    const int readError = errno;
    ::close(fd);
    if (!regular)
        return damaged(QStringLiteral("not a regular file"));
    // The second test catches a file that grew after fstat.
    if (!small || bytes.size() > kMaxBytes)
        return damaged(QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    if (!readOk) {
        ReadResult r;
        r.status = ReadResult::Status::unreadable;
        r.reason = errnoText(readError);
        return r;
    }
    const std::optional<QVariant> root = plist::parse(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return damaged(QStringLiteral("not a property list of settings, nested too deeply, or expanding past %1 values or %2 bytes")
                           .arg(plist::kMaxObjects)
                           .arg(plist::kMaxBytes));
    ReadResult r;
    r.status = ReadResult::Status::ok;
    r.values = root->toMap();
    return r;
}

QString setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QByteArray from = QFile::encodeName(path);
    // The first try has no number, later ones end in -2, -3 and so on up to -999; an error other
    // than a taken name ends the search.
    for (int n = 1; n < 1000; ++n) {
        QString aside = path + QStringLiteral(".damaged-") + stamp;
        if (n > 1)
            aside += QLatin1Char('-') + QString::number(n);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE)
            == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

QString write(const QString &path, const QVariantMap &values)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    // The temporary file sits in the same folder because rename cannot cross file systems.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoText(errno);
    // Synced before the rename, so a crash cannot leave the final name on contents that never
    // reached the disk.
    const bool written = writeAll(fd, plist::toXml(values)) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    // rename replaces a link at the path itself instead of the file it points to.
    if (written && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0)
        return {};
    // Picks the error of the step that failed, before unlink can overwrite errno.
    const int error = written ? errno : writeError;
    ::unlink(temp.constData());
    return errnoText(error);
}

Lock::Lock(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock has its own file because write() puts a new file at the path, and a lock on the old
    // one would no longer keep anyone out.
    m_fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
}

Lock::~Lock()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace qb::DefaultsFile
