/*
 * Checks the file index end to end: real files are made in a temporary home, an IndexManager
 * syncs, rebuilds or follows events, and the result is compared with the database, the progress
 * text and the stored settings. A Fixture wires the manager to its own settings and manual time.
 * The manager works off the GUI thread, so a test queues a request, waits with idle() and then
 * reads rows through a separate SQLite connection. Timers fire when a test advances the scheduler,
 * so delays of hours pass at once and a forgotten advance leaves the timed work undone.
 */
#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FileSystemWatcher.h"
#include "IndexDatabase.h"
#include "IndexManager.h"
#include "IndexPaths.h"
#include "IndexSettings.h"
#include "Loc.h"
#include "ManualTime.h"
#include "Runtime.h"
#include "FileSystemKind.h"
#include "ScratchMount.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSemaphore>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb;

namespace {

// A manager on its own defaults, folders and settings, on manual time, in a temporary home.
struct Fixture {
    // Declaration order matters: store takes its path from env, folders and settings take store,
    // and the manager takes those three. Destruction runs the other way, so the temporary home
    // outlives whatever still uses files in it.
    test::TestEnvironment env;
    test::ManualTime time;
    // References into time, so time must stay declared before them.
    ManualClock &clock = time.clock;
    ManualScheduler &scheduler = time.scheduler;
    DefaultsStore store{env.path(QStringLiteral("config/defaults.plist"))};
    IndexSettings folders{store};
    AppSettings settings{store};
    std::unique_ptr<IndexManager> manager;

    // Built without a database argument, so the manager opens its default one. Tests needing
    // another file or access mode swap it through replaceManager().
    Fixture() { manager = std::make_unique<IndexManager>(folders, settings, store); }
    ~Fixture() { manager.reset(); }

    // An empty argument gives the tree folder without a trailing slash, which keeps prefixes such
    // as root + "/sub" free of double slashes. It just builds the string; the folder appears when
    // a test makes something in it.
    QString tree(const QString &relative = QString()) const
    {
        return env.path(QStringLiteral("tree") + (relative.isEmpty() ? QString() : "/" + relative));
    }
    // Changes the settings list alone; a test follows with sync(), rebuild() or applyRoots(). A
    // failing QVERIFY returns from this helper, not from the test that called it.
    void addRoot(const QString &path) { QVERIFY(folders.add(path)); }

