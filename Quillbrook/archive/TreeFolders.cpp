/*
 * Small helpers for walking and removing trees through open folder descriptors, so that each step
 * needs a single name and not a full path. Links are not followed below an open folder, whereas
 * openFolder follows them in the path it is given.
 */
#include "TreeFolders.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace qb::ArchiveCompressor {

using Fd = UniqueFd;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

bool statAt(int dir, const QByteArray &name, struct stat &st)
{
    return fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Fd openFolderAt(int dir, const QByteArray &name, const struct stat &st)
{
    // Without the owner's rwx the folder could not be listed or emptied: 0555 becomes 0755. `st`
    // must come from statAt on this same name and describe a folder, as fchmodat would follow a
    // link.
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        fchmodat(dir, name.constData(), (st.st_mode & 07777) | S_IRWXU, 0);
    return Fd(openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool namesIn(int dir, QList<QByteArray> &names)
{
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // stays open. Both share one read position, hence the rewinddir below.
    const int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR *stream = fdopendir(copy);
    if (!stream) {
        close(copy);
        return false;
    }
    rewinddir(stream);
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent *entry = readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    const bool ok = errno == 0;
    closedir(stream);
    return ok;
}

bool removeAt(int dir, const QByteArray &name)
{
    struct stat st { };
    if (!statAt(dir, name, st))
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(dir, name.constData(), 0) == 0 || errno == ENOENT;
    {
        const Fd child = openFolderAt(dir, name, st);
        QList<QByteArray> names;
        // The names are gathered first, so nothing is deleted while the folder is being read.
        // Failures of children are not counted here: whatever remains makes the final rmdir fail.
        if (child.valid() && namesIn(child.get(), names)) {
            for (const QByteArray &childName : names)
                removeAt(child.get(), childName);
        }
    }
    return unlinkat(dir, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

std::pair<QByteArray, QByteArray> splitPath(const QByteArray &path)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), trimmed};
    // "/a/b/" gives "/a" and "b", "/a" gives "/" and "a", and "a" alone gives "." and "a".
    return {slash == 0 ? QByteArray("/") : trimmed.left(slash), trimmed.mid(slash + 1)};
}

Fd openFolder(const QByteArray &path)
{
    return Fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace qb::ArchiveCompressor
