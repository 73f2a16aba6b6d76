/*
 * Generates a file tree, indexes it with a real IndexManager and prints timings beside those of
 * plocate on the same tree. Work goes onto the manager's queue, and the helpers here run an event
 * loop until the manager reports that it is idle or has merged. Changes are made on disk from rows
 * read straight out of the index file, then a sync has to find them. The order of steps matters:
 * each merge is waited for before the next sync is timed, so that one run's leftovers do not slow
 * the next.
 */
#include "DiskTreeBench.h"

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "IndexDatabase.h"
#include "IndexManager.h"
#include "IndexScanner.h"
#include "IndexSettings.h"
#include "Plocate.h"
#include "SearchBench.h"
#include "SyntheticTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::bench {
namespace {

// The index of `tree` with its settings, both in the benchmark's folder, not in the user's.
QString benchDefaults(const QString &folder)
{
    // Runs while the first member of BenchIndex is initialised, so the variable is set before the
    // manager is constructed.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    return folder + QStringLiteral("/defaults.plist");
}

// Adds the tree and hands back the same object, which lets the root be registered inside the
// manager's own argument list, before its constructor runs.
IndexSettings &withRoot(IndexSettings &roots, const QString &tree)
{
    roots.add(tree);
    return roots;
}

// Members are initialised in the order they are declared, and that order is needed: the settings
// objects are built on the store, and the manager on all three. Destruction runs the other way
// round, so the manager goes first.
struct BenchIndex {
    BenchIndex(const QString &folder, const QString &tree)
        : store(benchDefaults(folder))
        , roots(store)
        , settings(store)
        , manager(withRoot(roots, tree), settings, store)
    { }
    DefaultsStore store;
    IndexSettings roots;
    AppSettings settings;
    IndexManager manager;
};


constexpr int kLimit = 300; // the default most results of a search

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Runs `start` and waits for the manager's queue to be done with it. Seconds.
double runToEnd(IndexManager &manager, const std::function<void()> &start)
{
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    start();
    // Asked for only after start() has queued its work, so that idle means this work is done. The
    // callback has to come through the event loop, since quit() has no effect on a loop that is
    // not yet running.
    manager.whenIdle([&loop] { loop.quit(); });
    loop.exec();
    return secondsSince(timer);
}

// Waits for the merge of search segments that follows a sync once the index is left alone.
// Seconds, from the call.
double waitForMerge(IndexManager &manager)
{
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    // whenMerged may call back at once if there is nothing to wait for. Its quit() would then be
    // lost and exec() would never return, so the flag decides whether the loop is entered at all.
    bool done = false;
    manager.whenMerged([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return secondsSince(timer);
}

// A sync of every root, timed to its end. Seconds.
double syncToEnd(IndexManager &manager, const IndexSettings &roots)
{
    return runToEnd(manager, [&] { manager.sync(roots.rootURLs()); });
}

// Where the last scan's time went, as the re-sync lines print it.
QByteArray scanFigures(const IndexManager &manager)
{
    const IndexManager::Figures f = manager.lastScanFigures();
    const auto ms = [](qint64 ns) { return QByteArray::number(double(ns) / 1e6, 'f', 0); };
    return "walking " + ms(f.walkNs) + " ms, writing " + ms(f.writeNs) + " ms, waiting for writes " + ms(f.writeWaitNs)
        + " ms";
}

// Reads the index through a read-only connection of its own, not through the manager. If the query
// cannot be prepared, stmt stays null, the loop is skipped and the list is empty.
QList<IndexDatabase::Row> readRows(const QString &dbFile)
{
    QList<IndexDatabase::Row> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT path, name, folded, parent, ext, is_dir, mtime FROM files ORDER BY id", -1, &stmt,
                       nullptr);
    // SQLite's text buffer lasts only until the next step, so each value is copied into a QString
    // here.
    auto text
        = [&stmt](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))); };
    // The values are placed by position: the columns of the SELECT, the numbers here and the
    // fields of Row must keep the same order.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        rows.append({text(0), text(1), text(2), text(3), text(4), sqlite3_column_int(stmt, 5) == 1,
                     sqlite3_column_double(stmt, 6)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

QString ratio(double ours, double theirs)
{
    // A failed or unavailable plocate run is -1, which ends up as "n/a" instead of a negative
    // ratio; 3.0 s against 1.5 s gives "2.00".
    return theirs > 0 ? QString::number(ours / theirs, 'f', 2) : QStringLiteral("n/a");
}

