/*
 * Keeps inotify watches on the folders below a set of roots and turns the kernel's events into
 * batches of changed paths. setUp starts a session and walks the roots; after that a socket
 * notifier triggers readEvents, which grows or prunes the watched tree and gathers paths in
 * m_pending. The first path of a batch calls m_windowOpened with the session number, and deliver,
 * called with that number, hands the batch to m_onChange. Two hashes map watches to folders and
 * back, and must change together.
 */
#include "WatchEngine.h"

#include "FileSystemKind.h"
#include "IndexPaths.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

// IN_CLOSE_WRITE reports a written file when its writer closes it, not at each write. IN_ONLYDIR
// makes the call fail if the path is no longer a folder.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The entries of one folder and whether each is a folder (symbolic links are not).
QList<std::pair<QString, bool>> listFolder(const QString &folder)
{
    QList<std::pair<QString, bool>> entries;
    const int fd = openFolder(pathToBytes(folder));
    // Nothing in a pseudo file system is indexed, so nothing in it is watched.
    DIR *dir = fd < 0 || isPseudoFileSystem(fd) ? nullptr : fdopendir(fd);
    if (!dir) {
        // Without a directory stream the descriptor is still ours to close; after fdopendir
        // succeeds, closedir closes it.
        if (fd >= 0)
            close(fd);
        return entries;
    }
    while (dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems leave the type out of directory entries, so it has to be looked up; a
        // failed lookup counts as not a folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.append({childPath(folder, pathFromBytes(name)), isDir});
    }
    closedir(dir);
    return entries;
}

} // namespace

WatchEngine::WatchEngine(ChangeHandler onChange, QStringList ignoredFolders, std::function<void(quint64)> windowOpened)
    : m_onChange(std::move(onChange))
    , m_ignored(std::move(ignoredFolders))
    , m_windowOpened(std::move(windowOpened))
{ }

WatchEngine::~WatchEngine()
{
    tearDown();
}

void WatchEngine::setUp(quint64 session, const QStringList &roots)
{
    // The session is set only after the old one is torn down, since tearDown resets it to 0. The
    // number passed in must not be 0, which deliver takes to mean that nothing is running.
    tearDown();
    m_session = session;
    m_roots = roots;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        // No inotify at all: the owner can only rescan.
        for (const QString &root : roots)
            note(root);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
    for (const QString &root : roots)
        addTree(root, root, false);
    reportUnwatched();
}

void WatchEngine::overflow()
{
    // Folders made while events were lost have no watch yet, and the limit may have room again.
    m_unwatched.clear();
    for (const QString &root : std::as_const(m_roots)) {
        addTree(root, root, false, true);
        note(root);
    }
    reportUnwatched();
}

void WatchEngine::reportUnwatched()
{
    // limitHandler hears only of changes. It also gets an empty list when folders reported earlier
    // are no longer unwatched.
    if (m_unwatched == m_unwatchedReported)
        return;
    m_unwatchedReported = m_unwatched;
    if (limitHandler)
        limitHandler(m_unwatched);
}

void WatchEngine::tearDown()
{
    // The notifier goes before the descriptor it listens on is closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        close(m_fd); // removes every watch with it
    m_fd = -1;
    m_folderOfWatch.clear();
    m_watchOfFolder.clear();
    m_pending.clear();
    m_unwatched.clear();
    m_unwatchedReported.clear();
    m_windowOpen = false;
    m_session = 0;
    watchCount = 0;
}

void WatchEngine::deliver(quint64 session)
{
    if (session != m_session || m_session == 0)
        return;
    // The window is still open during this read, so late paths join this batch without opening
    // another window. The batch is taken out before the handler runs, and a path noted afterwards
    // starts a new one.
    readEvents();
    m_windowOpen = false;
    const QStringList paths = std::exchange(m_pending, {});
    if (!paths.isEmpty())
        m_onChange(paths);
}

void WatchEngine::addTree(const QString &root, const QString &folder, bool reportContents, bool rewalk)
{
    // An explicit stack keeps deep trees off the call stack, and cancelled is checked once per
    // folder.
    QStringList stack{folder};
    while (!stack.isEmpty() && !cancelled) {
        const QString current = stack.takeLast();
        if (isIgnored(current))
            continue;
        const bool watched = m_watchOfFolder.contains(current);
        if (watched && !rewalk)
            continue;
        if (!watched) {
            const int wd = addWatch(current, current == root);
            if (wd < 0) {
                // Out of watches: this folder and what lies below it can only be synced.
                if ((errno == ENOSPC || errno == ENOMEM) && !m_unwatched.contains(current))
                    m_unwatched.append(current);
                continue;
            }
            m_folderOfWatch.insert(wd, current);
            m_watchOfFolder.insert(current, wd);
            watchCount = int(m_folderOfWatch.size());
        }
        // The watch is in place before the folder is listed, so an entry made in between is not
        // missed; at worst it is both listed and reported by an event. Entries made before the
        // watch have no event, which is why reportContents notes them here.
        for (const auto &[path, isDir] : listFolder(current)) {
            if (reportContents && !watched && !isIgnored(path))
                note(path);
            if (isDir)
                stack.append(path);
        }
    }
}

