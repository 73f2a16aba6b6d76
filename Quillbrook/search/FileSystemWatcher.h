#pragma once

#include "Clock.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SerialQueue;
class WatchEngine;

// Tells its owner which paths below a fixed list of folders changed on disk. Recursive inotify
// watches, new subfolders watched as they appear (and what they already hold reported, so
// nothing created before the watch is missed). Changes are gathered for 2 s from the first of a
// burst and handed over, in event order, on the watcher's own serial queue. Names are kept as the
// file system's bytes (pathFromBytes) and folders of any path length are watched. After a lost
// event queue the tree is walked again so folders made meanwhile get their watch, and each watched
// folder is reported as changed, so the owner can resync it. Folders left without a watch because
// the watch limit ran out go to the limit handler. Changes inside the ignored folders (the
// program's own data) are never reported. Created, started and stopped on the GUI thread.
class FileSystemWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileSystemWatcher)
public:
    using ChangeHandler = std::function<void(const QStringList &paths)>;
    using LimitHandler = std::function<void(const QStringList &unwatchedFolders)>;
    static constexpr Seconds kLatency = 2s;
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.quicksearch.fsevents");

    // `ignoredFolders` defaults to the index's own data folder.
    FileSystemWatcher(const QStringList &paths, ChangeHandler onChange,
                      std::optional<QStringList> ignoredFolders = std::nullopt, QObject *parent = nullptr);
    ~FileSystemWatcher() override;

    // Watches the folders; nothing when already running or with no folder.
    void start();
    // Removes every watch; no callback arrives after it returns. A second stop does nothing.
    void stop();

    // Called on the watcher's queue with every folder (and so what lies below it) left without a
    // watch, whenever that list changes. Set before start.
    void setLimitHandler(LimitHandler handler);
    // Tests: at most this many watches, as if the kernel's limit were that low. Set before start.
    void setWatchLimit(int limit);

    bool isRunning() const { return m_running; }
    QStringList paths() const { return m_paths; }
    // Folders currently watched (for tests and diagnostics).
    int watchCount() const;

private:
    void scheduleDelivery(quint64 session);

    QStringList m_paths;
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<WatchEngine> m_engine; // lives on m_queue
    bool m_running = false;
    quint64 m_session = 0;
};

} // namespace qb
