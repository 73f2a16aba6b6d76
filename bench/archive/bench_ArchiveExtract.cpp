// Times extraction of compressed tars through the engine against `bsdtar -xf` on the same
// archive, in the same run: tar.gz, tar.xz and tar.zst of a mixed folder (10,000 small text
// files, some medium files and large files, half of them incompressible). Each run unpacks into
// a fresh folder, removed untimed afterwards. Prints figures and ratios (goal: at most 1.1);
// asserts nothing.
// Usage: bench_archive_extract [total MiB, default 256] [formats, comma-separated raw values; default all]
#include "ArchiveCompressor.h"
#include "Engines.h"
#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

namespace {

constexpr int kRuns = 5;

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray textBlock(qsizetype size, quint32 seed)
{
    static const QByteArray words[] = {"báo cáo ", "dữ liệu ", "tháng ", "doanh thu ", "kế hoạch ", "42 ", "\n"};
    QRandomGenerator generator(seed);
    QByteArray text;
    text.reserve(size);
    while (text.size() < size)
        text += words[generator.bounded(7)];
    text.truncate(size);
    return text;
}

QByteArray randomBlock(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

bool makeFolder(const QString &root, qint64 totalMiB)
{
    qint64 written = 0;
    for (int i = 0; i < 10000; ++i) {
        const QString folder = QStringLiteral("%1/small/d%2").arg(root).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QByteArray data = textBlock(1024 + (i % 3) * 1024, quint32(i));
        if (!writeFile(QStringLiteral("%1/tệp %2.txt").arg(folder).arg(i), data))
            return false;
        written += data.size();
    }
    QDir().mkpath(root + "/medium");
    for (int i = 0; i < 40; ++i) {
        const QByteArray data = i % 2 ? randomBlock(2 << 20, quint32(i)) : textBlock(2 << 20, quint32(i));
        if (!writeFile(QStringLiteral("%1/medium/m%2.bin").arg(root).arg(i), data))
            return false;
        written += data.size();
    }
    QDir().mkpath(root + "/large");
    for (int i = 0; written < totalMiB << 20; ++i) {
        const qsizetype size = qsizetype(qMin<qint64>(64 << 20, (totalMiB << 20) - written));
        const QByteArray data = i % 2 ? randomBlock(size, quint32(100 + i)) : textBlock(size, quint32(100 + i));
        if (!writeFile(QStringLiteral("%1/large/l%2.bin").arg(root).arg(i), data))
            return false;
        written += data.size();
    }
    return true;
}

bool runRaw(const QStringList &arguments)
{
    ProcessRequest request;
    request.program = QStringLiteral("/usr/bin/bsdtar");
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
    if (!dir.isValid() || !makeFolder(dir.filePath("src/Dữ liệu"), totalMiB)) {
        std::fprintf(stderr, "could not make the folder\n");
        return 1;
    }
    const EngineSet engines = Engines::find(EngineLocations::standard(QDir::homePath()));
    struct Case {
        const char *extension;
        QStringList options; // bsdtar's compression options
    };
    const QList<Case> cases{
        {"tar.gz", {"-z", "--options", "gzip:compression-level=5"}},
        {"tar.xz", {"-J", "--options", "xz:compression-level=5"}},
        {"tar.zst", {"--zstd"}},
    };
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
        // The two alternate, so a change in the machine's load weighs on both alike.
        bool ok = true;
        std::vector<double> raws, engine;
        for (int run = 0; run < kRuns; ++run) {
            raws.push_back(secondsOf(
                fresh,
                [&] {
                    ok = runRaw({"-xf", archive, "-C", dest}) && ok;
                },
                clean));
            engine.push_back(secondsOf(
                fresh, [&] { ok = AC::extract(archive, dest, std::nullopt, engines).ok() && ok; }, clean));
        }
        const double raw = median(raws);
        const double ours = median(engine);
        std::printf("%-8s engine %7.2f s   bsdtar -xf %7.2f s   ratio %.2f (goal <= 1.1)%s\n", c.extension, ours, raw,
                    raw > 0 ? ours / raw : 0.0, ok ? "" : "   (a run failed)");
        QFile::remove(archive);
    }
    return 0;
}
