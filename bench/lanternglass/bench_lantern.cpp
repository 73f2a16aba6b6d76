// Times the preview's listings against the command-line tools on the same inputs:
// an archive of 8000 entries against `bsdtar -tvf`, a folder tree of 5000 entries against
// `find -ls`. Prints figures and ratios; asserts nothing.
#include "FolderScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qb;

namespace {

constexpr int kRuns = 7;

// The median of several runs, in milliseconds.
double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runTool(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(-1);
    process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// 50 folders of 99 files each: 5000 entries in all.
void makeTree(const QString &root)
{
    for (int folder = 0; folder < 50; ++folder) {
        const QString path = QString("%1/folder%2").arg(root).arg(folder);
        QDir().mkpath(path);
        for (int file = 0; file < 99; ++file) {
            QFile f(QString("%1/file%2.txt").arg(path).arg(file));
            if (f.open(QIODevice::WriteOnly))
                f.write("content");
        }
    }
}

void report(const char *what, double ours, const char *tool, double theirs)
{
    std::printf("%-34s %9.2f ms   %-16s %9.2f ms   ratio %.2f\n", what, ours, tool, theirs,
                theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const QString tree = dir.filePath("tree");
    makeTree(tree);
    const QString many = dir.filePath("many");
    QDir().mkpath(many);
    for (int i = 0; i < 8000; ++i) {
        QFile f(QString("%1/entry%2.txt").arg(many).arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
    }
    const QString tar = dir.filePath("many.tar");
    const QString zip = dir.filePath("many.zip");
    if (!runTool("bsdtar", {"-cf", tar, "-C", many, "."}) || !runTool("zip", {"-q", "-r", zip, "."}, many)) {
        std::fprintf(stderr, "could not make the archives\n");
        return 1;
    }

    std::printf("median of %d runs\n", kRuns);
    for (const QString &archive : {tar, zip}) {
        int rows = 0;
        const double ours = medianMs([&] {
            rows = FolderScanner::listArchive(QUrl::fromLocalFile(archive), FolderScanner::kArchiveEntryLimit + 1)
                       .items.size();
        });
        const double theirs = medianMs([&] { runTool("bsdtar", {"-tvf", archive}); });
        const QByteArray label
            = QString("listArchive %1 (%2 rows)").arg(QFileInfo(archive).suffix()).arg(rows).toUtf8();
        report(label.constData(), ours, "bsdtar -tvf", theirs);
    }

    int rows = 0;
    const double ours = medianMs([&] {
        rows = FolderScanner::scanFolder(QUrl::fromLocalFile(tree), FolderScanner::kFolderItemLimit,
                                         FolderScanner::kFolderMaxDepth)
                   .items.size();
    });
    const double theirs = medianMs([&] { runTool("find", {tree, "-ls"}); });
    const QByteArray label = QString("scanFolder (%1 rows)").arg(rows).toUtf8();
    report(label.constData(), ours, "find -ls", theirs);
    return 0;
}
