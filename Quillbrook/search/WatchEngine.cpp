#include "WatchEngine.h"

#include "IndexPaths.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The entries of one folder and whether each is a folder (symbolic links are not).
QList<std::pair<QString, bool>> listFolder(const QString &folder)
{
    QList<std::pair<QString, bool>> entries;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const QString path = childPath(folder, QFile::decodeName(name));
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.append({path, isDir});
    }
    closedir(dir);
    return entries;
}

} // namespace

WatchEngine::WatchEngine(ChangeHandler onChange, QStringList ignoredFolders,
                         std::function<void(quint64)> windowOpened)
    : m_onChange(std::move(onChange))
    , m_ignored(std::move(ignoredFolders))
    , m_windowOpened(std::move(windowOpened))
{
}

WatchEngine::~WatchEngine()
{
    tearDown();
}

void WatchEngine::setUp(quint64 session, const QStringList &roots)
{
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
}

void WatchEngine::tearDown()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        close(m_fd); // removes every watch with it
    m_fd = -1;
    m_folderOfWatch.clear();
    m_watchOfFolder.clear();
    m_pending.clear();
    m_windowOpen = false;
    m_session = 0;
    watchCount = 0;
}

void WatchEngine::deliver(quint64 session)
{
    if (session != m_session || m_session == 0)
        return;
    readEvents();
    m_windowOpen = false;
    const QStringList paths = std::exchange(m_pending, {});
    if (!paths.isEmpty())
        m_onChange(paths);
}

void WatchEngine::addTree(const QString &root, const QString &folder, bool reportContents)
{
    QStringList stack{folder};
    while (!stack.isEmpty() && !cancelled) {
        const QString current = stack.takeLast();
        if (isIgnored(current) || m_watchOfFolder.contains(current))
            continue;
        // The watched folder itself may be a link the user chose; nothing below it is followed.
        const uint32_t mask = kEvents | (current == root ? 0 : IN_DONT_FOLLOW);
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(current).constData(), mask);
        if (wd < 0) {
            if (errno == ENOSPC || errno == ENOMEM)
                note(root); // out of watches: what lies below can only be rescanned
            continue;
        }
        m_folderOfWatch.insert(wd, current);
        m_watchOfFolder.insert(current, wd);
        watchCount = int(m_folderOfWatch.size());
        for (const auto &[path, isDir] : listFolder(current)) {
            if (reportContents && !isIgnored(path))
                note(path);
            if (isDir)
                stack.append(path);
        }
    }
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
}

void WatchEngine::readEvents()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (const QString &root : m_roots)
                    note(root);
                continue;
            }
            const auto folder = m_folderOfWatch.constFind(event->wd);
            if (folder == m_folderOfWatch.constEnd())
                continue;
            const QString dir = folder.value();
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
            const QString path = childPath(dir, QFile::decodeName(event->name));
            if (isIgnored(path))
                continue;
            note(path);
            if (!(event->mask & IN_ISDIR))
                continue;
            if (event->mask & (IN_MOVED_FROM | IN_DELETE))
                removeTree(path);
            if (event->mask & (IN_CREATE | IN_MOVED_TO))
                addTree(rootOf(path), path, true);
        }
    }
}

void WatchEngine::note(const QString &path)
{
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
