/*
 * Drives the watcher with real changes on disk but with time moved by hand. A test starts the
 * watcher, waits until its watches are in place, changes the tree, waits for the one pending timer
 * and then advances the scheduler by the latency, upon which the gathered paths reach the
 * Recorder. Both waits matter: a change made before the folder is watched goes unseen, and time
 * advanced before the timer exists fires nothing. Deliveries come on the watcher's own thread, so
 * what the handlers write is guarded by a mutex. The watcher is declared after what its handlers
 * use and is therefore destroyed first.
 */
#include "FileSystemWatcher.h"
#include "IndexPaths.h"
#include "ManualTime.h"
#include "Runtime.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <sys/mount.h>

using namespace qb;

namespace {

// Collects deliveries from the watcher's queue.
struct Recorder {
    // Guards both lists: the handler appends on the watcher's thread while the test reads on its
    // own.
    QMutex mutex;
    QList<QStringList> batches;
    QStringList threads;
    FileSystemWatcher::ChangeHandler handler()
    {
        // The handler keeps a pointer to this Recorder, so the Recorder must outlive any watcher
        // it is given to.
        return [this](const QStringList &paths) {
            QMutexLocker locker(&mutex);
            batches << paths;
            threads << QThread::currentThread()->objectName();
        };
    }
    int count()
    {
        QMutexLocker locker(&mutex);
        return int(batches.size());
    }
    QStringList batch(int i)
    {
        QMutexLocker locker(&mutex);
        // value() gives an empty list when there is no such batch, so a missing delivery fails the
        // comparison instead of reading out of range.
        return batches.value(i);
    }
};

struct Time {
    test::ManualTime time;
    // Both references point into the member above, so that member must stay declared first. A
    // copied Time would still refer to the clock and scheduler of the first one.
    ManualClock &clock = time.clock;
    ManualScheduler &scheduler = time.scheduler;
    Time() { }
    ~Time() { }
};

bool touch(const QString &path)
{
    return test::writeFile(path, "x");
}

} // namespace

class FileSystemWatcherTest : public QObject
{
    Q_OBJECT
private slots:
    void burstBelowANewFolderArrivesAsOneBatchAfterTheLatency()
    {
        test::TestEnvironment env;
        Time time;
        const QString root = env.path(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(root));
        Recorder recorder;
        FileSystemWatcher watcher({root}, recorder.handler());
        watcher.start();
        // Wait for the root's watch before touching anything: inotify reports only what happens
        // after a watch is added.
        QTRY_COMPARE(watcher.watchCount(), 1);

        QVERIFY(QDir().mkdir(root + "/sub"));
        QTRY_COMPARE(watcher.watchCount(), 2); // the new folder is watched as it appears
        QVERIFY(touch(root + "/sub/a.txt"));
        QVERIFY(QFile::rename(root + "/sub/a.txt", root + "/sub/b.txt"));
        // Neither file exists when the batch is delivered. Their paths are still reported, once
        // each, although a.txt was created, written and renamed and b.txt appeared and was
        // removed.
        QVERIFY(QFile::remove(root + "/sub/b.txt"));

        // The gathering window opened with the first change; nothing arrives before it ends.
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        // Stops 100 ms short of the window's end; the second advance supplies the rest. Together
        // they show that the delivery comes at kLatency and not before.
        time.scheduler.advance(FileSystemWatcher::kLatency - 100ms);
        QCoreApplication::processEvents();
        QCOMPARE(recorder.count(), 0);
        time.scheduler.advance(100ms);
        QTRY_COMPARE(recorder.count(), 1);
        QCOMPARE(recorder.batch(0), (QStringList{root + "/sub", root + "/sub/a.txt", root + "/sub/b.txt"}));
        // The handler runs on the watcher's own queue, recognised by its thread name, and not on
        // the test's thread.
        QCOMPARE(recorder.threads.value(0), FileSystemWatcher::queueLabel);

        // A later change opens a new window.
        QVERIFY(touch(root + "/c.txt"));
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        QTRY_COMPARE(recorder.count(), 2);
        QCOMPARE(recorder.batch(1), QStringList{root + "/c.txt"});
    }

