/*
 * Copies one item, or a whole tree by recursion, working from open folder descriptors and single
 * names. TreeCopier::copy looks at the item's type without following links and hands it to
 * copyLink, copyFile or copyFolder, and copyFolder calls copy again for its children. Errors
 * travel up as errno values and the first one ends the copy. copyTreeBytes then removes what was
 * made and turns the number into a message, while copyItemAt returns the number as it is.
 */
#include "TreeCopier.h"

#include "FdIo.h"
#include "RawNames.h"
#include "TreeFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

using Fd = UniqueFd;

// Copies file data in the kernel: a shared-block clone where the file system has it, else
// copy_file_range, else plain reads and writes.
bool copyData(int in, int out)
{
    // A clone shares the whole file's blocks in one call; when it fails, for whatever reason, the
    // slower ways below are tried.
    if (ioctl(out, FICLONE, in) == 0)
        return true;
    for (;;) {
        // Null offsets make the call read and advance both descriptors' own positions. Each turn
        // therefore goes on where the last one ended, up to 1 GiB at a time, until 0 marks the end
        // of the file.
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // These errors mean that this kernel or pair of file systems can't do it this way, so
        // plain reads take over from the current positions. Others, such as a full disk, would
        // fail there too and end the copy.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // writeAll hands back the error number itself; it is put in errno because copyFile reads
        // the reason there.
        if (const int failed = fdio::writeAll(out, buffer, size_t(n))) {
            errno = failed;
            return false;
        }
    }
}

class TreeCopier final
{
public:
    TreeCopier(const ChildNamer &namer, bool linkFiles)
        : m_namer(namer)
        , m_linkFiles(linkFiles)
    { }

    // Copies `from` in folder `sourceDir` to `to` in folder `targetDir`; 0 or an errno.
    int copy(int sourceDir, const QByteArray &from, int targetDir, const QByteArray &to)
    {
        struct stat st { };
        // Links are not followed here, so a link is copied as a link even when it points to a
        // folder or to nothing.
        if (!statAt(sourceDir, from, st))
            return errno;
        if (S_ISLNK(st.st_mode))
            return copyLink(sourceDir, from, targetDir, to);
        if (S_ISREG(st.st_mode))
            return copyFile(sourceDir, from, targetDir, to, st.st_mode);
        if (S_ISDIR(st.st_mode))
            return copyFolder(sourceDir, from, targetDir, to, st.st_mode);
        return 0; // special files are not copied
    }

private:
    int copyLink(int sourceDir, const QByteArray &from, int targetDir, const QByteArray &to)
    {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = readlinkat(sourceDir, from.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return errno;
        target.truncate(n);
        return symlinkat(target.constData(), targetDir, to.constData()) == 0 ? 0 : errno;
    }

    int copyFile(int sourceDir, const QByteArray &from, int targetDir, const QByteArray &to, mode_t mode)
    {
        // A failed link, for example across file systems, falls through to a real copy. After a
        // successful one both names share one inode, so writing through either changes both.
        if (m_linkFiles && linkat(sourceDir, from.constData(), targetDir, to.constData(), 0) == 0)
            return 0;
        const Fd in(openat(sourceDir, from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.valid())
            return errno;
        // O_EXCL refuses a name that already exists, so the unlinkat below can only remove a file
        // made here. The mask drops set-id and sticky bits.
        const Fd out(openat(targetDir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777));
        if (!out.valid())
            return errno;
        if (!copyData(in.get(), out.get())) {
            // errno is saved before unlinkat can change it; EIO stands in if it is 0, since
            // returning 0 would read as success.
            const int error = errno ? errno : EIO;
            unlinkat(targetDir, to.constData(), 0);
            return error;
        }
        return 0;
    }

    int copyFolder(int sourceDir, const QByteArray &from, int targetDir, const QByteArray &to, mode_t mode)
    {
        const Fd source(openat(sourceDir, from.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!source.valid())
            return errno;
        QList<QByteArray> names;
        // The names are listed before the new folder is made: an unreadable source leaves no empty
        // folder behind, and a copy placed directly inside its own source does not meet itself in
        // this list.
        if (!namesIn(source.get(), names))
            return errno ? errno : EIO;
        // Writable while it is filled; given the source's mode at the end.
        if (mkdirat(targetDir, to.constData(), 0700) != 0)
            return errno;
        const Fd target(openat(targetDir, to.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!target.valid())
            return errno;
        for (const QByteArray &name : names) {
            QByteArray targetName = name;
            // An empty namer means that names are kept. The namer is asked about children only,
            // never about the top item, whose new name comes from the caller.
            if (m_namer) {
                struct stat st { };
                if (!statAt(source.get(), name, st))
                    return errno;
                const std::optional<QByteArray> chosen
                    = m_namer(target.get(), {name, quint64(st.st_dev), quint64(st.st_ino)});
                // Leaving out a folder leaves out everything below it, because copy is never
                // called for it.
                if (!chosen)
                    continue;
                targetName = *chosen;
            }
            if (const int error = copy(source.get(), name, target.get(), targetName))
                return error;
        }
        // The owner keeps full access whatever the source had: 0555 becomes 0755. Without it, a
        // later clean-up or change inside the copy could be refused.
        fchmod(target.get(), (mode & 0777) | S_IRWXU);
        return 0;
    }

    // A reference, so the namer must outlive the copier; copyItemAt keeps a named empty one for
    // this reason.
    const ChildNamer &m_namer;
    bool m_linkFiles = false;
};

} // namespace

ArchiveStatus copyTreeBytes(const QString &source, const QString &target, const ChildNamer &namer, bool linkFiles)
{
    const auto [sourceParent, sourceName] = splitPath(bytesOfName(source));
    const auto [targetParent, targetName] = splitPath(bytesOfName(target));
    const Fd from = openFolder(sourceParent);
    const Fd to = openFolder(targetParent);
    if (!from.valid() || !to.valid())
        return ArchiveError::message(systemText(errno));
    struct stat st { };
    // Checked before anything is made, so that the removal after a failed copy never deletes an
    // item that was there beforehand.
    if (statAt(to.get(), targetName, st))
        return ArchiveError::message(systemText(EEXIST));
    TreeCopier copier(namer, linkFiles);
    if (const int error = copier.copy(from.get(), sourceName, to.get(), targetName)) {
        removeAt(to.get(), targetName);
        return ArchiveError::message(systemText(error));
    }
    return {};
}

int copyItemAt(int sourceDir, const QByteArray &from, int targetDir, const QByteArray &to)
{
    const ChildNamer keepNames;
    TreeCopier copier(keepNames, false);
    return copier.copy(sourceDir, from, targetDir, to);
}

} // namespace qb::ArchiveCompressor
