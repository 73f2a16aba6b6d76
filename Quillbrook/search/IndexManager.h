#pragma once

#include "IndexDatabase.h"
#include "IndexHit.h"
#include "IndexRootGuard.h"
#include "IndexScanner.h"
#include "LiveText.h"
#include "Scheduler.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

namespace qb {

class AppSettings;
class DefaultsStore;
class FileSystemWatcher;
class IndexSettings;
class SerialQueue;

// Keeps the file-name index in step with the indexed folders: scans, syncs, rebuilds, prunes,
// applies file events between scans, answers name searches and publishes its progress. All work
// runs on one serial queue; the properties change on the GUI thread only.
//
// Which roots a run may read is IndexRootGuard's call; a root it holds back keeps its rows, in a
// sync and in a rebuild, the result text names it and nothing below it is watched. A root emptied
// on purpose (the same folder on the same device) is synced empty. While the index's disk is
// full, searches read what is there, the result text says so and a sync follows once there is room;
// "qs.lastIndexed" is written only for a sync that read every root. Sync requests that arrive
// while one is waiting join it, so a burst of watcher reports costs one sync.
class IndexManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IndexManager)
    Q_PROPERTY(bool isIndexing READ isIndexing NOTIFY isIndexingChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)
    Q_PROPERTY(qint64 fileCount READ fileCount NOTIFY fileCountChanged)
    Q_PROPERTY(QDateTime lastIndexed READ lastIndexed NOTIFY lastIndexedChanged)
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.quicksearch.index");
    static inline const QString lastIndexedKey = QStringLiteral("qs.lastIndexed");
    static constexpr const QString &mountedRootsKey = IndexRootGuard::mountedRootsKey;
    static constexpr const QString &rootIdentitiesKey = IndexRootGuard::rootIdentitiesKey;
    // Folders left without a watch when the inotify limit ran out are synced this often.
    static constexpr Seconds kUnwatchedSyncInterval = 10min;
    // How late the unwatched sync and the periodic rescan may run, so their wake-ups join others.
    static constexpr Seconds kUnwatchedSyncTolerance = 30s;
    static constexpr Seconds kRescanTolerance = 5min;
    // While the index's disk is full, it is looked at this often for room to sync again.
    static constexpr Seconds kRoomCheckInterval = 60s;
    // How long the index is left alone after a sync before the search segments it added are
    // merged, in short steps on the work queue that any new run goes ahead of.
    static constexpr Seconds kMergeDelay = 2s;
    using DeviceProbe = IndexRootGuard::DeviceProbe;

    static IndexManager &shared();
    // The program's manager uses the shared folders, settings and defaults; tests pass their own.
    IndexManager(IndexSettings &folders, AppSettings &settings, DefaultsStore &defaults, QObject *parent = nullptr);
    // With a database of the caller's choosing (tests: a read-only one).
    IndexManager(IndexSettings &folders, AppSettings &settings, DefaultsStore &defaults,
                 std::unique_ptr<IndexDatabase> db, QObject *parent = nullptr);
    ~IndexManager() override;

    bool isIndexing() const { return m_isIndexing; }
    // Made when read, so it reads in the interface language of that moment.
    QString progressText() const { return m_progress.text(); }
    qint64 fileCount() const { return m_fileCount; }
    QDateTime lastIndexed() const { return m_lastIndexed; }
    IndexDatabase &db() const { return *m_db; }

    // Synchronous, on the caller's thread; the query as typed.
    QList<IndexHit> search(const QString &query, qint64 limit);
    // GUI thread.
    void startWatcher(const QList<QUrl> &roots);
    void sync(const QList<QUrl> &roots);
    void rebuild(const QList<QUrl> &roots);
    void applyRoots();
    void schedulePeriodicSync();
    void releaseMemory();
    // Ends the running scan at its next check; the settings pane's stop action.
    void requestCancel() { m_cancelRequested = true; }

    FileSystemWatcher *watcher() const { return m_watcher.get(); }
    bool hasPeriodicTimer() const { return m_periodicTimer.isActive(); }
    // Folders that have no watch because the inotify watch limit ran out (GUI thread).
    QStringList unwatchedFolders() const { return m_unwatched; }
    // Tests: where mount points are told (stat's device by default) and a watch limit below the
    // kernel's for the watchers started from now on.
    void setDeviceProbe(DeviceProbe probe) { m_roots.setDeviceProbe(std::move(probe)); }
    void setWatchLimit(int limit) { m_watchLimit = limit; }
    // Runs `onMain` on the GUI thread once the work queued so far has run (tests, benchmarks).
    void whenIdle(std::function<void()> onMain);
    // Runs `onMain` on the GUI thread once no merge of search segments waits or runs (tests,
    // benchmarks).
    void whenMerged(std::function<void()> onMain);
    // Called on the work queue with the number of entries processed, after every batch of a scan
    // (tests and diagnostics).
    void setScanProgressObserver(std::function<void(qint64)> observer) { m_scanObserver = std::move(observer); }
    // How the last scan spent its time (benchmarks).
    struct Figures {
        qint64 processed = 0, walkNs = 0, writeNs = 0, writeWaitNs = 0;
    };
    Figures lastScanFigures() const;

