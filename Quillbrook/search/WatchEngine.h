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

private:
    void readEvents();
    void addTree(const QString &root, const QString &folder, bool reportContents);
    void removeTree(const QString &folder);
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
    bool m_windowOpen = false;
};

} // namespace qb