    // Waits until everything queued so far, and what it posted to the GUI thread, has run.
    bool idle()
    {
        // qWaitFor keeps the event loop turning, which the callback and the results posted to the
        // GUI thread need in order to arrive. False means 20 seconds of real time passed first.
        bool done = false;
        manager->whenIdle([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 20000);
    }
    // True says that the queue ran dry, not that the sync succeeded: a run whose writes fail also
    // returns true, so tests check the progress text as well.
    bool syncNow()
    {
        manager->sync(folders.rootURLs());
        const bool done = idle();
        // Run off here so that no relief timer stays pending; deliverEvents() would take it for
        // the watcher's gathering window. The advance comes after idle(), so manual time stands
        // still during the run itself.
        scheduler.advance(5s); // the memory relief after the run
        return done;
    }

    // The full-text index's segments, read behind the manager's back.
    int segments() const
    {
        // A connection of its own sees what has been committed, not what the manager holds in
        // memory. The answer is -1 when the query yields no row, which no expected count equals.
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(manager->db().filePath()).constData(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(DISTINCT segid) FROM files_fts_idx", -1, &stmt, nullptr);
        const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return count;
    }

    // path -> "gen dir" for every row, read behind the manager's back.
    QMap<QString, QString> rows() const
    {
        // QMap keeps its keys sorted, which lets paths() be compared directly with a list from
        // under(). A file written in generation 1 reads "1 0", a folder "1 1".
        QMap<QString, QString> out;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(manager->db().filePath()).constData(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT path, gen, is_dir FROM files", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Decoding as UTF-8 is lossy for names that are not valid UTF-8: two such paths can
            // fall together into one key. Tests with such names use rawPaths().
            out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                       QStringLiteral("%1 %2").arg(sqlite3_column_int64(stmt, 1)).arg(sqlite3_column_int(stmt, 2)));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
    QStringList paths() const { return rows().keys(); }

    // The stored paths exactly as bytes.
    QList<QByteArray> rawPaths() const
    {
        QList<QByteArray> out;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(manager->db().filePath()).constData(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT path FROM files ORDER BY path", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Built from the byte length and without decoding, so each stored byte comes through.
            // The tests order their expected lists with std::sort, which has to agree with the
            // query's order.
            out << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                              sqlite3_column_bytes(stmt, 0));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // Without a database, only ends the present manager.
    void replaceManager(std::unique_ptr<IndexDatabase> db)
    {
        // The old manager ends before the next is constructed, so two never run side by side. The
        // database passed in was already made by the caller, though. After a null argument manager
        // is null, and helpers that read through it must wait for the next replacement.
        manager.reset();
        if (db)
            manager = std::make_unique<IndexManager>(folders, settings, store, std::move(db));
    }

    // Lets the watcher's gathering window end and waits for the batch to be applied.
    bool deliverEvents()
    {
        // Events come from the kernel in real time, so this waits for real until a timer is
        // pending. False after 5 seconds means no change was noticed, which ends a test instead of
        // letting it compare stale rows.
        if (!QTest::qWaitFor([this] { return scheduler.pendingCount() > 0; }, 5000))
            return false;
        // Advancing by exactly the latency makes the gathering timer due without a real wait.
        scheduler.advance(FileSystemWatcher::kLatency);
        QTest::qWait(20); // the delivery hops to the watcher's queue, then to the work queue
        return idle();
    }
};

// Tests pass paths such as "sub/deep/c.md" with no mkdir before, so they count on the parents
// being made along the way. As in addRoot(), a failure leaves this helper and not the test.
void write(const QString &path)
{
    QVERIFY(test::writeFile(path, "x"));
}

// Makes an empty file or a folder named by raw bytes.
bool makeRaw(const QByteArray &path, bool folder = false)
{
    // Takes bytes straight to the system call, past Qt's name encoding. The parent must exist
    // already. An existing folder counts as failure, while an existing file is opened and counts
    // as success.
    if (folder)
        return ::mkdir(path.constData(), 0755) == 0;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Sorts after joining so that the list has the order of paths(): under("/r", {"b", "a"}) gives
// "/r/a", "/r/b". Two results can be joined with + and stay sorted as long as the first root sorts
// before the second, as A does before B.
QStringList under(const QString &root, const QStringList &relative)
{
    QStringList out;
    for (const QString &r : relative)
        out << root + "/" + r;
    out.sort();
    return out;
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the table for its
// namesake, which then runs once per row. Tests share no Fixture, so each starts from an empty
// index.
class IndexManagerTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The language is process-wide state and the
    // expected progress texts are written in Vietnamese, so it is set again each time.
    void init() { Loc::shared().setLanguage(AppLanguage::vi); }

    // One index goes through a first sync, a deletion and a folder rename, with each step building
    // on the rows left by the one before.
    void syncIndexesSweepsAndFollowsRenames()
    {
        Fixture f;
        const QString root = f.tree();
        for (const char *p : {"a.txt", ".hidden", "sub/b.txt", "sub/deep/c.md"})
            write(root + "/" + p);
        f.addRoot(root);
        QSignalSpy indexing(f.manager.get(), &IndexManager::isIndexingChanged);
        const QDateTime started = f.clock.now();
        QVERIFY(f.syncNow());
        // Four files and the two folders above them make 6 rows. The root itself gets none.
        const QStringList all{".hidden", "a.txt", "sub", "sub/b.txt", "sub/deep", "sub/deep/c.md"};
        QCOMPARE(f.paths(), under(root, all));
        QCOMPARE(f.rows().value(root + "/sub"), QStringLiteral("1 1"));
        QCOMPARE(f.manager->fileCount(), 6);
        QCOMPARE(f.manager->progressText(), QStringLiteral("Đồng bộ xong: 6 mục"));
        // One change to true at the start and one back to false at the end.
        QCOMPARE(indexing.size(), 2);
        QCOMPARE(indexing[0][0].toBool(), true);
        // Exact comparison works because manual time does not move until syncNow() advances it
        // after the run.
        QCOMPARE(f.manager->lastIndexed(), started);
        QCOMPARE(f.store.doubleValue(IndexManager::lastIndexedKey, 0), double(started.toSecsSinceEpoch()));

        // Deleted on disk: swept by the next sync; a row that did not change is not written again.
        QVERIFY(QFile::remove(root + "/a.txt"));
        QVERIFY(f.syncNow());
        QVERIFY(!f.paths().contains(root + "/a.txt"));
        // The generation still being 1 after a second sync is what shows that the row was left
        // alone.
        QCOMPARE(f.rows().value(root + "/sub/b.txt"), QStringLiteral("1 0"));

        // A renamed folder moves all its rows.
        QVERIFY(QDir().rename(root + "/sub", root + "/moved"));
        QVERIFY(f.syncNow());
        QCOMPARE(f.paths(), under(root, {".hidden", "moved", "moved/b.txt", "moved/deep", "moved/deep/c.md"}));
        QCOMPARE(f.manager->fileCount(), 5);

        // Searches go through the folding rule.
        const QList<IndexHit> hits = f.manager->search(QStringLiteral("MOVÉ"), 100);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].url, QUrl::fromLocalFile(root + "/moved"));
        QCOMPARE(hits[0].parentPath, root);
        QVERIFY(hits[0].isDirectory);
    }

    void cancelKeepsWrittenRowsAndSkipsTheSweep()
    {
        Fixture f;
        const QString root = f.tree();
        // More than one batch of 2000, so the cancel arrives with 600 files still unwritten.
        for (int i = 0; i < 2600; ++i)
            write(root + QStringLiteral("/f%1").arg(i));
        f.addRoot(root);
        // A row with no file behind it serves as a marker: a sweep would remove it, so its
        // presence afterwards shows that none ran. It is written straight to the database, past
        // the manager.
        QVERIFY(f.manager->db().upsert({{root + "/ghost", "ghost", "ghost", root, {}, false, 0}}, 1));
        // Stop right after the first batch, as the settings pane's button would.
        f.manager->setScanProgressObserver([&f](qint64 processed) {
            // The observer is called during the run, so the request reaches the scan between two
            // batches.
            if (processed >= 2000)
                f.manager->requestCancel();
        });
        f.manager->sync(f.folders.rootURLs());
        QVERIFY(f.idle());
        QVERIFY(f.manager->progressText().startsWith(QStringLiteral("Đã dừng – ")));
        // The first batch stays written: 2000 files plus the ghost row.
        QCOMPARE(f.rows().size(), 2000 + 1);
        QCOMPARE(f.manager->fileCount(), 2001);
        QVERIFY(f.paths().contains(root + "/ghost")); // no sweep after a cancel
        // A run cut short leaves no time stamp, neither stored nor in the manager, so the index
        // does not pass for complete.
        QVERIFY(!f.store.contains(IndexManager::lastIndexedKey));
        QVERIFY(!f.manager->lastIndexed().isValid());
        QVERIFY(!f.manager->isIndexing());
    }

    // The small folders on either side of the big one show that reading it in pieces neither
    // swallows nor sweeps its neighbours.
    void folderLargerThanABatchIsSyncedWhole()
    {
        Fixture f;
        const QString root = f.tree();
        write(root + "/before/a.txt");
        for (int i = 0; i < 4500; ++i)
            write(root + QStringLiteral("/big/f%1").arg(i));
        write(root + "/z/last.txt");
        f.addRoot(root);
        QVERIFY(f.syncNow());
        // The 5 are before, before/a.txt, big, z and z/last.txt.
        QCOMPARE(f.rows().size(), 4500 + 5);
        // Gone from each piece of the big folder, and one added: the sync read in pieces sees it all.
        for (int i : {3, 2100, 4499})
            QVERIFY(QFile::remove(root + QStringLiteral("/big/f%1").arg(i)));
        write(root + "/big/new");
        QVERIFY(f.syncNow());
        const QStringList now = f.paths();
        // 4505 rows, less 3 deleted, plus 1 new: 4503.
        QCOMPARE(now.size(), 4500 + 5 - 3 + 1);
        for (int i : {3, 2100, 4499})
            QVERIFY(!now.contains(root + QStringLiteral("/big/f%1").arg(i)));
        QVERIFY(now.contains(root + "/big/new"));
        QVERIFY(now.contains(root + "/z/last.txt"));
    }

    void rebuildPublishesProgressAndLeavesGenerationOne()
    {
        Fixture f;
        const QString root = f.tree();
        // The remainder spreads the files over d0, d1 and d2: 4 gives "/d1/f4". With the three
        // folders that makes 2103 rows, one full batch of 2000 and a rest of 103.
        for (int i = 0; i < 2100; ++i)
            write(root + QStringLiteral("/d%1/f").arg(i % 3) + QString::number(i));
        f.addRoot(root);
        // A row outside the roots and of a higher generation. The rebuild has to drop it, and the
        // rows written afterwards must still start at generation 1.
        QVERIFY(f.manager->db().upsert({{"/elsewhere/old", "old", "old", "/elsewhere", {}, false, 0}}, 5));
        QSignalSpy texts(f.manager.get(), &IndexManager::progressTextChanged);
        QSignalSpy counts(f.manager.get(), &IndexManager::fileCountChanged);
        f.manager->rebuild(f.folders.rootURLs());
        QVERIFY(f.idle());
        QStringList seen;
        for (const auto &args : texts)
            seen << args[0].toString();
        // The progress texts group digits by the Vietnamese locale, so the expected numbers are
        // formatted the same way instead of being typed in.
        const QString n2000 = QLocale(QLocale::Vietnamese, QLocale::Vietnam).toString(2000);
        const QString n2103 = QLocale(QLocale::Vietnamese, QLocale::Vietnam).toString(2103);
        // The order is part of the check: preparation, one text per written batch, then the end
        // state.
        QCOMPARE(seen,
                 (QStringList{"Đang chuẩn bị…", "Đang quét… " + n2000 + " mục", "Đang quét… " + n2103 + " mục",
                              "Quét xong: " + n2103 + " mục"}));
        QList<qint64> countValues;
        for (const auto &args : counts)
            countValues << args[0].toLongLong();
        QCOMPARE(countValues, (QList<qint64>{2000, 2103})); // it was 0 already when the run began
        const auto rows = f.rows();
        QCOMPARE(rows.size(), 2103);
        // The part before the space is the generation.
        for (const QString &value : rows)
            QCOMPARE(value.section(' ', 0, 0), QStringLiteral("1"));
        // The watcher follows the folders as they are at the end of the run.
        QVERIFY(f.manager->watcher());
        QCOMPARE(f.manager->watcher()->paths(), QStringList{root});
    }

    // Each change goes through deliverEvents(), with no sync after the first one, so the rows seen
    // later come from the watcher alone.
    void fileEventsCorrectTheIndex()
    {
        Fixture f;
        const QString root = f.env.root(); // holds the index's own folder too
        write(f.tree("folder/child/grandchild.txt"));
        f.addRoot(root);
        QVERIFY(f.syncNow());
        QVERIFY(f.paths().contains(f.tree("folder/child/grandchild.txt")));
        QVERIFY(!f.paths().contains(indexDataFolder() + "/index.sqlite"));
        f.manager->startWatcher(f.folders.rootURLs());
        // Watches are set up in the background. A change made before its folder is watched would
        // raise no event, so the test waits for them first.
        QTRY_VERIFY(f.manager->watcher()->watchCount() > 5);

        // A created file gains a row with the current generation.
        write(f.tree("new.txt"));
        QVERIFY(f.deliverEvents());
        QCOMPARE(f.rows().value(f.tree("new.txt")), QStringLiteral("1 0"));
        // The count has to follow events too, not just full runs.
        QCOMPARE(f.manager->fileCount(), f.rows().size());

        // A deleted folder takes everything below it along.
        QVERIFY(QDir(f.tree("folder")).removeRecursively());
        QVERIFY(f.deliverEvents());
        for (const QString &p : f.paths())
            QVERIFY2(!p.startsWith(f.tree("folder")), qPrintable(p));

        // Changes in the excluded folder (the index's own) change nothing.
        const auto before = f.rows();
        write(indexDataFolder() + "/scratch.txt");
        // Real time for an event to arrive, if one were coming. No pending timer afterwards means
        // that no gathering window was opened, which is stronger than finding the rows unchanged.
        QTest::qWait(50);
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCOMPARE(f.rows(), before);
    }

    void deletedFolderOfManyFilesLeavesNoRows()
    {
        Fixture f;
        const QString root = f.tree();
        write(root + "/kept.txt");
        for (const QString &folder : {QStringLiteral("big"), QStringLiteral("big/inner")}) {
            // makeRaw() does not create parents, so each folder is made first; "big" comes before
            // "big/inner" in the list.
            QVERIFY(QDir().mkpath(root + "/" + folder));
            for (int i = 0; i < 1500; ++i)
                QVERIFY(makeRaw(QFile::encodeName(root + "/" + folder + "/file " + QString::number(i))));
        }
        f.addRoot(root);
        QVERIFY(f.syncNow());
        // Twice 1500 files, the two folders and kept.txt.
        QCOMPARE(f.rows().size(), 3003);
        f.manager->startWatcher(f.folders.rootURLs());
        // The root, big and big/inner.
        QTRY_COMPARE(f.manager->watcher()->watchCount(), 3);

        QVERIFY(QDir(root + "/big").removeRecursively());
        // The kernel may hand the events over in more than one burst.
        auto left = [&] {
            const QStringList paths = f.paths();
            return std::count_if(paths.begin(), paths.end(),
                                 [&](const QString &p) { return p.startsWith(root + "/big"); });
        };
        // Stops as soon as the rows are gone, or after ten rounds. If rows remain but no further
        // event comes, deliverEvents() returns false and the test fails there instead of looping
        // on.
        for (int burst = 0; burst < 10 && left() > 0; ++burst)
            QVERIFY(f.deliverEvents());
        QCOMPARE(left(), 0);
        QCOMPARE(f.paths(), under(root, {"kept.txt"}));
        QCOMPARE(f.manager->fileCount(), 1);
    }

    // The first request names A alone and the second A and B, so b.txt gets its row only if the
    // second request is not lost while the first is being handled.
    void syncQueuedBehindAnotherRunsToo()
    {
        Fixture f;
        write(f.tree("A/a.txt"));
        write(f.tree("B/b.txt"));
        f.addRoot(f.tree("A"));
        QSemaphore scansEnded;
        // Called off the GUI thread; otherwise the blocking tryAcquire() below would hold up the
        // very call that releases it.
        f.manager->setScanProgressObserver([&scansEnded](qint64) { scansEnded.release(); });
        f.manager->sync(f.folders.rootURLs());
        f.addRoot(f.tree("B"));
        f.manager->sync(f.folders.rootURLs());
        // The GUI thread stays busy while the runs go, so the first run's end state reaches it
        // only after the second request was taken off the queue (or joined the first).
        QVERIFY(scansEnded.tryAcquire(1, 20000));
        QVERIFY(f.idle());
        QCOMPARE(f.paths(), (QStringList{f.tree("A/a.txt"), f.tree("B/b.txt")}));
        QVERIFY(!f.manager->isIndexing());
        QCOMPARE(f.manager->progressText(), QStringLiteral("Đồng bộ xong: 2 mục"));
    }

    // Follows the roots from two to none through applyRoots(), which prunes rows and moves the
    // watcher in one go, and changes the rescan interval in between.
    void pruneAndPeriodicTimer()
    {
        Fixture f;
        write(f.tree("A/a.txt"));
        write(f.tree("B/b.txt"));
        f.addRoot(f.tree("A"));
        f.addRoot(f.tree("B"));
        QVERIFY(f.syncNow());
        QCOMPARE(f.paths(), (QStringList{f.tree("A/a.txt"), f.tree("B/b.txt")}));

        f.folders.remove(f.tree("B"));
        f.manager->applyRoots();
        QVERIFY(f.idle());
        QCOMPARE(f.paths(), QStringList{f.tree("A/a.txt")});
        QCOMPARE(f.manager->watcher()->paths(), QStringList{f.tree("A")});

        // The interval setting replaces the timer at once; 0 removes it.
        f.settings.setValue(AppSettings::Key::qsAutoRescanHours, 1);
        QVERIFY(f.idle());
        QVERIFY(f.manager->hasPeriodicTimer());
        f.scheduler.advance(5s); // past any pending memory relief
        // The timer was set for one hour and 5 seconds of it are used up.
        QCOMPARE(f.scheduler.nextDueIn()->count(), 3600.0 - 5);
        f.settings.setValue(AppSettings::Key::qsAutoRescanHours, 6);
        QVERIFY(f.idle());
        // A new interval counts from the moment of the change: the full six hours, with nothing
        // taken off for the time already waited.
        QCOMPARE(f.scheduler.nextDueIn()->count(), 6 * 3600.0);
        write(f.tree("A/later.txt"));
        f.scheduler.advance(6h);
        QVERIFY(f.idle());
        QTRY_VERIFY(f.paths().contains(f.tree("A/later.txt")));
        f.settings.setValue(AppSettings::Key::qsAutoRescanHours, 0);
        QVERIFY(f.idle());
        QVERIFY(!f.manager->hasPeriodicTimer());

        // No folders left: the index empties and the watcher stops.
        f.folders.remove(f.tree("A"));
        f.manager->applyRoots();
        QVERIFY(f.idle());
        QVERIFY(f.paths().isEmpty());
        QCOMPARE(f.manager->fileCount(), 0);
        // With no roots there is no watcher at all, not one with an empty list.
        QVERIFY(!f.manager->watcher());
    }

    void unreadableRootKeepsItsRows()
    {
        Fixture f;
        write(f.tree("A/a.txt"));
        write(f.tree("A/gone.txt"));
        write(f.tree("B/b.txt"));
        f.addRoot(f.tree("A"));
        f.addRoot(f.tree("B"));
        QVERIFY(f.syncNow());
        // Moving the folder away stands in for a volume that is gone: the root stays in the
        // settings while its path leads nowhere.
        QVERIFY(QDir().rename(f.tree("B"), f.env.path("unmounted")));
        QVERIFY(QFile::remove(f.tree("A/gone.txt")));
        QVERIFY(f.syncNow());
        // In the same run A is swept and B is left alone, so sweeping is decided root by root. The
        // count of 2 includes the kept row of B.
        QCOMPARE(f.paths(), (QStringList{f.tree("A/a.txt"), f.tree("B/b.txt")}));
        QCOMPARE(f.manager->progressText(), "Đồng bộ xong: 2 mục – không tìm thấy " + f.tree("B"));
    }

    void failedWritesDoNotSweepAndReportFailure()
    {
        Fixture f;
        write(f.tree("a.txt"));
        f.addRoot(f.tree());
        // The ghost row would go in a sweep. A run that could not write what it found must not
        // remove what it did not find.
        QVERIFY(f.manager->db().upsert({{f.tree("ghost"), "ghost", "ghost", f.tree(), {}, false, 0}}, 1));
        sqlite3 *writer = nullptr;
        sqlite3_open(QFile::encodeName(f.manager->db().filePath()).constData(), &writer);
        // Takes SQLite's single write lock on another connection, so the manager's writes fail for
        // as long as this transaction is open.
        QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(f.syncNow());
        sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        QCOMPARE(f.paths(), QStringList{f.tree("ghost")});
        // Nothing written and one failure, for a.txt.
        QCOMPARE(f.manager->progressText(), QStringLiteral("Đồng bộ 0 mục, lỗi 1"));
        QVERIFY(!f.store.contains(IndexManager::lastIndexedKey));
        QVERIFY(!f.manager->isIndexing());
    }

    // Each row names a change to root B, B's files expected after a sync and after a rebuild, and
    // the remark in the progress text, with %1 for B's path. An empty remark means that B was read
    // and the run counts as complete.
    void rootsThatCannotBeReadKeepTheirRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("leftInB");
        QTest::addColumn<QStringList>("rebuiltInB");
        QTest::addColumn<QString>("remark");
        QTest::newRow("missing") << "missing" << QStringList{"b1.txt", "b2.txt"} << QStringList{"b1.txt", "b2.txt"}
                                 << "không tìm thấy %1";
        // Emptied on purpose: the same folder on the same device, now empty.
        QTest::newRow("emptied") << "emptied" << QStringList{} << QStringList{} << QString();
        // Another, empty folder in its place is not taken for it, not even by a rebuild.
        QTest::newRow("made anew empty") << "made anew" << QStringList{"b1.txt", "b2.txt"}
                                         << QStringList{"b1.txt", "b2.txt"} << "không đọc được %1";
        QTest::newRow("no longer a mount point")
            << "unmounted" << QStringList{"b1.txt", "b2.txt"} << QStringList{"b1.txt", "b2.txt"}
            << "không đọc được %1";
        // A volume with files on it is taken as it is, even from another device; an empty one in
        // the next row is not. Content decides between the two.
        QTest::newRow("mounted from another device")
            << "remounted" << QStringList{"under.txt"} << QStringList{"under.txt"} << QString();
        QTest::newRow("empty volume mounted over it")
            << "empty volume" << QStringList{"b1.txt", "b2.txt"} << QStringList{"b1.txt", "b2.txt"}
            << "không đọc được %1";
    }
    void rootsThatCannotBeReadKeepTheirRows()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, leftInB);
        QFETCH(QStringList, rebuiltInB);
        QFETCH(QString, remark);
        Fixture f;
        const QString a = f.tree("A"), b = f.tree("B");
        write(a + "/a.txt");
        write(a + "/gone.txt");
        write(b + "/b1.txt");
        write(b + "/b2.txt");
        f.addRoot(a);
        f.addRoot(b);
        // B starts as a volume mounted on its own device.
        quint64 deviceOfB = 2;
        f.manager->setDeviceProbe(
            [&deviceOfB, b](const QString &path) -> quint64 { return path == b ? deviceOfB : 1; });
        QVERIFY(f.syncNow());
        QCOMPARE(f.store.stringList(IndexManager::mountedRootsKey).value_or(QStringList()), QStringList{b});
        // Cleared so that its presence after the next sync can be put down to that run.
        f.store.remove(IndexManager::lastIndexedKey);

        QVERIFY(QFile::remove(a + "/gone.txt"));
        if (change == "missing") {
            QVERIFY(QDir().rename(b, f.env.path("elsewhere")));
        } else if (change == "made anew") {
            // Renamed and not deleted: the old folder still exists, so the new one cannot be given
            // its inode number. The probe goes on answering 2 for B, so the device number does not
            // tell them apart.
            QVERIFY(QDir().rename(b, f.env.path("elsewhere")));
            QVERIFY(QDir().mkpath(b));
        } else {
            // The remaining changes keep the folder and replace its content. "unmounted" ends with
            // under.txt on device 1, "remounted" with under.txt on device 3, "empty volume" with
            // nothing on device 3, and "emptied" with nothing on the unchanged device 2.
            QVERIFY(QFile::remove(b + "/b1.txt"));
            QVERIFY(QFile::remove(b + "/b2.txt"));
            if (change == "unmounted" || change == "remounted")
                write(b + "/under.txt"); // what the folder holds without the volume, or the new volume
            if (change != "emptied")
                deviceOfB = change == "unmounted" ? 1 : 3;
        }
        QVERIFY(f.syncNow());
        QCOMPARE(f.paths(), under(a, {"a.txt"}) + under(b, leftInB));
        // The 1 is a.txt, as gone.txt is swept whatever happens to B. For "missing" the total is
        // 3, for "emptied" 1.
        const QString count = QLocale(QLocale::Vietnamese, QLocale::Vietnam).toString(1 + leftInB.size());
        const QString said = remark.isEmpty() ? QString() : " – " + remark.arg(b);
        QCOMPARE(f.manager->progressText(), "Đồng bộ xong: " + count + " mục" + said);
        // The time stamp is written just when every root could be read.
        QCOMPARE(f.store.contains(IndexManager::lastIndexedKey), remark.isEmpty());

        // A rebuild takes what is there now, and keeps the rows of a root it cannot read.
        f.manager->rebuild(f.folders.rootURLs());
        QVERIFY(f.idle());
        QCOMPARE(f.paths(), under(a, {"a.txt"}) + under(b, rebuiltInB));
        const QString rebuilt = QLocale(QLocale::Vietnamese, QLocale::Vietnam).toString(1 + rebuiltInB.size());
        QCOMPARE(f.manager->progressText(), "Quét xong: " + rebuilt + " mục" + said);
    }