// Changes 1 % of the files: half get a new date, a quarter go, a quarter are added. Each round
// picks and names differently.
int changeOnePercent(const QList<IndexDatabase::Row> &rows, int round = 0)
{
    // Pointers into `rows`, which spares copying every row; they hold because the list is not
    // modified here.
    QList<const IndexDatabase::Row *> files;
    for (const IndexDatabase::Row &row : rows) {
        if (!row.isDir)
            files << &row;
    }
    NameMaker picker(5 + round);
    // Whole hundreds only: 100,000 files give 1,000 changes, and fewer than 100 files give none.
    const int count = int(files.size() / 100);
    // The access time is left alone. The round is part of the new modification time, so a file
    // picked again in a later round still gets a different date.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000 + round, 0}};
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        // The same file can be drawn twice. Unlinking it a second time fails and is not counted,
        // so the returned number can be lower than `count`.
        const IndexDatabase::Row &row = *files[picker.pick(int(files.size()))];
        const QByteArray path = QFile::encodeName(row.path);
        // Remainders 0 and 1 set a date, 2 deletes and 3 adds: of 1,000 changes, 500, 250 and 250.
        if (i % 4 < 2) {
            // With AT_SYMLINK_NOFOLLOW a symbolic link is dated itself, not the file it points to.
            changed += utimensat(AT_FDCWD, path.constData(), later, AT_SYMLINK_NOFOLLOW) == 0;
        } else if (i % 4 == 2) {
            changed += ::unlink(path.constData()) == 0;
        } else {
            // The new file goes beside the picked one, in a folder that is sure to be there
            // because only files are deleted. Round and number together keep the names apart
            // within a run.
            const QByteArray added
                = QFile::encodeName(row.parent + QStringLiteral("/mới thêm %1-%2.txt").arg(round).arg(i));
            const int fd = ::open(added.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            changed += fd >= 0;
            if (fd >= 0)
                ::close(fd);
        }
    }
    return changed;
}

// One re-sync after 1 % changed, timed in turns with updatedb on the same changed tree.
void resyncInTurns(IndexManager &manager, const IndexSettings &roots, const Plocate &plocate, int round)
{
    // The rows are read afresh because earlier rounds removed and added files. The change comes
    // before both timings, so updatedb and the sync face the same work.
    changeOnePercent(readRows(manager.db().filePath()), round);
    const double theirs = plocate.updatedb();
    const double ours = syncToEnd(manager, roots);
    std::printf("round %d: re-sync %.2f s, updatedb %.2f s, ratio %s (%s)\n", round, ours, theirs,
                qPrintable(ratio(ours, theirs)), scanFigures(manager).constData());
    // Without this wait the merge could run into the next round's figures.
    waitForMerge(manager);
}

} // namespace

void benchResyncTurns(const QString &folder, int files, int rounds)
{
    std::printf("== re-sync after 1 %% changed, in turns with updatedb, %d files ==\n", files);
    const QString tree = folder + QStringLiteral("/tree");
    QDir().mkpath(tree);
    makeTree(tree, files);
    const Plocate plocate(tree, folder + QStringLiteral("/plocate.db"));
    BenchIndex index(folder, tree);
    IndexSettings &roots = index.roots;
    IndexManager &manager = index.manager;
    const double build = runToEnd(manager, [&] { manager.rebuild(roots.rootURLs()); });
    // The merge is over before updatedb is timed, so the two do not compete for the disk.
    waitForMerge(manager);
    const double updatedb = plocate.updatedb();
    std::printf("full build: %.2f s (updatedb %.2f s)\n", build, updatedb);
    for (int round = 1; round <= rounds; ++round)
        resyncInTurns(manager, roots, plocate, round);
    const double unchanged = syncToEnd(manager, roots);
    std::printf("re-sync with nothing changed: %.2f s (%s)\n", unchanged, scanFigures(manager).constData());
}

