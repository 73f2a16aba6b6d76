// Times archive creation through the engine against the raw tool on the same folder, in the
// same run: tar and tar.gz against bsdtar, zip against the zip maker the engine picks (7-Zip,
// else Info-ZIP). The folder is mixed: 10,000 small text files, some medium files and large
// files, half of them incompressible. Prints figures and ratios (goal: at most 1.1); asserts
// nothing. The engine syncs the archive it made once; the raw tool does not, so a second ratio
// compares with the raw tool followed by that same sync.
// Usage: bench_archive_create [total MiB, default 1024] [formats, comma-separated raw values; default all]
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
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace qb;
using qb::bench::makeMixedFolder;
namespace AC = qb::ArchiveCompressor;

namespace {

constexpr int kRuns = 3;

double medianSeconds(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts with nothing left to write back from the one before (the engine
        // syncs its archive on a worker thread after it returned).
        ::sync();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runRaw(const QString &program, const QStringList &arguments, const QString &folder)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingDirectory = folder;
    request.output = ProcessOutput::discard;
    return runProcess(request).succeeded();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 totalMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir dir(QDir::currentPath() + "/bench-archive-XXXXXX"); // a real disk, not a memory file system
    if (!dir.isValid() || !makeMixedFolder(dir.filePath("src/Dữ liệu"), totalMiB, 128)) {
        std::fprintf(stderr, "could not make the folder\n");
        return 1;
    }
    const EngineSet engines = Engines::find(EngineLocations::standard(QDir::homePath()));
    const QString source = dir.filePath("src/Dữ liệu");
    const QString out = dir.filePath("out");
    QDir().mkpath(out);

    struct Case {
        ArchiveFormat format;
        const char *tool;
        QString program;
        QStringList arguments;
    };
    const QString rawArchive = dir.filePath("raw");
    QList<Case> cases{
        {ArchiveFormat::tar, "bsdtar -c", "/usr/bin/bsdtar", {"-cf", rawArchive, "Dữ liệu"}},
        {ArchiveFormat::tarGz,
         "bsdtar -cz",
         "/usr/bin/bsdtar",
         {"-czf", rawArchive, "--options", "gzip:compression-level=5", "Dữ liệu"}},
    };
    if (!engines.sevenZip.isEmpty()) {
        cases.append(
            {ArchiveFormat::zip,
             "7-Zip zip",
             engines.sevenZip,
             {"a", "-tzip", "-mx=5", "-y", "-bso0", "-bsp0", "-snl", "-mcu=on", rawArchive + ".zip", "Dữ liệu"}});
    } else {
        cases.append({ArchiveFormat::zip,
                      "zip -r",
                      "/usr/bin/zip",
                      {"-r", "-X", "-q", "-y", "-5", rawArchive + ".zip", "Dữ liệu"}});
    }

    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',') : QStringList();
    std::printf("%lld MiB mixed folder, median of %d runs\n", totalMiB, kRuns);
    for (const Case &c : cases) {
        if (!only.isEmpty() && !only.contains(rawValue(c.format)))
            continue;
        AC::Options options;
        options.format = c.format;
        bool ok = true;
        const double ours = medianSeconds([&] {
            const auto made = AC::create({source}, "bench", out, options, engines);
            ok = ok && made.ok();
            if (made.ok())
                for (const QString &file : *made)
                    QFile::remove(file);
        });
        double syncs = 0;
        const double theirs = medianSeconds([&] {
            ok = ok && runRaw(c.program, c.arguments, dir.filePath("src"));
            QElapsedTimer timer;
            timer.start();
            for (const QString &made : {rawArchive, rawArchive + ".zip"}) {
                const int fd = ::open(QFile::encodeName(made).constData(), O_RDONLY);
                if (fd >= 0) {
                    ::fsync(fd);
                    ::close(fd);
                }
            }
            syncs += double(timer.nsecsElapsed()) / 1e9 / kRuns;
            QFile::remove(rawArchive);
            QFile::remove(rawArchive + ".zip");
        });
        // The timed raw runs include their sync; take it out again for the first ratio.
        const double raw = theirs - syncs;
        std::printf("%-8s engine %8.2f s   %-10s %8.2f s (+ sync %.2f s)   ratio %.2f, with sync %.2f%s\n",
                    qPrintable(rawValue(c.format)), ours, c.tool, raw, syncs, raw > 0 ? ours / raw : 0.0,
                    theirs > 0 ? ours / theirs : 0.0, ok ? "" : "   (a run failed)");
    }
    return 0;
}
