// Folder listing of 20,000 entries, flat and nested, against `find DIR -printf '%y %p\n' | sort`
// on the same tree in the same run (goal: at most 1.5× its time). Prints figures only; not part of
// the test suite.
// Usage: bench_lister [runs]   (default 15; the median of the runs is compared)
#include "FileLister.h"
#include "PrivateTemp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace qb;

namespace {

constexpr int kEntries = 20000;

// Creates an empty file, or opens one already there; false makes the tree builders give up at
// once.
bool makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Names like a user's folder: mixed case, digits, a few Vietnamese letters.
QByteArray entryName(int i)
{
    static const char *stems[] = {"Report", "photo", "Báo cáo", "invoice", "draft", "Ảnh", "notes", "scan"};
    static const char *extensions[] = {".pdf", ".jpg", ".docx", ".txt", ".png"};
    // The number keeps names distinct while stem and extension cycle separately: 13 takes stem 5
    // and extension 3, "Ảnh 13.txt".
    return QByteArray(stems[i % 8]) + ' ' + QByteArray::number(i) + extensions[i % 5];
}

// kEntries files in one folder.
bool makeFlat(const QString &root)
{
    QDir().mkpath(root);
    const QByteArray base = QFile::encodeName(root) + '/';
    for (int i = 0; i < kEntries; ++i) {
        if (!makeFile(base + entryName(i)))
            return false;
    }
    return true;
}

// kEntries entries over three levels: 20 folders, each with 10 folders of 99 files.
bool makeNested(const QString &root)
{
    // Runs on across folders, so no name repeats: 20 × 10 × 99 = 19,800 files, which with 20 + 200
    // folders makes 20,020 entries.
    int made = 0;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString folder = QStringLiteral("%1/Folder %2/Sub %3").arg(root).arg(a).arg(b);
            QDir().mkpath(folder);
            const QByteArray base = QFile::encodeName(folder) + '/';
            for (int i = 0; i < 99 && made < kEntries; ++i, ++made) {
                if (!makeFile(base + entryName(made)))
                    return false;
            }
        }
    }
    return true;
}

// Sorts its own copy and takes the upper middle of an even count: index 7 of 15, index 2 of 4. The
// list must not be empty, which main ensures by turning down run counts below 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeLister(const QString &root, qsizetype *rows)
{
    QElapsedTimer timer;
    timer.start();
    const FileLister::Result result = FileLister::list(root, true, FileLister::kLimit, [] { return false; }, {});
    // Read before the rows are counted and the result is freed, so neither is timed.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *rows = result.items.size();
    return seconds;
}

double timeFind(const QString &root, qsizetype *lines)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    // The root goes in as $1 and "sh" as $0, so the shell does not parse the path, and spaces or
    // quotes in it stay as they are.
    process.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("find \"$1\" -printf '%y %p\\n' | sort"), QStringLiteral("sh"), root});
    process.waitForFinished(-1);
    // find prints the starting folder too, so the flat tree gives 20,001 lines.
    const QByteArray out = process.readAllStandardOutput();
    // Covers starting the shell, the sort and collecting the output.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *lines = out.count('\n');
    return seconds;
}

void compare(const char *label, const QString &root, int runs)
{
    std::vector<double> ours, theirs;
    qsizetype rows = 0, lines = 0;
    // The two take turns, so a warming cache or a change in load falls on both. The counts printed
    // are those of the last run.
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timeLister(root, &rows));
        theirs.push_back(timeFind(root, &lines));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("%s: %lld rows in %.1f ms; find | sort: %lld lines in %.1f ms; ratio %.2f (goal <= 1.5)\n", label,
                qlonglong(rows), a * 1000, qlonglong(lines), b * 1000, a / b);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each result as soon as it is ready, even through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Text that is no number becomes 0 and ends in the usage message.
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    const auto folder = makePrivateJobFolder(QStringLiteral("bench-lister-"));
    if (!folder || runs <= 0) {
        std::fprintf(stderr, "usage: bench_lister [runs]\n");
        return 1;
    }
    const QString flat = *folder + QStringLiteral("/flat"), nested = *folder + QStringLiteral("/nested");
    if (!makeFlat(flat) || !makeNested(nested)) {
        std::fprintf(stderr, "could not make the trees under %s\n", qPrintable(*folder));
        return 1;
    }
    compare("flat", flat, runs);
    compare("nested", nested, runs);
    QDir(*folder).removeRecursively();
    return 0;
}
