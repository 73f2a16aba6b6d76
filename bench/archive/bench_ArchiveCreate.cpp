// Times archive creation through the engine against the raw tool on the same folder, in the
// same run: tar and tar.gz against bsdtar, zip against the zip maker the engine picks (7-Zip,
// else Info-ZIP), 7z against 7-Zip at the same level. The folder is mixed: 10,000 small text
// files, some medium files and large files, half of them incompressible. The raw tool and the
// engine take turns, so a change in the machine's load weighs on both alike. Prints figures and
// ratios (goal: at most 1.0); asserts nothing. The engine syncs the archive it made once; the
// raw tool does not, so a second ratio compares with the raw tool followed by that same sync.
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

// Times one run of `work`, starting with nothing left to write back from the run before (the
// engine syncs its archive on a worker thread after it returned).
double secondsOf(const std::function<void()> &work)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> times)
{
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
        cases.append({ArchiveFormat::sevenZip,
                      "7-Zip 7z",
                      engines.sevenZip,
                      {"a", "-t7z", "-mx=5", "-y", "-bso0", "-bsp0", "-snl", rawArchive + ".7z", "Dữ liệu"}});
    } else {
        cases.append({ArchiveFormat::zip,
                      "zip -r",
                      "/usr/bin/zip",
                      {"-r", "-X", "-q", "-y", "-5", rawArchive + ".zip", "Dữ liệu"}});
    }
    const QStringList rawOutputs{rawArchive, rawArchive + ".zip", rawArchive + ".7z"};

    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',') : QStringList();
    std::printf("%lld MiB mixed folder, median of %d runs\n", totalMiB, kRuns);
    for (const Case &c : cases) {
        if (!only.isEmpty() && !only.contains(rawValue(c.format)))
            continue;
        AC::Options options;
        options.format = c.format;
        bool ok = true;
        std::vector<double> engine, raws, syncs;
        for (int run = 0; run < kRuns; ++run) {
            raws.push_back(secondsOf([&] { ok = runRaw(c.program, c.arguments, dir.filePath("src")) && ok; }));
            // The sync the engine does, done on the raw tool's archive right after it.
            QElapsedTimer synced;
            synced.start();
            for (const QString &made : rawOutputs) {
                const int fd = ::open(QFile::encodeName(made).constData(), O_RDONLY);
                if (fd >= 0) {
                    ::fsync(fd);
                    ::close(fd);
                }
            }
            syncs.push_back(double(synced.nsecsElapsed()) / 1e9);
            for (const QString &made : rawOutputs)
                QFile::remove(made);
            engine.push_back(secondsOf([&] {
                const auto made = AC::create({source}, "bench", out, options, engines);
                ok = ok && made.ok();
                if (made.ok())
                    for (const QString &file : *made)
                        QFile::remove(file);
            }));
        }
        const double ours = median(engine);
        const double raw = median(raws);
        const double sync = median(syncs);
        const double theirs = raw + sync;
        std::printf("%-8s %-10s %8.2f s (+ sync %.2f s)   engine %8.2f s   ratio %.2f, with sync %.2f%s\n",
                    qPrintable(rawValue(c.format)), c.tool, raw, sync, ours, raw > 0 ? ours / raw : 0.0,
                    theirs > 0 ? ours / theirs : 0.0, ok ? "" : "   (a run failed)");
    }
    return 0;
}