    void folderMovedInIsWatchedAndItsContentsReported()
    {
        test::TestEnvironment env;
        Time time;
        const QString root = env.path(QStringLiteral("tree"));
        const QString outside = env.path(QStringLiteral("outside"));
        QVERIFY(touch(outside + "/inner/deep.txt"));
        QVERIFY(QDir().mkpath(root));
        Recorder recorder;
        FileSystemWatcher watcher({root}, recorder.handler());
        watcher.start();
        QTRY_COMPARE(watcher.watchCount(), 1);
        // The rename brings an event for "moved" alone. "inner" and "deep.txt" were there
        // beforehand and cause none, so the watcher has to walk the new folder to watch and report
        // them.
        QVERIFY(QDir().rename(outside, root + "/moved"));
        // The root, "moved" and "moved/inner".
        QTRY_COMPARE(watcher.watchCount(), 3);
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        QTRY_COMPARE(recorder.count(), 1);
        const QStringList batch = recorder.batch(0);
        QVERIFY(batch.contains(root + "/moved"));
        QVERIFY(batch.contains(root + "/moved/inner"));
        QVERIFY(batch.contains(root + "/moved/inner/deep.txt"));

        // Moved away again: its watches go with it.
        QVERIFY(QDir().rename(root + "/moved", outside));
        // An inotify watch follows the folder itself and not its path. Left in place, the two
        // watches would go on reporting changes under a path that no longer holds the folder.
        QTRY_COMPARE(watcher.watchCount(), 1);
    }

    void pseudoFileSystemBelowARootIsNotWatched()
    {
        test::TestEnvironment env;
        Time time;
        const QString root = env.path(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(root + "/proc"));
        QVERIFY(touch(root + "/sub/a.txt"));
        const QByteArray point = QFile::encodeName(root + "/proc");
        // Mounting needs privileges that an ordinary user or a container often lacks; the test is
        // then skipped, not failed.
        if (::mount("proc", point.constData(), "proc", 0, nullptr) != 0)
            QSKIP("mounting needs the right to mount");
        // Declared before the watcher, so the watcher is gone when the unmount runs, and after
        // env, so the mount is gone before env is destroyed. MNT_DETACH lets the unmount succeed
        // even while something still uses the mount.
        const auto unmount = qScopeGuard([&point] { ::umount2(point.constData(), MNT_DETACH); });
        Recorder recorder;
        FileSystemWatcher watcher({root}, recorder.handler());
        watcher.start();
        // The root, "sub" and the mount point itself; nothing of the processes' folders.
        QTRY_COMPARE(watcher.watchCount(), 3);
        // Three could also be a value passed on the way up while the walk is still adding watches,
        // so the count is read again after a pause.
        QTest::qWait(50);
        QCOMPARE(watcher.watchCount(), 3);
    }

    void ownDataFolderIsNotReported()
    {
        test::TestEnvironment env;
        Time time;
        // The whole test environment is watched here, and the index's data folder lies inside it.
        const QString root = env.root();
        QVERIFY(QDir().mkpath(indexDataFolder()));
        Recorder recorder;
        FileSystemWatcher watcher({root}, recorder.handler());
        watcher.start();
        // More than one, not an exact number: the folders found depend on what the environment
        // itself holds.
        QTRY_VERIFY(watcher.watchCount() > 1);
        // The index file is written before the visible one. Had it been reported, it would be in
        // the same batch, and the comparison with a single path would fail.
        QVERIFY(touch(indexDataFolder() + "/index.sqlite"));
        QVERIFY(touch(root + "/visible.txt"));
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        QTRY_COMPARE(recorder.count(), 1);
        QCOMPARE(recorder.batch(0), QStringList{root + "/visible.txt"});
    }

    void stopEndsCallbacksAndStartIsIdempotent()
    {
        test::TestEnvironment env;
        Time time;
        const QString root = env.path(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(root + "/a/b"));
        Recorder recorder;
        FileSystemWatcher watcher({root}, recorder.handler());
        QVERIFY(!watcher.isRunning());
        watcher.start();
        watcher.start();
        QVERIFY(watcher.isRunning());
        QTRY_COMPARE(watcher.watchCount(), 3); // one set, not two

        QVERIFY(touch(root + "/a/x"));
        // A delivery is now pending, so stop has something to drop: the time advanced afterwards
        // must not bring it out.
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        watcher.stop();
        watcher.stop();
        QVERIFY(!watcher.isRunning());
        // Compared at once and not with QTRY: when stop returns, the watches must already be gone.
        QCOMPARE(watcher.watchCount(), 0);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        QVERIFY(touch(root + "/a/y"));
        time.scheduler.advance(FileSystemWatcher::kLatency);
        // Real time passes here, because a delivery on another thread would need a moment to show
        // up.
        QTest::qWait(50);
        QCOMPARE(recorder.count(), 0);

        // With no roots there is nothing to watch, and start leaves the watcher not running.
        FileSystemWatcher idle(QStringList{}, recorder.handler());
        idle.start();
        QVERIFY(!idle.isRunning());
    }