    void namesThatAreNotUtf8AreKeptExactly()
    {
        Fixture f;
        const QByteArray root = QFile::encodeName(f.tree());
        QVERIFY(QDir().mkpath(f.tree()));
        // Two names that a lossy decoding makes one, a Latin-1 name, a folder whose name is not
        // UTF-8 with children, and a name that holds what looks like an escaped byte.
        const QList<QByteArray> files{"/\xff",       "/\xfe",        "/caf\xe9.txt", "/d\xff", "/d\xff/inner.txt",
                                      "/d\xff/\xfd", "/\xed\xb3\xbf"};
        // "/d\xff" is the one folder, and it stands before its children in the list because
        // makeRaw() needs the parent to be there.
        for (const QByteArray &relative : files)
            QVERIFY(makeRaw(root + relative, relative == "/d\xff"));
        f.addRoot(f.tree());
        QVERIFY(f.syncNow());
        QList<QByteArray> expected;
        for (const QByteArray &relative : files)
            expected << root + relative;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(f.rawPaths(), expected);
        struct stat st;
        // The stored bytes must name something that exists. A path changed by decoding and
        // encoding would fail here.
        for (const QByteArray &path : f.rawPaths())
            QVERIFY2(::lstat(path.constData(), &st) == 0, path.toHex().constData());
        // A second sync changes nothing.
        QVERIFY(f.syncNow());
        // If stored and scanned names differed by a byte, this run would drop rows or add them
        // twice.
        QCOMPARE(f.rawPaths(), expected);

        // Watched changes keep the bytes too: one created, one of the look-alikes deleted.
        f.manager->startWatcher(f.folders.rootURLs());
        QTRY_COMPARE(f.manager->watcher()->watchCount(), 2);
        QVERIFY(makeRaw(root + "/new\xfc"));
        // Its look-alike "\xfe" stays in the expected list, so an event matched on a lossy name
        // would show up as a wrong or extra removal.
        QVERIFY(::unlink(QByteArray(root + "/\xff").constData()) == 0);
        QVERIFY(f.deliverEvents());
        expected.removeAll(root + "/\xff");
        expected << root + "/new\xfc";
        std::sort(expected.begin(), expected.end());
        QCOMPARE(f.rawPaths(), expected);

        // Found by the readable part of the name; the hit's path opens the file.
        const QList<IndexHit> hits = f.manager->search(QStringLiteral("inner"), 10);
        QCOMPARE(hits.size(), 1);
        // pathToBytes() turns the hit's text back into the bytes on disk, which is what opening
        // the file needs.
        QCOMPARE(pathToBytes(hits[0].parentPath), root + "/d\xff");
        QCOMPARE(pathToBytes(pathFromUrl(hits[0].url)), root + "/d\xff/inner.txt");
    }

