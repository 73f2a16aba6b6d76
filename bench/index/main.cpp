// Index benchmark on a generated tree on disk: full build, searches, re-sync after 1 % of the
// files changed, each figure printed beside plocate's for the same tree and queries. Prints
// figures only; not part of the test suite.
// Usage: bench_index [files] [resync [rounds]]   (default 1000000 files; "resync": only the re-sync
// after 1 % changed, in turns with updatedb, 5 rounds by default)
#include "DiskTreeBench.h"
#include "PrivateTemp.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using namespace qb;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const auto folder = makePrivateJobFolder(QStringLiteral("bench-index-"));
    if (!folder || files <= 0) {
        std::fprintf(stderr, "usage: bench_index [files] [resync [rounds]]\n");
        return 1;
    }
    if (argc > 2 && qstrcmp(argv[2], "resync") == 0)
        bench::benchResyncTurns(*folder, files, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5);
    else
        bench::benchDiskTree(*folder, files);
    QDir(*folder).removeRecursively();
    return 0;
}
