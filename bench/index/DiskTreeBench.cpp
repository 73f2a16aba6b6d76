#include "DiskTreeBench.h"

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "IndexDatabase.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "SyntheticTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qb::bench {
namespace {

// About 50 files per folder, folders eight wide and up to five deep.
int makeTree(const QString &root, int files)
{
    NameMaker names(11);
    QStringList folders{root};
    int made = 0;
    int entries = 0;
    while (made < files) {
        const QString parent = folders[names.pick(int(folders.size()))];
        if (names.pick(50) == 0 && parent.count(QLatin1Char('/')) - root.count(QLatin1Char('/')) < 5) {
            const QString folder = parent + QLatin1Char('/') + names.folderName() + QString::number(entries, 36);
            if (QDir().mkdir(folder)) {
                folders << folder;
                ++entries;
            }
            continue;
        }
        const QString file = parent + QLatin1Char('/') + names.fileName() + QString::number(made, 36);
        const int fd = ::open(QFile::encodeName(file).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ++made;
            ++entries;
        }
    }
    return entries;
}

QList<IndexDatabase::Row> readRows(const QString &dbFile)
{
    QList<IndexDatabase::Row> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT path, name, folded, parent, ext, is_dir, mtime FROM files", -1, &stmt, nullptr);
    auto text = [&stmt](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))); };
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        rows.append({text(0), text(1), text(2), text(3), text(4), sqlite3_column_int(stmt, 5) == 1,
                     sqlite3_column_double(stmt, 6)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

double timeCommand(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

void benchDiskTree(const QString &folder, int files)
{
    std::printf("\n== disk tree: %d files ==\n", files);
    const QString tree = folder + QStringLiteral("/tree");
    QDir().mkpath(tree);
    QElapsedTimer timer;
    timer.start();
    const int entries = makeTree(tree, files);
    std::printf("tree made: %d entries in %.1f s\n", entries, double(timer.nsecsElapsed()) / 1e9);

    // The index lives in the benchmark's folder, not in the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    DefaultsStore store(folder + QStringLiteral("/defaults.plist"));
    IndexSettings roots(store);
    roots.add(tree);
    AppSettings settings(store);
    double syncSeconds = 0;
    QString dbFile;
    {
        IndexManager manager(roots, settings, store);
        QEventLoop loop;
        timer.start();
        manager.sync(roots.rootURLs());
        manager.whenIdle([&loop] { loop.quit(); });
        loop.exec();
        syncSeconds = double(timer.nsecsElapsed()) / 1e9;
        const IndexManager::Figures f = manager.lastScanFigures();
        std::printf("sync from scratch: %.2f s, %.0f files/s (%lld rows)\n", syncSeconds, f.processed / syncSeconds,
                    qlonglong(f.processed));
        std::printf("  walking %.0f ms, writing %.0f ms (on the writer thread), "
                    "scan waiting for writes %.0f ms\n",
                    ms(f.walkNs), ms(f.writeNs), ms(f.writeWaitNs));
        dbFile = manager.db().filePath();
    }

    const QList<IndexDatabase::Row> rows = readRows(dbFile);
    IndexDatabase floorDb(folder + QStringLiteral("/floor.sqlite"));
    timer.start();
    for (qsizetype i = 0; i < rows.size(); i += 2000)
        floorDb.upsert(rows.mid(i, 2000), 1);
    const double upsertSeconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("upsert alone of the same %lld rows: %.2f s; sync / upsert = %.2f\n", qlonglong(rows.size()),
                upsertSeconds, syncSeconds / upsertSeconds);

    QByteArray count;
    const double findSeconds = timeCommand(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("find \"$1\" | wc -l"), QStringLiteral("sh"), tree}, &count);
    std::printf("find <tree> | wc -l: %.2f s (%s lines); sync / find = %.1f\n", findSeconds, count.constData(),
                syncSeconds / findSeconds);

    const QString updatedb = QStandardPaths::findExecutable(QStringLiteral("updatedb"));
    if (updatedb.isEmpty()) {
        std::printf("updatedb (plocate): not installed\n");
        return;
    }
    const double updatedbSeconds = timeCommand(updatedb,
        {QStringLiteral("-l"), QStringLiteral("0"), QStringLiteral("-U"), tree, QStringLiteral("-o"),
         folder + QStringLiteral("/plocate.db")});
    if (updatedbSeconds < 0)
        std::printf("updatedb (plocate): failed\n");
    else
        std::printf("updatedb (plocate): %.2f s; sync / updatedb = %.1f\n", updatedbSeconds,
                    syncSeconds / updatedbSeconds);
}

} // namespace qb::bench