    void lostEventsAreReportedAsTheRoot()
    {
        // An inotify queue that overflows cannot say what changed: the root is reported so the
        // owner rescans it, and the tree is walked again for folders made meanwhile. The queue is
        // made to overflow while a delivery holds the watcher busy.
        test::TestEnvironment env;
        Time time;
        const QString root = env.path(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(root));
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        if (!limitFile.open(QIODevice::ReadOnly))
            QSKIP("no inotify limits to read");
        // The loop below makes limit / 2 + 100 files with two events each. A limit of 16384 gives
        // 8292 files and 16584 events, just over the queue's size. Text that is no number reads as
        // 0 and is skipped.
        const int limit = limitFile.readAll().trimmed().toInt();
        if (limit <= 0 || limit > 100000)
            QSKIP("inotify queue too large to overflow quickly");

        // A handshake between the threads: "entered" tells the test that the handler is running,
        // and "release" lets the handler return. In between the watcher's thread is blocked and
        // does not empty the inotify queue.
        QSemaphore entered, release;
        Recorder recorder;
        FileSystemWatcher watcher({root}, [&](const QStringList &paths) {
            recorder.handler()(paths);
            // The batch is recorded first, so the count is 1 during the first delivery alone;
            // later ones pass without blocking.
            if (recorder.count() == 1) {
                entered.release();
                release.acquire();
            }
        });
        watcher.start();
        QTRY_COMPARE(watcher.watchCount(), 1);
        QVERIFY(touch(root + "/first"));
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        // Waits until the handler holds the thread, for ten seconds at most, so that a delivery
        // that never comes fails the test and does not hang it.
        QVERIFY(entered.tryAcquire(1, 10000));
        // Each new file brings a create and a close-after-write event.
        for (int i = 0; i < limit / 2 + 100; ++i)
            QVERIFY(touch(root + QStringLiteral("/f%1").arg(i)));
        // Made once the queue is full: their events are lost.
        QVERIFY(QDir().mkpath(root + "/made/meanwhile"));
        // Only after the two folders are made: released sooner, the watcher could empty the queue
        // in time and receive their events after all.
        release.release();

        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        QTRY_COMPARE(recorder.count(), 2);
        // The batch may also hold files whose events still fitted into the queue, so only the
        // presence of the root is checked.
        QVERIFY(recorder.batch(1).contains(root));

        // The tree was walked again: the folders made meanwhile are watched.
        QTRY_COMPARE(watcher.watchCount(), 3);
        // A matching count does not prove the new watches work; a change inside the deepest new
        // folder does.
        QVERIFY(touch(root + "/made/meanwhile/later.txt"));
        QTRY_COMPARE(time.scheduler.pendingCount(), 1);
        time.scheduler.advance(FileSystemWatcher::kLatency);
        QTRY_COMPARE(recorder.count(), 3);
        QVERIFY(recorder.batch(2).contains(root + "/made/meanwhile/later.txt"));
    }

    void foldersBeyondTheWatchLimitGoToTheLimitHandler()
    {
        test::TestEnvironment env;
        Time time;
        const QString root = env.path(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(root + "/a/deep"));
        QVERIFY(QDir().mkpath(root + "/b/deep"));
        Recorder recorder;
        QMutex mutex;
        QList<QStringList> told;
        FileSystemWatcher watcher({root}, recorder.handler());
        // The tree has five folders: the root, a, a/deep, b and b/deep. Three watches cover the
        // root and one subtree. The limit and its handler are set before start, as the first walk
        // already needs them.
        watcher.setWatchLimit(3);
        watcher.setLimitHandler([&](const QStringList &folders) {
            QMutexLocker locker(&mutex);
            told << folders;
        });
        watcher.start();
        QTRY_COMPARE(watcher.watchCount(), 3);
        // QTRY_VERIFY evaluates its expression again and again, so the lambda takes the lock anew
        // for each look and leaves it free in between for the handler.
        QTRY_VERIFY([&] {
            QMutexLocker locker(&mutex);
            return !told.isEmpty();
        }());
        QStringList unwatched;
        {
            QMutexLocker locker(&mutex);
            // The handler may be told more than once while the walk goes on; the last list is the
            // one that holds.
            unwatched = told.constLast();
        }
        // One of the two subtrees is watched whole; of the other only its top is named.
        QCOMPARE(unwatched.size(), 1);
        // Which subtree gets the watches depends on the order in which the folders are read, so
        // either answer is right.
        QVERIFY(unwatched[0] == root + "/a" || unwatched[0] == root + "/b");
        QCOMPARE(recorder.count(), 0); // no resync of the root is asked for

        // The unwatched folder goes away: the list follows.
        QVERIFY(QDir(unwatched[0]).removeRecursively());
        // The list must become empty although the removed folder had no watch of its own; the root
        // above it is watched and sees it go.
        QTRY_VERIFY([&] {
            QMutexLocker locker(&mutex);
            return told.constLast().isEmpty();
        }());
    }
};

QTEST_GUILESS_MAIN(FileSystemWatcherTest)
#include "tst_FileSystemWatcher.moc"
