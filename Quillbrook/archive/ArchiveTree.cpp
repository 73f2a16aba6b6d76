/*
 * Walks, moves, measures and removes file trees through open folder descriptors and raw byte
 * names. The public functions open the top folder, and the recursive helpers go down from there
 * one name at a time, keeping a descriptor open for each level. Walks that only look skip what
 * they cannot open, so their answers cover the readable part of a tree, while moving and removing
 * report failure to the caller.
 */
#include "ArchiveTree.h"

#include "FreeName.h"
#include "RawNames.h"
#include "TreeCopier.h"
#include "TreeFolders.h"
#include "WorkerPool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

using Fd = UniqueFd;

// Goes depth first and returns the path of the first bad name, with `relative` growing by one name
// per level. The name is tested before the type, so files and links are covered too. An unreadable
// folder gives nullopt, just like one whose names are all valid.
std::optional<QByteArray> firstNotUtf8At(int dir, const QByteArray &relative)
{
    QList<QByteArray> names;
    if (!namesIn(dir, names))
        return std::nullopt;
    for (const QByteArray &name : names) {
        const QByteArray path = joined(relative, name);
        if (!isValidUtf8(name))
            return path;
        struct stat st { };
        if (!statAt(dir, name, st) || !S_ISDIR(st.st_mode))
            continue;
        // The entry may have changed since statAt. O_NOFOLLOW with O_DIRECTORY makes the open fail
        // if a link or file now stands there, so the walk cannot leave the tree.
        const Fd child(openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid())
            continue;
        if (const auto found = firstNotUtf8At(child.get(), path))
            return found;
    }
    return std::nullopt;
}

// Adds up file lengths, not disk blocks, and a file with two hard links in the tree counts twice.
qint64 bytesAt(int dir)
{
    QList<QByteArray> names;
    if (!namesIn(dir, names))
        return 0;
    qint64 total = 0;
    for (const QByteArray &name : names) {
        struct stat st { };
        if (!statAt(dir, name, st))
            continue;
        if (S_ISREG(st.st_mode))
            total += st.st_size;
        if (!S_ISDIR(st.st_mode))
            continue;
        const Fd child(openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.valid())
            total += bytesAt(child.get());
    }
    return total;
}

// RENAME_NOREPLACE makes the check and the move one step in the kernel: a taken target fails with
// EEXIST instead of being overwritten. Returns 0, or -1 with errno set.
int renameNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
    return int(syscall(SYS_renameat2, fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE));
}

} // namespace

bool removeTree(const QString &path)
{
    // The parent is opened because an entry is removed by its name within the folder that holds
    // it.
    const auto [parent, name] = splitPath(bytesOfName(path));
    const Fd dir = openFolder(parent);
    return dir.valid() && removeAt(dir.get(), name);
}

ArchiveStatus moveContents(const QString &from, const QString &into,
                           const std::function<bool(const QByteArray &)> &skip)
{
    const Fd source = openFolder(bytesOfName(from));
    const Fd target = openFolder(bytesOfName(into));
    if (!source.valid() || !target.valid())
        return ArchiveError::message(systemText(errno));
    QList<QByteArray> names;
    if (!namesIn(source.get(), names))
        return ArchiveError::message(systemText(errno));
    for (const QByteArray &name : names) {
        if (skip && skip(name))
            continue;
        // A free name can be taken between the search and the rename, so EEXIST starts the search
        // again. An error ends the whole move, and items moved before it stay in `into`.
        for (;;) {
            const QByteArray free = freeNameAt(target.get(), name);
            if (renameNoReplace(source.get(), name, target.get(), free) == 0)
                break;
            if (errno == EEXIST)
                continue; // taken meanwhile: find the next free name
            if (errno != EXDEV)
                return ArchiveError::message(systemText(errno));
            // Another file system: the source is removed only after a complete copy, and a failed
            // copy is cleared from the target.
            if (const int error = copyItemAt(source.get(), name, target.get(), free)) {
                removeAt(target.get(), free);
                return ArchiveError::message(systemText(error));
            }
            removeAt(source.get(), name);
            break;
        }
    }
    return {};
}

std::optional<QString> firstNameNotUtf8(const QStringList &items)
{
    for (const QString &item : items) {
        const auto [parent, name] = splitPath(bytesOfName(item));
        if (!isValidUtf8(name))
            return nameFromBytes(name);
        const Fd dir = openFolder(bytesOfName(item));
        if (!dir.valid())
            continue; // a file: its name was the one to check
        if (const std::optional<QByteArray> found = firstNotUtf8At(dir.get(), name))
            return nameFromBytes(*found);
    }
    return std::nullopt;
}

qint64 treeBytes(const QString &top)
{
    // Zeroed so that a failed lstat leaves a mode that is no regular file, and a missing path
    // counts as 0.
    struct stat st { };
    if (lstat(bytesOfName(top).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    const Fd dir = openFolder(bytesOfName(top));
    return dir.valid() ? bytesAt(dir.get()) : 0;
}

bool syncFile(const QString &path)
{
    // fsync works on a read-only descriptor, so the file need not be writable.
    const Fd fd(open(bytesOfName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

void syncFileLater(const QString &path)
{
    // Opened before returning: the descriptor stays with the file even if its name is then moved
    // or removed. The worker owns it and closes it; a failed sync goes unreported.
    const int fd = open(bytesOfName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    runInBackground([fd] {
        fsync(fd);
        close(fd);
    });
}

QList<QByteArray> folderNames(const QString &folder)
{
    QList<QByteArray> names;
    const Fd dir = openFolder(bytesOfName(folder));
    if (dir.valid())
        namesIn(dir.get(), names);
    return names;
}

} // namespace qb::ArchiveCompressor