void benchDiskTree(const QString &folder, int files)
{
    std::printf("== index on a generated tree of %d files ==\n", files);
    const QString tree = folder + QStringLiteral("/tree");
    QDir().mkpath(tree);
    QElapsedTimer timer;
    timer.start();
    const QStringList folders = makeTree(tree, files);
    std::printf("tree made: %d files in %lld folders in %.1f s\n", files, qlonglong(folders.size()),
                secondsSince(timer));
    const Plocate plocate(tree, folder + QStringLiteral("/plocate.db"));
    if (!plocate.isAvailable())
        std::printf("plocate: not installed (scripts/install-deps installs it); its figures are left out\n");

    BenchIndex index(folder, tree);
    IndexSettings &roots = index.roots;
    IndexManager &manager = index.manager;

    // Full build, searched all along: searches never wait for a write batch.
    QElapsedTimer buildTimer;
    buildTimer.start();
    benchSearchesDuringWrites(manager,
                              {QStringLiteral("pdf"), QStringLiteral("bao"), QStringLiteral("a"), QStringLiteral("re"),
                               QStringLiteral("summary")},
                              kLimit, [&] { manager.rebuild(roots.rootURLs()); });
    // The call above returns only after the manager has reported idle, so this spans the whole
    // build, slowed by the searches as it may be.
    const double build = secondsSince(buildTimer);
    const IndexManager::Figures f = manager.lastScanFigures();
    const double updatedb = plocate.updatedb();
    std::printf(
        "full build, searched all along: %.2f s (%lld rows; walking %.0f ms, writing %.0f ms on the writer thread)\n",
        build, qlonglong(manager.fileCount()), double(f.walkNs) / 1e6, double(f.writeNs) / 1e6);
    std::printf("  updatedb (plocate), same tree: %.2f s; build / updatedb = %s\n", updatedb,
                qPrintable(ratio(build, updatedb)));

    // One reading serves three uses: the rows for the bare insert, the names for the queries and
    // the files to change. It still matches the disk at the first change, as nothing touches the
    // tree in between.
    const QList<IndexDatabase::Row> rows = readRows(manager.db().filePath());
    {
        // The inner block destroys this database object before its file is removed below.
        IndexDatabase floor(folder + QStringLiteral("/floor.sqlite"));
        timer.start();
        // mid() cuts the last batch short by itself: with batches of 1,000, 2,500 rows go in as
        // 1,000, 1,000 and 500.
        for (qsizetype i = 0; i < rows.size(); i += IndexScanner::kBatchSize)
            floor.upsert(rows.mid(i, IndexScanner::kBatchSize), 1);
        const double bare = secondsSince(timer);
        std::printf(
            "  bare insert of the same %lld rows, same schema: %.2f s; build / bare insert = %s (goal <= 1.3)\n",
            qlonglong(rows.size()), bare, qPrintable(ratio(build, bare)));
    }
    QFile::remove(folder + QStringLiteral("/floor.sqlite"));

    // Searches.
    QStringList folded;
    folded.reserve(rows.size());
    for (const IndexDatabase::Row &row : rows)
        folded << row.folded;
    const QuerySets queries = pickQueries(folded);
    benchSearches(manager, queries, plocate, kLimit);

    // Re-sync after 1 % of the files changed.
    const int changed = changeOnePercent(rows);
    const double resync = syncToEnd(manager, roots);
    const double updatedbAgain = plocate.updatedb();
    std::printf("re-sync after %d files changed (1 %%): %.2f s (%lld rows)\n", changed, resync,
                qlonglong(manager.fileCount()));
    std::printf("  updatedb (plocate) again on the changed tree: %.2f s; re-sync / updatedb = %s (goal <= 0.8)\n",
                updatedbAgain, qPrintable(ratio(resync, updatedbAgain)));
    // Starts the list with the merge after the first re-sync, which keeps it in step with
    // `resyncs`: both end up with kResyncs entries.
    QStringList merges{QString::number(waitForMerge(manager), 'f', 2)};
    const double resyncUnchanged = syncToEnd(manager, roots);
    std::printf("re-sync with nothing changed: %.2f s\n", resyncUnchanged);
    waitForMerge(manager);
    // Each re-sync leaves new segments in the full-text index beside the merged one, merged in
    // short steps once the index is left alone (IndexManager::kMergeDelay after the run).
    constexpr int kResyncs = 10;
    QList<double> resyncs{resync};
    // Starts at 1 because the re-sync above was the first, made with the default round 0. Passing
    // i gives each further round other picks, names and dates.
    for (int i = 1; i < kResyncs; ++i) {
        changeOnePercent(readRows(manager.db().filePath()), i);
        resyncs << syncToEnd(manager, roots);
        merges << QString::number(waitForMerge(manager), 'f', 2);
    }
    QStringList seconds;
    for (const double t : std::as_const(resyncs))
        seconds << QString::number(t, 'f', 2);
    std::printf("%d re-syncs of 1 %% each, seconds: %s\n", kResyncs, qPrintable(seconds.join(QLatin1String(" "))));
    std::printf("  merge of search segments after each, once left alone, seconds from the run's end (with the "
                "%.0f s wait): %s\n",
                double(IndexManager::kMergeDelay.count()), qPrintable(merges.join(QLatin1String(" "))));
    // common3 stays empty, and benchSearches passes over an empty set, so only the rare and short
    // queries are repeated.
    QuerySets afterResyncs;
    afterResyncs.rare = queries.rare;
    afterResyncs.short12 = queries.short12;
    std::printf("after the re-syncs:\n");
    benchSearches(manager, afterResyncs, plocate, kLimit);
}

} // namespace qb::bench
