// Index benchmark on a generated tree on disk: full build, searches, re-sync after 1 % of the
// files changed, each figure printed beside plocate's for the same tree and queries. Prints
// figures only; not part of the test suite.
// Usage: bench_index [files]   (default 1000000)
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
        std::fprintf(stderr, "usage: bench_index [files]\n");
        return 1;
    }
    bench::benchDiskTree(*folder, files);
    QDir(*folder).removeRecursively();
    return 0;
}
