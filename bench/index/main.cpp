// Index benchmark: writing and searching the file-name index at scale, then indexing a real
// tree on disk with a sync. Prints figures only.
// Usage: bench_index [rows] [files]   (defaults 1000000 and 200000)
#include "DiskTreeBench.h"
#include "IndexDatabase.h"
#include "PrivateTemp.h"
#include "SearchKey.h"
#include "SyntheticTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

using namespace qb;

namespace {

void benchUpsertAndSearch(const QString &folder, int rowCount)
{
    std::printf("== database: %d synthetic rows ==\n", rowCount);
    const QList<IndexDatabase::Row> rows = bench::syntheticRows(rowCount);
    IndexDatabase db(folder + QStringLiteral("/index.sqlite"));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < rows.size(); i += 2000)
        db.upsert(rows.mid(i, 2000), 1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("upsert (batches of 2000): %.2f s, %.0f rows/s\n", seconds, rows.size() / seconds);

    bench::NameMaker picker(7);
    for (int length : {1, 2, 3, 6}) {
        QList<double> millis;
        qsizetype hits = 0;
        for (int q = 0; q < 200; ++q) {
            const QString folded = rows[picker.pick(int(rows.size()))].folded;
            const int from = picker.pick(int(std::max<qsizetype>(1, folded.size() - length)));
            const QString query = folded.mid(from, length);
            QElapsedTimer one;
            one.start();
            hits += db.search(query, 500).size();
            millis << double(one.nsecsElapsed()) / 1e6;
        }
        const bench::Latency l = bench::summarize(millis);
        std::printf("search %d-char (limit 500): median %.2f ms, p95 %.2f ms, %.0f hits avg\n", length,
                    l.median, l.p95, double(hits) / 200);
    }
    db.releaseMemory();
    const qint64 size = db.sizeOnDisk();
    std::printf("database size: %.1f MiB, %.0f bytes per row\n", size / 1048576.0, double(size) / rows.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rowCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int fileCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200000;
    const auto folder = makePrivateJobFolder(QStringLiteral("bench-index-"));
    if (!folder || rowCount <= 0 || fileCount <= 0) {
        std::fprintf(stderr, "usage: bench_index [rows] [files]\n");
        return 1;
    }
    benchUpsertAndSearch(*folder, rowCount);
    bench::benchDiskTree(*folder, fileCount);
    QDir(*folder).removeRecursively();
    return 0;
}
