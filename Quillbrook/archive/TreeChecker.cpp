#include "TreeChecker.h"

#include "ArchiveEntryNames.h"
#include "ArchiveStaging.h"
#include "RawNames.h"
#include "TreeFolders.h"

#include <QHash>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qb::ArchiveCompressor {
namespace {

using Fd = UniqueFd;

constexpr int maxLinkHops = 40;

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

// Whether a name is another system's bookkeeping. Most names are told apart by their first byte,
// which spares turning every name of a big tree into text.
bool isJunk(const QByteArray &name)
{
    static const QByteArray firstBytes = [] {
        QByteArray bytes("."); // "._" begins a junk name too
        for (const QString &junk : junkNames()) {
            const QByteArray utf8 = junk.toUtf8();
            if (!utf8.isEmpty() && !bytes.contains(utf8.front()))
                bytes += utf8.front();
        }
        return bytes;
    }();
    return !name.isEmpty() && firstBytes.contains(name.front()) && isValidUtf8(name)
        && isJunkName(QString::fromUtf8(name));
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
        const int threads = int(qBound(1u, std::thread::hardware_concurrency(), 8u));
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
        if (m_found) {
            qsizetype present = m_found->present.size();
            for (const TreeNames &share : names)
                present += share.present.size();
            m_found->present.reserve(present);
        }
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
        for (auto [mine, theirs] :
             {std::pair(&m_result.outwardLink, &found.outwardLink), std::pair(&m_result.unreadable, &found.unreadable),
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
        if (m_sweep && isJunk(name)) {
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

} // namespace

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

} // namespace qb::ArchiveCompressor
