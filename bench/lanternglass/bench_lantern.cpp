// Times the preview's listings against the command-line tools on the same inputs:
// an archive of 8000 entries against `bsdtar -tvf`, a folder tree of 5000 entries against
// `find -ls`; the window's way (the listing helper, then the whole tree on screen) against
// `bsdtar -tvf`; and filtering 8000 rows per keystroke. Prints figures and ratios; asserts nothing.
#include "ArchiveListingHelper.h"
#include "FolderScanner.h"
#include "PreviewLoader.h"
#include "PreviewRowFilter.h"
#include "PreviewTreeModel.h"
#include "PreviewView.h"
#include "PreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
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

// The median of several runs of work that times its own part, in milliseconds.
double medianOfTimedMs(const std::function<double()> &timedWork)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run)
        times.push_back(timedWork());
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

// The window's part of showing a listing: the view made, laid out and painted once.
void showTree(const PreviewResult &result)
{
    PreviewView view(result);
    view.resize(PreviewWindow::kSize);
    view.show();
    view.list()->doItemsLayout();
    view.grab();
}

// 8000 rows named the way Vietnamese users name files, none of them plain ASCII.
PreviewResult accentedListing()
{
    PreviewResult result;
    result.isArchive = true;
    const QStringList words = {"Tài liệu", "Hợp đồng", "Báo cáo", "Ảnh chụp", "Đề án", "Kế hoạch"};
    for (int i = 0; i < 8000; ++i) {
        PreviewItem item;
        item.name = QString("%1 số %2.docx").arg(words[i % words.size()]).arg(i);
        item.relativePath = item.name;
        result.items.append(item);
    }
    return result;
}

// The first keystroke in a freshly shown tree, which also folds every name for the filter.
double firstKeystrokeMs(const PreviewResult &result)
{
    return medianOfTimedMs([&] {
        PreviewView view(result);
        view.resize(PreviewWindow::kSize);
        view.show();
        view.list()->doItemsLayout();
        QElapsedTimer timer;
        timer.start();
        view.setFilter(QStringLiteral("e"));
        view.list()->doItemsLayout();
        return double(timer.nsecsElapsed()) / 1e6;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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

    // The window's way: the listing helper, then the whole tree laid out in the window.
    const QString helper = QStringLiteral(LANTERNGLASS_LIST_PROGRAM);
    for (const QString &archive : {tar, zip}) {
        const double helped = medianMs([&] {
            FolderScanner::listArchiveInHelper(QUrl::fromLocalFile(archive), FolderScanner::kArchiveEntryLimit,
                                               {helper});
        });
        const double shown = medianMs([&] {
            PreviewWindow window([&](const QUrl &url) { return buildPreviewResult(url, helper); });
            QSignalSpy installed(&window, &PreviewWindow::previewInstalled);
            window.preparePreview(QUrl::fromLocalFile(archive));
            window.show();
            installed.wait(60000);
            window.view()->list()->doItemsLayout();
            window.grab();
        });
        const double theirs = medianMs([&] { runTool("bsdtar", {"-tvf", archive}); });
        const QString suffix = QFileInfo(archive).suffix();
        const QByteArray helperLabel = QString("helper listing %1").arg(suffix).toUtf8();
        report(helperLabel.constData(), helped, "bsdtar -tvf", theirs);
        const QByteArray shownLabel = QString("start to full tree %1").arg(suffix).toUtf8();
        report(shownLabel.constData(), shown, "bsdtar -tvf", theirs);
    }

    // The window side alone: from the listing in hand to the whole tree painted.
    {
        const PreviewResult result
            = FolderScanner::listArchive(QUrl::fromLocalFile(tar), FolderScanner::kArchiveEntryLimit);
        const double shown = medianMs([&] { showTree(result); });
        std::printf("%-34s %9.2f ms\n", "listing to painted tree tar", shown);
    }

    // Filtering 8000 rows, one keystroke at a time, with the list laid out again.
    {
        PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(tar), FolderScanner::kArchiveEntryLimit);
        PreviewView view(result);
        view.resize(PreviewWindow::kSize);
        view.show();
        std::vector<double> times;
        const QString typed = QStringLiteral("entry12");
        for (int run = 0; run < kRuns; ++run) {
            for (qsizetype length = 1; length <= typed.size(); ++length) {
                QElapsedTimer timer;
                timer.start();
                view.setFilter(typed.left(length));
                view.list()->doItemsLayout();
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            view.setFilter(QString());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-34s %9.2f ms median, %9.2f ms worst (goal 16 ms)\n", "filter 8000 rows per keystroke",
                    times[times.size() / 2], times.back());
        std::printf("%-34s %9.2f ms median (goal 16 ms)\n", "first keystroke, ASCII names", firstKeystrokeMs(result));
        std::printf("%-34s %9.2f ms median (goal 16 ms)\n", "first keystroke, accented names",
                    firstKeystrokeMs(accentedListing()));
    }

    // A filter that hides every other row and is cleared again: thousands of separate ranges.
    {
        PreviewView view(accentedListing());
        view.resize(PreviewWindow::kSize);
        view.show();
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            for (const QString &typed : {QStringLiteral("e"), QString()}) {
                QElapsedTimer timer;
                timer.start();
                view.setFilter(typed);
                view.list()->doItemsLayout();
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("%-34s %9.2f ms median, %9.2f ms worst (goal 16 ms)\n", "filter scattered rows, and clear",
                    times[times.size() / 2], times.back());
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
