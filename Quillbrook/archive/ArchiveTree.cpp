#include "ArchiveTree.h"

#include "FdIo.h"
#include "FreeName.h"

#include "ArchiveEntryNames.h"
#include "ArchiveStaging.h"
#include "RawNames.h"
#include "WorkerPool.h"

#include "UniqueFd.h"

#include <QHash>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

constexpr int maxLinkHops = 40;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

using Fd = UniqueFd;

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder + '/' + name;
}

bool statAt(int dir, const QByteArray &name, struct stat &st)
{
    return fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens a child folder, first giving it its owner's rwx when it lacks them.
Fd openFolderAt(int dir, const QByteArray &name, const struct stat &st)
{
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        fchmodat(dir, name.constData(), (st.st_mode & 07777) | S_IRWXU, 0);
    return Fd(openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The names in an open folder (without "." and ".."); false when it could not be read.
bool namesIn(int dir, QList<QByteArray> &names)
{
    const int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR *stream = fdopendir(copy);
    if (!stream) {
        close(copy);
        return false;
    }
    rewinddir(stream);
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
        if (child.valid() && namesIn(child.get(), names)) {
            for (const QByteArray &childName : names)
                removeAt(child.get(), childName);
        }
    }
    return unlinkat(dir, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Splits a path into its parent and last name; the parent is "." for a bare name.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray &path)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), trimmed};
    return {slash == 0 ? QByteArray("/") : trimmed.left(slash), trimmed.mid(slash + 1)};
}

