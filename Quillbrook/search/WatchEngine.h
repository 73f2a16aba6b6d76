#pragma once

#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>

class QSocketNotifier;

namespace qb {

// The inotify side of FileSystemWatcher; every member except the atomics is used on the
// watcher's queue only.
class WatchEngine final
{
    Q_DISABLE_COPY_MOVE(WatchEngine)
public:
    using ChangeHandler = std::function<void(const QStringList &paths)>;
    WatchEngine(ChangeHandler onChange, QStringList ignoredFolders, std::function<void(quint64)> windowOpened);
    ~WatchEngine();

    void setUp(quint64 session, const QStringList &roots);
    void tearDown();
    // Reads what is left, then hands the gathered paths of the session over.
    void deliver(quint64 session);

    std::atomic<bool> cancelled{false};
    std::atomic<int> watchCount{0};
    // Set before setUp.
    std::function<void(const QStringList &)> limitHandler;
    int watchLimit = 0; // 0: the kernel's

private:
    void readEvents();
    // Acts on a lost event queue: walks the roots again, watching every folder that has no watch
    // yet, and reports the roots as changed.
    void overflow();
    // Watches `folder` and the folders below it. With `rewalk`, folders already watched are
    // walked through too, to reach new folders below them.
    void addTree(const QString &root, const QString &folder, bool reportContents, bool rewalk = false);
    int addWatch(const QString &folder, bool isRoot);
    void removeTree(const QString &folder);
    void reportUnwatched();
    void note(const QString &path);
    bool isIgnored(const QString &path) const;
    QString rootOf(const QString &path) const;

    ChangeHandler m_onChange;
    QStringList m_ignored;
    std::function<void(quint64)> m_windowOpened;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    quint64 m_session = 0;
    QStringList m_roots;
    QHash<int, QString> m_folderOfWatch;
    QHash<QString, int> m_watchOfFolder;
    QStringList m_pending;
    QStringList m_unwatched;
    QStringList m_unwatchedReported;
    bool m_windowOpen = false;
};

} // namespace qb
