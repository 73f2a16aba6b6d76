// Times extraction through the engine against the raw tool on the same archive, in the same
// run: tar.gz, tar.xz and tar.zst against `bsdtar -xf`, zip against `7zz x` (when 7-Zip is
// there), of a mixed folder (10,000 small text files, some medium files and large files, half
// of them incompressible). Each run unpacks into a fresh folder, removed untimed afterwards;
// the raw tool and the engine take turns, each going first in every other pair. Prints figures
// and ratios (goal: at most 1.0); asserts nothing.
// Usage: bench_archive_extract [total MiB, default 256] [formats, comma-separated raw values; default all]
#include "ArchiveCompressor.h"
#include "Engines.h"
#include "MixedFolder.h"
#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace qb;
using qb::bench::makeMixedFolder;
namespace AC = qb::ArchiveCompressor;

namespace {

constexpr int kRuns = 9;

bool runRaw(const QStringList &arguments, const QString &program = QStringLiteral("/usr/bin/bsdtar"))
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.output = ProcessOutput::discard;
    return runProcess(request).succeeded();
}

// Times `work` once: `prepare` and `clean` run around it, untimed.
double secondsOf(const std::function<void()> &prepare, const std::function<void()> &work,
                 const std::function<void()> &clean)
{
    prepare();
    ::sync();
    QElapsedTimer timer;
    timer.start();
    work();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    clean();
    return seconds;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',') : QStringList();
    QTemporaryDir dir(QDir::currentPath() + "/bench-extract-XXXXXX"); // a real disk, not a memory file system
    if (!dir.isValid() || !makeMixedFolder(dir.filePath("src/Dữ liệu"), totalMiB, 64)) {
        std::fprintf(stderr, "could not make the folder\n");
        return 1;
    }
    const EngineSet engines = Engines::find(EngineLocations::standard(QDir::homePath()));
    struct Case {
        const char *extension;
        QStringList options; // bsdtar's options for making it
        bool bySevenZip = false; // unpacked by `7zz x` in the raw run
    };
    QList<Case> cases{
        {"tar.gz", {"-z", "--options", "gzip:compression-level=5"}},
        {"tar.xz", {"-J", "--options", "xz:compression-level=5"}},
        {"tar.zst", {"--zstd"}},
    };
    if (!engines.sevenZip.isEmpty())
        cases.append({"zip", {"--format", "zip"}, true});
    std::printf("%lld MiB mixed folder, median of %d runs, 7-Zip %s\n", totalMiB, kRuns,
                engines.sevenZip.isEmpty() ? "absent" : "present");
    const QString dest = dir.filePath("dest");
    const auto fresh = [&] { QDir().mkpath(dest); };
    const auto clean = [&] { QDir(dest).removeRecursively(); };
    for (const Case &c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.extension)))
            continue;
        const QString archive = dir.filePath(QStringLiteral("bench.") + QString::fromLatin1(c.extension));
        if (!runRaw(QStringList{"-c"} + c.options + QStringList{"-f", archive, "-C", dir.filePath("src"), "Dữ liệu"})) {
            std::printf("%-8s could not be made\n", c.extension);
            continue;
        }
        // The two alternate and take turns at going first, so a change in the machine's load,
        // and what the run before leaves to the disk, weigh on both alike.
        bool ok = true;
        std::vector<double> raws, engine;
        const auto runRawOnce = [&] {
            raws.push_back(secondsOf(
                fresh,
                [&] {
                    if (c.bySevenZip)
                        ok = runRaw({"x", "-y", "-bso0", "-bsp0", "-o" + dest, archive}, engines.sevenZip) && ok;
                    else
                        ok = runRaw({"-xf", archive, "-C", dest}) && ok;
                },
                clean));
        };
        const auto runEngineOnce = [&] {
            engine.push_back(secondsOf(
                fresh, [&] { ok = AC::extract(archive, dest, std::nullopt, engines).ok() && ok; }, clean));
        };
        for (int run = 0; run < kRuns; ++run) {
            if (run % 2) {
                runEngineOnce();
                runRawOnce();
            } else {
                runRawOnce();
                runEngineOnce();
            }
        }
        const double raw = median(raws);
        const double ours = median(engine);
        std::printf("%-8s %-10s %7.2f s   engine %7.2f s   ratio %.2f (goal <= 1.0)%s\n", c.extension,
                    c.bySevenZip ? "7zz x" : "bsdtar -xf", raw, ours, raw > 0 ? ours / raw : 0.0,
                    ok ? "" : "   (a run failed)");
        QFile::remove(archive);
    }
    return 0;
}
