/*
 * Moves and copies files and folder trees without replacing what stands at the target. A move
 * tries a plain rename first and turns to copying and removing only across file systems. The copy
 * goes down the tree through copyItem(), which stops at the first error and leaves its partial
 * result for copyTree() to remove. Paths are handled as bytes in the file system's encoding below
 * the public functions.
 */
#include "FileMover.h"

#include "FdIo.h"
#include "FileTree.h"
#include "PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb {
namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The kernel tests for the target and renames in one step, so nothing can appear between the two.
// Returns 0, or -1 with the reason in errno.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    return int(syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
}

bool copyFileExclusive(const QByteArray &from, const QByteArray &to, mode_t mode, QString *error)
{
    // O_NOFOLLOW makes the open fail if the source has become a link since copyItem() looked at
    // it.
    const int in = open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        *error = errnoText(errno);
        return false;
    }
    // O_EXCL fails on an existing target, and that return comes before the unlink below, which
    // therefore only concerns a file made here. The mask strips the file type: 0100644 becomes
    // 0644.
    const int out = open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        *error = errnoText(errno);
        close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // writeAll gives the error number itself, put into errno so that the one report after the
        // loop serves reading and writing alike.
        if (const int failed = fdio::writeAll(out, buffer, size_t(n))) {
            errno = failed;
            ok = false;
            break;
        }
    }
    if (!ok)
        *error = errnoText(errno);
    // Brings the data to the disk before success is reported, since moveNoReplace() removes the
    // source after that. An earlier error keeps its text.
    if (fsync(out) != 0 && ok) {
        *error = errnoText(errno);
        ok = false;
    }
    close(in);
    close(out);
    if (!ok)
        unlink(to.constData());
    return ok;
}

// The names in a folder as the file system holds them, also those that are not UTF-8.
std::optional<QList<QByteArray>> childNames(const QByteArray &folder)
{
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno that was cleared
        // beforehand tells them apart.
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    // Saved because closedir may change errno, and set again below for the caller, which turns it
    // into text.
    const int error = errno;
    closedir(dir);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

bool copyItem(const QByteArray &from, const QByteArray &to, QString *error)
{
    struct stat st { };
    // lstat describes a link itself, so links are copied as links and never followed into another
    // tree.
    if (lstat(from.constData(), &st) != 0) {
        *error = errnoText(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = readlink(from.constData(), link.data(), size_t(link.size()));
        // readlink writes no terminating zero and returns the length, so the buffer is cut to n
        // bytes.
        if (n < 0 || symlink(link.left(n).constData(), to.constData()) != 0) {
            *error = errnoText(errno);
            return false;
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        // Made writable for the copy and given the source's mode at the end, so a read-only
        // folder can be filled, and a half-made copy can still be removed.
        if (mkdir(to.constData(), 0700) != 0) {
            *error = errnoText(errno);
            return false;
        }
        const auto names = childNames(from);
        if (!names) {
            *error = errnoText(errno);
            return false;
        }
        for (const QByteArray &name : *names) {
            if (!copyItem(from + '/' + name, to + '/' + name, error))
                return false;
        }
        // Comes after the children: with 0555 set at the start, a folder would refuse new entries
        // to an ordinary user.
        if (chmod(to.constData(), st.st_mode & 07777) != 0) {
            *error = errnoText(errno);
            return false;
        }
        return true;
    }
    // Pipes, sockets and devices make the whole copy fail instead of being skipped, so a move does
    // not remove a source that was copied only in part.
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    return copyFileExclusive(from, to, st.st_mode, error);
}

} // namespace

MoveResult copyTree(const QString &source, const QString &target)
{
    // Checked before anything is made, because past this point a failure removes the target whole.
    if (itemExists(target))
        return errnoText(EEXIST);
    QString error;
    if (copyItem(QFile::encodeName(source), QFile::encodeName(target), &error))
        return {};
    removeTree(target);
    return error;
}

MoveResult moveNoReplace(const QString &source, const QString &target)
{
    if (renameNoReplace(QFile::encodeName(source), QFile::encodeName(target)) == 0)
        return {};
    // Only EXDEV, a target on another file system, leads to a copy. Other errors, such as EEXIST,
    // are returned with the source untouched.
    if (errno != EXDEV)
        return errnoText(errno);
    MoveResult copied = copyTree(source, target);
    if (copied)
        removeTree(source);
    return copied;
}

std::optional<QString> moveToTrash(const QString &path)
{
    // Qt 6.4 falls back to "files/" and "info/" in the current directory, and reports success,
    // when the home Trash cannot be made; refuse instead.
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return std::nullopt;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return std::nullopt;
    // The path the item now has in the trash, under which it may carry another name.
    return inTrash;
}

std::optional<QString> makeJobFolderNear(const QString &nearPath, const QString &prefix)
{
    const QString parent = QFileInfo(nearPath).absolutePath();
    const QString path
        = parent + QStringLiteral("/.") + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A folder beside nearPath is usually on the same file system, so results can be renamed into
    // place. If it cannot be made, for instance in a read-only parent, makePrivateJobFolder()
    // chooses the place.
    if (mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return path;
    return makePrivateJobFolder(prefix);
}

} // namespace qb