int WatchEngine::addWatch(const QString &folder, bool isRoot)
{
    // Fails with the kernel's own error for a full watch table, so addTree treats both limits
    // alike: with a limit of 2, the third folder ends up in m_unwatched.
    if (watchLimit > 0 && m_folderOfWatch.size() >= watchLimit) {
        errno = ENOSPC;
        return -1;
    }
    // The watched folder itself may be a link the user chose; nothing below it is followed.
    const uint32_t mask = kEvents | (isRoot ? 0 : IN_DONT_FOLLOW);
    const QByteArray path = pathToBytes(folder);
    if (path.size() < PATH_MAX)
        return inotify_add_watch(m_fd, path.constData(), mask);
    // Too long for one call: watch it through a descriptor opened piece by piece.
    const auto [parent, name] = openParent(path);
    const int fd = parent < 0 ? -1 : openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent >= 0)
        close(parent);
    if (fd < 0)
        return -1;
    // The /proc entry is itself a link and must be followed, while O_NOFOLLOW above has already
    // refused a link as the folder. The watch belongs to the inode and outlives the descriptor.
    const int wd = inotify_add_watch(m_fd, QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                     mask & ~uint32_t(IN_DONT_FOLLOW));
    // close may overwrite errno, which addTree reads to recognise a lack of watches.
    const int error = errno;
    close(fd);
    errno = error;
    return wd;
}

void WatchEngine::removeTree(const QString &folder)
{
    for (auto it = m_watchOfFolder.begin(); it != m_watchOfFolder.end();) {
        if (isBelowOrSame(it.key(), folder)) {
            inotify_rm_watch(m_fd, it.value());
            m_folderOfWatch.remove(it.value());
            it = m_watchOfFolder.erase(it);
        } else {
            ++it;
        }
    }
    watchCount = int(m_folderOfWatch.size());
    const qsizetype unwatched = m_unwatched.size();
    m_unwatched.removeIf([&folder](const QString &path) { return isBelowOrSame(path, folder); });
    if (m_unwatched.size() != unwatched)
        reportUnwatched();
}

void WatchEngine::readEvents()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // The descriptor does not block: once the queue is empty, read returns -1 and the loop
        // ends. The kernel hands over whole events only, so none is split between two reads.
        const ssize_t length = read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // The name's length varies and counts its padding: a 16-byte header with len 16 moves
            // the offset by 32.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // This event carries the watch number -1, so it must be handled before the lookup
            // below would skip it.
            if (event->mask & IN_Q_OVERFLOW) {
                overflow();
                continue;
            }
            const auto folder = m_folderOfWatch.constFind(event->wd);
            // Events may still be queued for a watch that removeTree has dropped.
            if (folder == m_folderOfWatch.constEnd())
                continue;
            const QString dir = folder.value();
            // The kernel has already removed this watch, so only the two hashes need to follow.
            if (event->mask & IN_IGNORED) {
                m_folderOfWatch.remove(event->wd);
                m_watchOfFolder.remove(dir);
                watchCount = int(m_folderOfWatch.size());
                continue;
            }
            if (event->len == 0) {
                // The folder itself went away or moved: its parent reports that, except for a root.
                if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && m_roots.contains(dir))
                    note(dir);
                continue;
            }
            const QString path = childPath(dir, pathFromBytes(event->name));
            if (isIgnored(path))
                continue;
            note(path);
            if (!(event->mask & IN_ISDIR))
                continue;
            // A watch stays with a folder that is moved and would go on reporting under the old
            // path. Moving a to b drops the watches at a, and the IN_MOVED_TO event sets new ones
            // at b.
            if (event->mask & (IN_MOVED_FROM | IN_DELETE))
                removeTree(path);
            if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                addTree(rootOf(path), path, true);
                reportUnwatched();
            }
        }
    }
}

void WatchEngine::note(const QString &path)
{
    // Only repeats in a row are merged: a, a, b, a is kept as a, b, a.
    if (!m_pending.isEmpty() && m_pending.constLast() == path)
        return;
    m_pending.append(path);
    if (!m_windowOpen) {
        m_windowOpen = true;
        m_windowOpened(m_session);
    }
}

bool WatchEngine::isIgnored(const QString &path) const
{
    for (const QString &folder : m_ignored) {
        if (isBelowOrSame(path, folder))
            return true;
    }
    return false;
}

QString WatchEngine::rootOf(const QString &path) const
{
    for (const QString &root : m_roots) {
        if (isBelowOrSame(path, root))
            return root;
    }
    return path;
}

} // namespace qb