signals:
    void isIndexingChanged(bool isIndexing);
    void progressTextChanged(const QString &text);
    void fileCountChanged(qint64 count);
    void lastIndexedChanged(const QDateTime &when);
    void unwatchedFoldersChanged(const QStringList &folders);

private:
    enum class Run { sync, rebuild };
    void enqueueRun(const QList<QUrl> &roots, Run run);
    void syncIndex(const QStringList &roots);
    void rebuildIndex(const QStringList &roots);
    void beginRun(Run run);
    void postProgress(Run run, qint64 processed);
    // `failure` tells of a run whose writes failed; it reads empty when they did not.
    // `problems` are what kept the run from reading every root, `notes` what else the user
    // should hear; both are appended to the result text.
    void finishRun(bool cancelled, const LocalizedText &title, const LiveText &failure,
                   const QList<LiveText> &problems = {}, const QList<LiveText> &notes = {});
    // `wroteWholeIndex` (a rebuild or a first sync) merges the search segments into one.
    void finishScan(const LocalizedText &title, const IndexRootGuard::Check &check, const IndexScanner::Result &result,
                    const QList<LiveText> &notes, bool wroteWholeIndex);
    // GUI thread: restarts the watcher without the held-back roots when they changed.
    void watchAllBut(const QStringList &heldBack);
    QList<LiveText> healthNotes();
    void handleWatchLimit(const QStringList &unwatched);
    // False, with the run finished and a watch for room started, when the disk has no room.
    bool writableOrWaitingForRoom(const LocalizedText &title, const QList<LiveText> &notes);
    void watchForRoom();
    void handlePathChanges(const QStringList &paths, const QStringList &roots);
    void applyPathChanges(const QStringList &roots, const QStringList &paths);
    void scheduleMerge();
    void mergeStep(qint64 run, bool begin);
    void mergeSettled();
    void publishCount(qint64 count);
    void onMain(std::function<void()> fn);

    void setIndexing(bool value);
    void setProgressText(LiveText text);
    void setFileCount(qint64 count);

    IndexSettings &m_folders;
    AppSettings &m_settings;
    DefaultsStore &m_defaults;
    std::unique_ptr<IndexDatabase> m_db;
    std::unique_ptr<FileSystemWatcher> m_watcher;
    ScheduledTask m_periodicTimer;
    ScheduledTask m_unwatchedTimer;
    ScheduledTask m_roomTimer;
    ScheduledTask m_mergeTimer;
    bool m_mergePending = false; // GUI thread
    QList<std::function<void()>> m_mergeWaiters; // GUI thread
    std::atomic<qint64> m_runCount{0}; // runs begun; a merge step of an earlier count stops
    bool m_mergedWhole = false; // work queue only
    QStringList m_unwatched;
    int m_watchLimit = 0;
    QMutex m_pendingLock;
    QStringList m_pendingSyncRoots; // the roots of the sync waiting on the queue
    bool m_syncQueued = false;
    IndexDatabase::Notice m_healthNotice = IndexDatabase::Notice::none; // work queue only
    QList<LiveText> m_carriedNotes; // work queue only
    IndexRootGuard m_roots; // work queue only
    QStringList m_heldBackOnMain; // the held-back roots, as the GUI thread last heard of them
    QList<QUrl> m_watchedRoots; // what the watcher was last started with, held-back roots too
    QString m_ownDataPath;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_closing{false};
    std::function<void(qint64)> m_scanObserver;
    mutable QMutex m_figuresLock;
    Figures m_figures;

    bool m_isIndexing = false;
    LiveText m_progress;
    qint64 m_fileCount = 0;
    QDateTime m_lastIndexed;

    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