    void olderIndexGetsTheSearchOrderIndexOnTheQueue()
    {
        Fixture f;
        // Copied now because the path comes from the manager's database, which is gone after the
        // reset below.
        const QByteArray file = QFile::encodeName(f.manager->db().filePath());
        QVERIFY(f.manager->db().upsert({IndexDatabase::Row{"/r/alpha", "alpha", "alpha", "/r", {}, false, 1}}, 1));
        f.manager.reset();
        // Gives 1 or 0 for the index being there or not, and -1 if the query fails. It opens the
        // file afresh each time, so it also works while no manager exists.
        const auto orderIndexes = [&file] {
            sqlite3 *db = nullptr;
            sqlite3_open(file.constData(), &db);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_order'", -1, &stmt, nullptr);
            const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            return count;
        };
        {
            // As a version without that index left it.
            sqlite3 *db = nullptr;
            sqlite3_open(file.constData(), &db);
            QCOMPARE(sqlite3_exec(db, "DROP INDEX idx_order;", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        QCOMPARE(orderIndexes(), 0);
        f.manager = std::make_unique<IndexManager>(f.folders, f.settings, f.store);
        // The index is added as queued work and not in the constructor, so it can be relied on
        // once the queue has run dry.
        QVERIFY(f.idle());
        QCOMPARE(orderIndexes(), 1);
        QCOMPARE(f.manager->search(QStringLiteral("al"), 10).size(), 1);
    }

    // Linux takes at most 4096 bytes for a path in one system call, so the tree is made, and has
    // to be walked, relative to open folders.
    void pathsLongerThanTheKernelTakesAreWalked()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.tree()));
        const QByteArray root = QFile::encodeName(f.tree());
        // Folders of 200-byte names, nested until the path passes 5,000 bytes.
        const QByteArray segment(200, 'n');
        QByteArray deepest = root;
        int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        int depth = 0;
        // Each level adds 201 bytes, the slash and the name. From a root of 50 bytes that takes 25
        // levels and ends at 5075.
        while (deepest.size() < 5000) {
            QVERIFY(::mkdirat(fd, segment.constData(), 0755) == 0);
            // The child is opened before the parent is closed, so one descriptor is held at a time
            // however deep it goes. The last one stays open, since end.txt can be made and later
            // removed only relative to it.
            const int next = ::openat(fd, segment.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            QVERIFY(next >= 0);
            fd = next;
            deepest += "/" + segment;
            ++depth;
        }
        const int file = ::openat(fd, "end.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(file >= 0);
        ::close(file);
        f.addRoot(f.tree());
        QVERIFY(f.syncNow());
        const QList<QByteArray> stored = f.rawPaths();
        // One row per nested folder and one for end.txt.
        QCOMPARE(stored.size(), depth + 1);
        QVERIFY(stored.contains(deepest + "/end.txt"));
        QVERIFY(deepest.size() > 5000);
        // Every folder is watched, the deepest too.
        f.manager->startWatcher(f.folders.rootURLs());
        // The nested folders and the root.
        QTRY_COMPARE(f.manager->watcher()->watchCount(), depth + 1);

        // Gone at that depth: the next sync removes it.
        QVERIFY(::unlinkat(fd, "end.txt", 0) == 0);
        ::close(fd);
        QVERIFY(f.syncNow());
        QCOMPARE(f.rawPaths().size(), depth);
        QVERIFY(!f.rawPaths().contains(deepest + "/end.txt"));
    }

    void damagedIndexIsMadeAnewAndSaysSo_data()
    {
        QTest::addColumn<qint64>("garbageFrom");
        // From byte 0 the file header is overwritten as well, so SQLite does not recognise a
        // database. From 4096 the header survives, and the damage shows when later pages are read.
        QTest::newRow("not a database") << qint64(0);
        QTest::newRow("corrupt pages") << qint64(4096);
    }
    void damagedIndexIsMadeAnewAndSaysSo()
    {
        QFETCH(qint64, garbageFrom);
        Fixture f;
        write(f.tree("keep.txt"));
        f.addRoot(f.tree());
        QList<IndexDatabase::Row> rows;
        // Enough rows to carry the file well past 4096 bytes. None of these files exists on disk,
        // so none may be left after the index is made anew.
        for (int i = 0; i < 3000; ++i)
            rows.append({f.tree("old%1").arg(i), "old", "old", f.tree(), {}, false, 0});
        QVERIFY(f.manager->db().upsert(rows, 1));
        const QString file = f.manager->db().filePath();
        // The manager lets go of the file first, so the damage is not mixed with its own writes.
        f.manager.reset();
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(garbageFrom));
        // Writes up to the old end of the file, leaving its size unchanged.
        QVERIFY(damaged.write(QByteArray(damaged.size() - garbageFrom, 'x')) > 0);
        damaged.close();

        // The default database again, which is the damaged file.
        f.replaceManager(std::make_unique<IndexDatabase>());
        QVERIFY(f.syncNow());
        QVERIFY(f.idle()); // a file made anew brings a sync of every root after it, with the note
        QCOMPARE(f.paths(), QStringList{f.tree("keep.txt")});
        QCOMPARE(f.manager->progressText(),
                 QStringLiteral("Đồng bộ xong: 1 mục – chỉ mục bị hỏng nên đã được tạo lại"));
        QVERIFY(f.store.contains(IndexManager::lastIndexedKey));
    }

    void indexFileDeletedWhileRunningIsMadeAnew()
    {
        Fixture f;
        write(f.tree("a.txt"));
        f.addRoot(f.tree());
        QVERIFY(f.syncNow());
        const QString file = f.manager->db().filePath();
        // On Linux a deleted file stays usable for whoever has it open, so the manager's writes
        // would go on succeeding into a file without a name. It has to notice the loss by itself.
        // The results are ignored, as the two side files need not exist.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + suffix);
        write(f.tree("b.txt"));
        QVERIFY(f.syncNow());
        QVERIFY(f.idle()); // a file made anew brings a sync of every root after it, with the note
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(f.paths(), under(f.tree(), {"a.txt", "b.txt"}));
        QCOMPARE(f.manager->progressText(),
                 QStringLiteral("Đồng bộ xong: 2 mục – tệp chỉ mục bị xoá nên đã được tạo lại"));
    }

    void readOnlyIndexKeepsAnsweringAndSaysItCannotBeUpdated()
    {
        // Root may write any file, so the index is opened as a file this process may not write.
        Fixture f;
        write(f.tree("new.txt"));
        f.addRoot(f.tree());
        // Index and disk disagree on purpose: old.txt has a row but no file, new.txt a file but no
        // row. A write of either kind, adding or sweeping, would change the result.
        QVERIFY(f.manager->db().upsert({{f.tree("old.txt"), "old.txt", "old.txt", f.tree(), "txt", false, 0}}, 1));
        const QString file = f.manager->db().filePath();
        f.replaceManager(std::make_unique<IndexDatabase>(file, IndexDatabase::Access::readOnly));
        // The count is there before any sync, so it is read from the file when the manager starts.
        QCOMPARE(f.manager->fileCount(), 1);
        QCOMPARE(f.manager->search(QStringLiteral("old"), 10).size(), 1);
        const QString cannot = QStringLiteral("Chỉ mục chỉ đọc, không cập nhật được");
        QVERIFY(f.syncNow());
        QCOMPARE(f.manager->progressText(), cannot);
        f.manager->rebuild(f.folders.rootURLs());
        QVERIFY(f.idle());
        QCOMPARE(f.manager->progressText(), cannot);
        // Even the rebuild, which starts by replacing what is there, leaves the old row.
        QCOMPARE(f.paths(), QStringList{f.tree("old.txt")});
        QCOMPARE(f.manager->search(QStringLiteral("ol"), 10).size(), 1);
        QVERIFY(!f.store.contains(IndexManager::lastIndexedKey));
        QVERIFY(!f.manager->isIndexing());
    }

    void fullDiskIsNamedAndSyncedOnceThereIsRoom()
    {
        Fixture f;
        // One mebibyte, small enough to fill quickly and still large enough for the first sync.
        test::ScratchMount disk(1 << 20);
        if (!disk.isMounted())
            QSKIP("mounting a scratch disk needs the right to mount");
        write(f.tree("old.txt"));
        f.addRoot(f.tree());
        const QString file = disk.path(QStringLiteral("index.sqlite"));
        f.replaceManager(std::make_unique<IndexDatabase>(file));
        QVERIFY(f.syncNow());
        // The manager is ended before the disk is filled, so it neither holds space nor writes
        // meanwhile. It must be replaced before the next use of f.manager.
        f.replaceManager(nullptr);
        const QString filler = disk.fill();
        f.replaceManager(std::make_unique<IndexDatabase>(file));
        QCOMPARE(f.manager->search(QStringLiteral("old"), 10).size(), 1);

        write(f.tree("new.txt"));
        QVERIFY(f.syncNow());
        QCOMPARE(f.manager->progressText(),
                 QStringLiteral("Ổ đĩa đã đầy: chỉ mục chưa được cập nhật, sẽ đồng bộ khi có chỗ trống"));
        QCOMPARE(f.manager->search(QStringLiteral("old"), 10).size(), 1);
        // A room check with the disk still full: the sync must stay put off and new.txt stay
        // unfound.
        f.scheduler.advance(IndexManager::kRoomCheckInterval);
        QVERIFY(f.idle());
        QCOMPARE(f.manager->search(QStringLiteral("new.txt"), 10).size(), 0);

        QVERIFY(QFile::remove(filler));
        // The next check finds room and starts the sync by itself; the test makes no request.
        f.scheduler.advance(IndexManager::kRoomCheckInterval);
        QVERIFY(f.idle());
        QTRY_COMPARE(f.manager->search(QStringLiteral("new.txt"), 10).size(), 1);
        QVERIFY(f.idle());
        QCOMPARE(f.manager->progressText(), QStringLiteral("Đồng bộ xong: 2 mục"));
    }

    void syncRequestsJoinTheOneWaiting()
    {
        Fixture f;
        write(f.tree("A/a.txt"));
        write(f.tree("B/b.txt"));
        f.addRoot(f.tree("A"));
        QSemaphore inFirst, release;
        // Atomic because the observer counts on the manager's thread while the test reads on its
        // own.
        std::atomic<int> scans{0};
        f.manager->setScanProgressObserver([&](qint64) {
            // Holds the first run inside its first report until the test lets go, so the requests
            // below are sure to arrive while it is running. Later reports pass through.
            if (scans++ == 0) {
                inFirst.release();
                release.acquire();
            }
        });
        f.manager->sync(f.folders.rootURLs());
        QVERIFY(inFirst.tryAcquire(1, 20000));
        // While the first sync runs, a burst of requests: one more sync covers them all.
        for (int i = 0; i < 5; ++i)
            f.manager->sync(f.folders.rootURLs());
        f.addRoot(f.tree("B"));
        // Names B alone. Joining it to the waiting request must neither lose B nor let A's row be
        // swept.
        f.manager->sync({QUrl::fromLocalFile(f.tree("B"))});
        release.release();
        QVERIFY(f.idle());
        // Each of these small runs reports once: the first, and one for the six requests that
        // followed.
        QCOMPARE(scans.load(), 2);
        QCOMPARE(f.paths(), (QStringList{f.tree("A/a.txt"), f.tree("B/b.txt")}));
    }

    void foldersBeyondTheWatchLimitAreSyncedOnAShortPeriod()
    {
        Fixture f;
        // Four folders with the root, against a limit of 2 set below, leave two unwatched.
        for (const char *p : {"a/x.txt", "b/x.txt", "c/x.txt"})
            write(f.tree(p));
        f.addRoot(f.tree());
        QVERIFY(f.syncNow());
        f.manager->setWatchLimit(2);
        QSignalSpy told(f.manager.get(), &IndexManager::unwatchedFoldersChanged);
        f.manager->startWatcher(f.folders.rootURLs());
        QTRY_COMPARE(told.size(), 1);
        const QStringList unwatched = f.manager->unwatchedFolders();
        QCOMPARE(unwatched.size(), 2);
        QCOMPARE(f.manager->watcher()->watchCount(), 2);

        // A change in an unwatched folder is found by the short-period sync.
        write(unwatched[0] + "/later.txt");
        f.scheduler.advance(IndexManager::kUnwatchedSyncInterval);
        QVERIFY(f.idle());
        QTRY_VERIFY(f.paths().contains(unwatched[0] + "/later.txt"));
        QVERIFY(f.idle());

        // A watcher with room for every folder ends it.
        f.manager->setWatchLimit(0);
        f.manager->startWatcher(f.folders.rootURLs());
        QVERIFY(f.manager->unwatchedFolders().isEmpty());
    }

    void searchSegmentsAreMergedOnceTheIndexIsLeftAlone()
    {
        Fixture f;
        for (int i = 0; i < 40; ++i)
            write(f.tree(QStringLiteral("old/report%1.txt").arg(i)));
        f.addRoot(f.tree());
        QVERIFY(f.syncNow()); // a first sync writes the whole index and merges it at once
        QCOMPARE(f.segments(), 1);
        // The merge is work of its own, so it is waited for separately from idle().
        const auto merged = [&f] {
            bool done = false;
            f.manager->whenMerged([&done] { done = true; });
            return QTest::qWaitFor([&done] { return done; }, 20000);
        };

        // Re-syncs leave their segments; one coming before the index was left alone long enough
        // puts the merge off again.
        for (int sync = 0; sync < 3; ++sync) {
            for (int i = 0; i < 5; ++i)
                write(f.tree(QStringLiteral("new%1/report%2.txt").arg(sync).arg(i)));
            QVERIFY(QFile::remove(f.tree(QStringLiteral("old/report%1.txt").arg(sync))));
            // Not syncNow(): its extra 5 seconds on top of the advance below would pass the merge
            // delay and start the merge this loop wants to keep away.
            f.manager->sync(f.folders.rootURLs());
            QVERIFY(f.idle());
            // One second short of the delay, so the next round's sync comes just before the merge
            // would be due.
            f.scheduler.advance(IndexManager::kMergeDelay - 1s);
            QVERIFY(f.idle());
        }
        QVERIFY(f.segments() > 1);
        const auto hits = [&f] { return f.manager->search(QStringLiteral("report"), 1000).size(); };
        // 52: 40 files, less one deleted in each of three rounds, plus five new ones in each.
        const qsizetype expected = 40 - 3 + 3 * 5;
        QCOMPARE(hits(), expected);

        // A full delay with no sync in between, so the merge comes due at last.
        f.scheduler.advance(IndexManager::kMergeDelay);
        QVERIFY(merged());
        QCOMPARE(f.segments(), 1);
        QCOMPARE(hits(), expected);
        QCOMPARE(f.manager->search(QStringLiteral("report3.txt"), 10).size(), 4); // old/ and each new one
        QCOMPARE(f.manager->search(QStringLiteral("report0.txt"), 10).size(), 3); // old/'s one is gone
    }

    void rootReplacedByALinkIsHeldBackUntilAddedAgain_data()
    {
        QTest::addColumn<bool>("startsAsLink");
        QTest::newRow("folder replaced by a link") << false;
        QTest::newRow("chosen link pointed elsewhere") << true;
    }
    // B is either a real folder or a link from the start, and then becomes a link to another
    // place. Both must end alike: the old rows stay, the new target is not read, and adding the
    // root again accepts it.
    void rootReplacedByALinkIsHeldBackUntilAddedAgain()
    {
        QFETCH(bool, startsAsLink);
        Fixture f;
        const QString a = f.tree("A"), b = f.tree("B");
        const QString chosen = f.env.path("chosen"), other = f.env.path("other");
        // Also creates the tree folder, which must exist before B can be linked or moved into it.
        write(a + "/a.txt");
        write(chosen + "/b.txt");
        write(other + "/shadow");
        write(other + "/etc/passwd");
        QVERIFY(startsAsLink ? QFile::link(chosen, b) : QDir().rename(chosen, b));
        f.addRoot(a);
        f.addRoot(b);
        QVERIFY(f.syncNow());
        // A root that is a link when it is added is followed; being a link is not what holds it
        // back later.
        QCOMPARE(f.paths(), under(a, {"a.txt"}) + under(b, {"b.txt"}));
        f.store.remove(IndexManager::lastIndexedKey);

        // Between two syncs, a link to another place takes the root's place.
        QVERIFY(startsAsLink ? QFile::remove(b) : QDir().rename(b, chosen));
        QVERIFY(QFile::link(other, b));
        write(a + "/a2.txt");
        QVERIFY(f.syncNow());
        // A's new file is taken in during the same run, so one held-back root does not stop the
        // others.
        const QStringList kept = under(a, {"a.txt", "a2.txt"}) + under(b, {"b.txt"});
        const QString said = " – " + b + " đã bị thay bằng thư mục khác, hãy thêm lại thư mục để lập chỉ mục";
        QCOMPARE(f.paths(), kept);
        QCOMPARE(f.manager->progressText(), "Đồng bộ xong: 3 mục" + said);
        QVERIFY(f.manager->search(QStringLiteral("shadow"), 10).isEmpty());
        QVERIFY(!f.store.contains(IndexManager::lastIndexedKey));
        f.manager->rebuild(f.folders.rootURLs());
        QVERIFY(f.idle());
        QCOMPARE(f.paths(), kept);
        QCOMPARE(f.manager->progressText(), "Quét xong: 3 mục" + said);
        // Nor is anything below the link's target watched.
        QVERIFY(f.manager->watcher());
        QCOMPARE(f.manager->watcher()->paths(), QStringList{a});
        QTRY_COMPARE(f.manager->watcher()->watchCount(), 1);

        // Added again, the root is taken as it is now.
        f.folders.remove(b);
        // Applied between removing and adding, so the manager sees B gone before it comes back as
        // a newly chosen folder.
        f.manager->applyRoots();
        f.addRoot(b);
        f.manager->applyRoots();
        QVERIFY(f.idle());
        QCOMPARE(f.paths(), under(a, {"a.txt", "a2.txt"}) + under(b, {"etc", "etc/passwd", "shadow"}));
        QCOMPARE(f.manager->progressText(), QStringLiteral("Đồng bộ xong: 5 mục"));
        QCOMPARE(f.manager->watcher()->paths(), QStringList({a, b}));
        // A, B and B/etc.
        QTRY_COMPARE(f.manager->watcher()->watchCount(), 3);
    }

    void pseudoFileSystemsAreNeverEntered_data()
    {
        QTest::addColumn<QByteArray>("type");
        // Empty for tmpfs, which has no second way: if it cannot be mounted, that row is skipped.
        QTest::addColumn<QByteArray>("boundFrom"); // when the type cannot be mounted afresh
        QTest::addColumn<bool>("entered");
        QTest::newRow("proc") << QByteArray("proc") << QByteArray("/proc") << false;
        QTest::newRow("sysfs") << QByteArray("sysfs") << QByteArray("/sys") << false;
        QTest::newRow("tmpfs holds files") << QByteArray("tmpfs") << QByteArray() << true;
    }
    void pseudoFileSystemsAreNeverEntered()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, boundFrom);
        QFETCH(bool, entered);
        Fixture f;
        write(f.tree("kept.txt"));
        QVERIFY(QDir().mkpath(f.tree("deep/mounted")));
        const QByteArray point = QFile::encodeName(f.tree("deep/mounted"));
        // The bind mount is tried only when the fresh one fails and the row names a source for it.
        const bool mounted = ::mount(type.constData(), point.constData(), type.constData(), 0, nullptr) == 0
            || (!boundFrom.isEmpty() && ::mount(boundFrom.constData(), point.constData(), nullptr, MS_BIND, nullptr) == 0);
        if (!mounted)
            QSKIP("mounting needs the right to mount");
        // Declared after the fixture, so it runs first and the temporary home is not cleared with
        // /proc or /sys still mounted in it. MNT_DETACH lets the unmount go through even if
        // something below is in use.
        const auto unmount = qScopeGuard([&point] { ::umount2(point.constData(), MNT_DETACH); });
        if (entered)
            write(f.tree("deep/mounted/inside.txt"));
        f.addRoot(f.tree());
        QVERIFY(f.syncNow());
        // The mount point keeps its own row in each case; just what lies below depends on the
        // type.
        QStringList expected{"deep", "deep/mounted", "kept.txt"};
        if (entered)
            expected << "deep/mounted/inside.txt";
        QCOMPARE(f.paths(), under(f.tree(), expected));
        QCOMPARE(f.manager->progressText(), QStringLiteral("Đồng bộ xong: %1 mục").arg(expected.size()));
    }