Fd openFolder(const QByteArray &path)
{
    return Fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Below this many folders a tree is walked on one thread.
constexpr qsizetype foldersToShare = 16;

// Opens the folder at `path` below `top` without following a link on the way, as the walk
// that found it would have; where the kernel lacks openat2, the walk's own finding stands.
Fd openBeneath(int top, const QByteArray &path)
{
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, top, path.constData(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return Fd(int(fd));
    return Fd(openat(top, path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Walks an unpacked tree once, cleaning as it goes.
class TreeChecker final
{
public:
    TreeChecker(int top, bool sweepJunk, TreeNames *found)
        : m_top(top)
        , m_sweep(sweepJunk)
        , m_found(found)
    { }

    void walk(int dir, const QByteArray &relative)
    {
        QList<QByteArray> names;
        if (!namesIn(dir, names)) {
            noteUnreadable(relative);
            return;
        }
        for (const QByteArray &name : names)
            visit(dir, relative, name);
    }

    // The whole tree, a level at a time until there are enough folders to share among a few
    // threads; each then walks its share depth first, and what they found is gathered here.
    void walkAll()
    {
        QList<QByteArray> level{QByteArray()};
        while (!level.isEmpty() && level.size() < foldersToShare && shortPaths(level)) {
            QList<QByteArray> next;
            m_deferred = &next;
            for (const QByteArray &folder : std::as_const(level))
                walkFolder(folder);
            m_deferred = nullptr;
            level = std::move(next);
        }
        if (level.isEmpty())
            return;
        const int threads = int(qBound(1u, std::thread::hardware_concurrency(), 4u));
        std::vector<TreeNames> names(static_cast<size_t>(threads));
        std::vector<std::unique_ptr<TreeChecker>> helpers;
        for (int i = 0; i < threads; ++i)
            helpers.push_back(std::make_unique<TreeChecker>(m_top, m_sweep, m_found ? &names[size_t(i)] : nullptr));
        std::atomic<qsizetype> taken{0};
        const auto walkShare = [&level, &taken](TreeChecker *checker) {
            for (qsizetype i = taken++; i < level.size(); i = taken++)
                checker->walkFolder(level[i]);
        };
        {
            std::vector<std::jthread> running;
            try {
                for (const auto &helper : helpers)
                    running.emplace_back(walkShare, helper.get());
            } catch (const std::system_error &) {
                // No thread to be had: what no thread took is walked here once they end.
            }
        }
        walkShare(helpers.front().get());
        for (int i = 0; i < threads; ++i)
            absorb(*helpers[size_t(i)], names[size_t(i)]);
    }

    // Hard links shared with files outside the tree: fewer links found inside than it has.
    void checkSharedFiles()
    {
        for (auto it = m_linked.cbegin(); it != m_linked.cend(); ++it) {
            if (it->found < it->links && !m_result.outwardLink)
                m_result.outwardLink = nameFromBytes(it->path);
        }
    }

    TreeCheck result() const { return m_result; }

private:
    struct Linked {
        QByteArray path;
        nlink_t links = 0;
        nlink_t found = 0;
    };

    // A folder below the top by its path, reached without following any link.
    void walkFolder(const QByteArray &relative)
    {
        if (relative.isEmpty()) {
            walk(m_top, relative);
            return;
        }
        const Fd dir = openBeneath(m_top, relative);
        if (!dir.valid()) {
            noteUnreadable(relative);
            return;
        }
        walk(dir.get(), relative);
    }

    static bool shortPaths(const QList<QByteArray> &paths)
    {
        return std::all_of(paths.cbegin(), paths.cend(), [](const QByteArray &path) { return path.size() < 1024; });
    }

    void absorb(const TreeChecker &other, const TreeNames &names)
    {
        const TreeCheck &found = other.m_result;
        m_result.droppedSpecial += found.droppedSpecial;
        m_result.clearedSetId += found.clearedSetId;
        for (auto [mine, theirs] : {std::pair(&m_result.outwardLink, &found.outwardLink),
                                    std::pair(&m_result.unreadable, &found.unreadable),
                                    std::pair(&m_result.unsafeName, &found.unsafeName)}) {
            if (!*mine)
                *mine = *theirs;
        }
        m_result.items += found.items;
        for (auto it = other.m_linked.cbegin(); it != other.m_linked.cend(); ++it) {
            Linked &linked = m_linked[it.key()];
            if (linked.path.isEmpty())
                linked.path = it->path;
            linked.links = it->links;
            linked.found += it->found;
        }
        if (m_found) {
            m_found->present.unite(names.present);
            m_found->emptyFiles.unite(names.emptyFiles);
        }
    }

    void noteUnreadable(const QByteArray &relative)
    {
        if (!m_result.unreadable)
            m_result.unreadable = nameFromBytes(relative.isEmpty() ? QByteArray(".") : relative);
    }

    void visit(int dir, const QByteArray &relative, const QByteArray &name)
    {
        const QByteArray path = joined(relative, name);
        struct stat st { };
        if (!statAt(dir, name, st)) {
            noteUnreadable(path);
            return;
        }
        if (m_found) {
            m_found->present.insert(path);
            if (S_ISREG(st.st_mode) && st.st_size == 0)
                m_found->emptyFiles.insert(path);
        }
        if (m_sweep && isValidUtf8(name) && isJunkName(QString::fromUtf8(name))) {
            removeAt(dir, name);
            return;
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
            unlinkat(dir, name.constData(), 0);
            m_result.droppedSpecial.append(nameFromBytes(path));
            return;
        }
        ++m_result.items;
        if (!m_result.unsafeName && name.contains('\\') && isUnsafeEntryName(path))
            m_result.unsafeName = nameFromBytes(path);
        if (S_ISLNK(st.st_mode)) {
            if (!m_result.outwardLink && leadsOutside(dir, relative, name))
                m_result.outwardLink = nameFromBytes(path);
            return;
        }
        if (S_ISREG(st.st_mode)) {
            if (st.st_mode & (S_ISUID | S_ISGID)) {
                fchmodat(dir, name.constData(), st.st_mode & 0777 & ~mode_t(S_ISUID | S_ISGID), 0);
                m_result.clearedSetId.append(nameFromBytes(path));
            }
            if (st.st_nlink > 1) {
                Linked &linked = m_linked[{quint64(st.st_dev), quint64(st.st_ino)}];
                if (linked.path.isEmpty())
                    linked.path = path;
                linked.links = st.st_nlink;
                ++linked.found;
            }
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            if (m_deferred) {
                if ((st.st_mode & S_IRWXU) != S_IRWXU)
                    fchmodat(dir, name.constData(), (st.st_mode & 07777) | S_IRWXU, 0);
                m_deferred->append(path);
                return;
            }
            const Fd child = openFolderAt(dir, name, st);
            if (!child.valid()) {
                noteUnreadable(path);
                return;
            }
            walk(child.get(), path);
        }
    }

    bool leadsOutside(int dir, const QByteArray &relative, const QByteArray &name) const
    {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = readlinkat(dir, name.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            return true;
        target.truncate(n);
        QList<QByteArray> at = relative.isEmpty() ? QList<QByteArray>() : relative.split('/');
        return !resolve(at, target, 0);
    }

    // Follows `target` from the folder `at` (components below the top), resolving links on
    // the way as the system would; false when it leaves the tree, is absolute or loops.
    bool resolve(QList<QByteArray> &at, const QByteArray &target, int hops) const
    {
        if (target.startsWith('/') || hops > maxLinkHops)
            return false;
        for (const QByteArray &part : target.split('/')) {
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                if (at.isEmpty())
                    return false;
                at.removeLast();
                continue;
            }
            at.append(part);
            struct stat st { };
            const QByteArray path = at.join('/');
            if (!statAt(m_top, path, st)) {
                if (errno != ENOENT && errno != ENOTDIR)
                    return false; // too long to check, or unreadable: not trusted
                continue;
            }
            if (!S_ISLNK(st.st_mode))
                continue;
            QByteArray next(PATH_MAX, '\0');
            const ssize_t n = readlinkat(m_top, path.constData(), next.data(), size_t(next.size()));
            if (n < 0 || n >= next.size())
                return false;
            next.truncate(n);
            at.removeLast();
            if (!resolve(at, next, hops + 1))
                return false;
        }
        return true;
    }

    int m_top;
    bool m_sweep;
    TreeNames *m_found = nullptr;
    QList<QByteArray> *m_deferred = nullptr; // where subfolders go instead of being walked
    TreeCheck m_result;
    QHash<std::pair<quint64, quint64>, Linked> m_linked;
};

// Copies file data in the kernel: a shared-block clone where the file system has it, else
// copy_file_range, else plain reads and writes.
bool copyData(int in, int out)
{
    if (ioctl(out, FICLONE, in) == 0)
        return true;
    for (;;) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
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
        if (m_linkFiles && linkat(sourceDir, from.constData(), targetDir, to.constData(), 0) == 0)
            return 0;
        const Fd in(openat(sourceDir, from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.valid())
            return errno;
        const Fd out(openat(targetDir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777));
        if (!out.valid())
            return errno;
        if (!copyData(in.get(), out.get())) {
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
            if (m_namer) {
                struct stat st { };
                if (!statAt(source.get(), name, st))
                    return errno;
                const std::optional<QByteArray> chosen
                    = m_namer(target.get(), {name, quint64(st.st_dev), quint64(st.st_ino)});
                if (!chosen)
                    continue;
                targetName = *chosen;
            }
            if (const int error = copy(source.get(), name, target.get(), targetName))
                return error;
        }
        fchmod(target.get(), (mode & 0777) | S_IRWXU);
        return 0;
    }

    const ChildNamer &m_namer;
    bool m_linkFiles = false;
};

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
        const Fd child(openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid())
            continue;
        if (const auto found = firstNotUtf8At(child.get(), path))
            return found;
    }
    return std::nullopt;
}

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

int renameNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
    return int(syscall(SYS_renameat2, fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE));
}

} // namespace

bool removeTree(const QString &path)
{
    const auto [parent, name] = splitPath(bytesOfName(path));
    const Fd dir = openFolder(parent);
    return dir.valid() && removeAt(dir.get(), name);
}

TreeCheck checkTree(const QString &top, bool sweepJunk, TreeNames *found)
{
    const QByteArray path = bytesOfName(top);
    chmod(path.constData(), S_IRWXU); // a tool may have changed the top's mode ("." entries)
    const Fd dir = openFolder(path);
    TreeChecker checker(dir.get(), sweepJunk, found);
    if (!dir.valid()) {
        TreeCheck failed;
        failed.unreadable = QStringLiteral(".");
        return failed;
    }
    checker.walkAll();
    checker.checkSharedFiles();
    return checker.result();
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
        for (;;) {
            const QByteArray free = freeNameAt(target.get(), name);
            if (renameNoReplace(source.get(), name, target.get(), free) == 0)
                break;
            if (errno == EEXIST)
                continue; // taken meanwhile: find the next free name
            if (errno != EXDEV)
                return ArchiveError::message(systemText(errno));
            TreeCopier copier({}, false);
            if (const int error = copier.copy(source.get(), name, target.get(), free)) {
                removeAt(target.get(), free);
                return ArchiveError::message(systemText(error));
            }
            removeAt(source.get(), name);
            break;
        }
    }
    return {};
}

ArchiveStatus copyTreeBytes(const QString &source, const QString &target, const ChildNamer &namer, bool linkFiles)
{
    const auto [sourceParent, sourceName] = splitPath(bytesOfName(source));
    const auto [targetParent, targetName] = splitPath(bytesOfName(target));
    const Fd from = openFolder(sourceParent);
    const Fd to = openFolder(targetParent);
    if (!from.valid() || !to.valid())
        return ArchiveError::message(systemText(errno));
    struct stat st { };
    if (statAt(to.get(), targetName, st))
        return ArchiveError::message(systemText(EEXIST));
    TreeCopier copier(namer, linkFiles);
    if (const int error = copier.copy(from.get(), sourceName, to.get(), targetName)) {
        removeAt(to.get(), targetName);
        return ArchiveError::message(systemText(error));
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
    struct stat st { };
    if (lstat(bytesOfName(top).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    const Fd dir = openFolder(bytesOfName(top));
    return dir.valid() ? bytesAt(dir.get()) : 0;
}

bool syncFile(const QString &path)
{
    const Fd fd(open(bytesOfName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && fsync(fd.get()) == 0;
}

void syncFileLater(const QString &path)
{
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
