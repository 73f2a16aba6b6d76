// Converts a generated 25 MB CSV (Vietnamese text, quoted fields with commas, quotes and line
// breaks) to TSV through the data conversion, and Python's csv module over the same file in the
// same run. Each side runs in a process of its own and reports its peak resident memory; the
// parent times both. Prints the figures and their ratios; asserts nothing.

#include "ConvertAction.h"
#include "DataConversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <sys/resource.h>

using namespace qb;

namespace {

// Decimal megabytes, while the report divides by 1024 * 1024. Rows are flushed in chunks of just
// over 1 MiB and only flushed bytes count, so the file ends after 24 chunks: about 25.17 million
// bytes, printed as 24.0 MiB.
constexpr qint64 kInputBytes = 25 * 1000 * 1000;

// Opening both files with newline='' hands the quoted line breaks and the CRLF row ends to the csv
// module untranslated. Rows are streamed one at a time, and the peak is the only thing printed
// because timed() parses the whole output as a number.
const char *const pythonSide = R"(
import csv, resource, sys
with open(sys.argv[1], newline='', encoding='utf-8') as src, open(sys.argv[2], 'w', newline='', encoding='utf-8') as dst:
    writer = csv.writer(dst, delimiter='\t', lineterminator='\n')
    for row in csv.reader(src):
        writer.writerow(row)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
)";

bool writeInput(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    qint64 written = 0;
    for (int row = 0; written < kInputBytes; ++row) {
        // One record of six fields. The third holds a comma, the fifth doubled quotes and a bare
        // LF, so a record spans two physical lines and only the CRLF outside quotes ends it.
        chunk += QByteArray::number(row)
            + ",Nguyễn Thị Lượng,\"Đà Nẵng, Việt Nam\",12345.67,"
              "\"câu có \"\"ngoặc\"\" và\nxuống dòng\",ghi chú ngắn\r\n";
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return true;
}

struct Run {
    double seconds = 0;
    qint64 peakKiB = 0;
};

// Wall time covers process launch and exit as well as the conversion, for both sides alike. The
// wait has no timeout.
Run timed(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    // Output that is not a plain number, or none, gives 0.
    run.peakKiB = QString::fromUtf8(process.readAllStandardOutput()).trimmed().toLongLong();
    return run;
}

// Runs in the process started with --child. The peak is a high-water mark for the whole process
// and never falls, so each conversion needs a fresh process.
int convertChild(const QString &source, const QString &jobFolder)
{
    const auto produced = convertData(source, jobFolder, DataConv::csvToTSV);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return produced ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Comes before the input is generated, so a child converts the parent's file and never starts
    // a benchmark of its own.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child"))
        return convertChild(arguments[2], arguments[3]);

    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input.csv"));
    if (!writeInput(input)) {
        std::fprintf(stderr, "could not write the input\n");
        return 1;
    }
    const double inputMiB = QFileInfo(input).size() / (1024.0 * 1024.0);
    QDir().mkpath(dir.filePath(QStringLiteral("job")));

    // Several runs of each, alternating, so that a time that changes from run to run shows.
    constexpr int kRuns = 5;
    std::vector<Run> ours, python;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(timed(app.applicationFilePath(), {QStringLiteral("--child"), input, dir.filePath("job")}));
        python.push_back(timed(
            QStringLiteral("python3"),
            {QStringLiteral("-c"), QString::fromUtf8(pythonSide), input, dir.filePath(QStringLiteral("python.tsv"))}));
    }
    // Takes the runs by value, so sorting leaves the caller's order alone. It needs at least one
    // run; with five, index 2 is the median.
    const auto report = [](const char *name, std::vector<Run> runs) {
        std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
        // The largest peak of all runs, not the one of the median run.
        qint64 peak = 0;
        for (const Run &run : runs)
            peak = std::max(peak, run.peakKiB);
        std::printf("  %s median %.2f s (fastest %.2f, slowest %.2f), peak %.1f MiB\n", name,
                    runs[runs.size() / 2].seconds, runs.front().seconds, runs.back().seconds, peak / 1024.0);
        return std::pair(runs[runs.size() / 2].seconds, peak);
    };
    std::printf("CSV to TSV, %.1f MiB input, %d runs each\n", inputMiB, kRuns);
    const auto [ourTime, ourPeak] = report("data conversion:", ours);
    const auto [pythonTime, pythonPeak] = report("python csv:     ", python);
    // Peaks are in KiB and the input in MiB: a peak of 49152 KiB is 48 MiB, or 2.00 x an input of
    // 24.0 MiB.
    std::printf("  ratio: time %.2f x python (goal <= 2), memory %.2f x input (goal <= 2; python %.2f x)\n",
                pythonTime > 0 ? ourTime / pythonTime : 0.0, ourPeak / 1024.0 / inputMiB,
                pythonPeak / 1024.0 / inputMiB);
    return 0;
}