    void pseudoFileSystemsAreToldByTheirType()
    {
        // The kernel's own, read with a real statfs; the test's folder is an ordinary one.
        for (const char *path : {"/proc", "/sys", "/proc/self/fd"}) {
            const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            // Takes an open descriptor and not a path, so the answer is about the very folder that
            // was opened.
            QVERIFY2(isPseudoFileSystem(fd), path);
            ::close(fd);
        }
        test::TestEnvironment env;
        const int fd = ::open(QFile::encodeName(env.path(QString())).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QVERIFY(!isPseudoFileSystem(fd));
        ::close(fd);
    }

    void linksAreRowsNotFoldersInScansAndEvents()
    {
        Fixture f;
        const QString root = f.tree();
        write(root + "/real/inside.txt");
        QVERIFY(QFile::link(root + "/real", root + "/dirlink"));
        // A link to nothing still gets a row, so links are recorded without looking at their
        // target.
        QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));
        f.addRoot(root);
        QVERIFY(f.syncNow());
        const auto scanned = f.rows();
        QCOMPARE(scanned.keys(), under(root, {"dangling", "dirlink", "real", "real/inside.txt"}));
        // The part after the space is the folder flag: 0 for a link even when it points to a
        // folder.
        QCOMPARE(scanned.value(root + "/dirlink").section(' ', 1), QStringLiteral("0"));
        QCOMPARE(scanned.value(root + "/real").section(' ', 1), QStringLiteral("1"));

        f.manager->startWatcher(f.folders.rootURLs());
        // The root and real. A watch through dirlink would make it 3.
        QTRY_COMPARE(f.manager->watcher()->watchCount(), 2);
        // A link and a real folder are made together, so both kinds go through the event path,
        // which has to judge them as the scan does.
        QVERIFY(QFile::link(root + "/real", root + "/dirlink2"));
        QVERIFY(QDir().mkdir(root + "/real2"));
        QVERIFY(f.deliverEvents());
        const auto events = f.rows();
        QCOMPARE(events.value(root + "/dirlink2").section(' ', 1), QStringLiteral("0"));
        QCOMPARE(events.value(root + "/real2").section(' ', 1), QStringLiteral("1"));
        // Had the link been entered, real's file would appear a second time under the link's name.
        QVERIFY(!events.contains(root + "/dirlink2/inside.txt"));
    }
};

// A core application without a GUI: the event loop runs, which idle() and the signal spies need,
// but no display is required. The moc output is included after it because the test class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(IndexManagerTest)
#include "tst_IndexManager.moc"
