// Dialog navigation against real programs in the headless session: with an Open dialog in front
// (zenity's GTK chooser, then a Qt program's own dialog) and two Thunar windows beside it, a
// click on a Thunar window moves the dialog to that window's folder. Measures, per click, from
// the click to the dialog showing the folder (read from its tree by a watcher of its own), and
// from there to the end of the navigation (the cover going). Prints median and worst beside the
// goals and the figures measured before. Not part of the test suite.
// Usage: bench_dialog_move [clicks per dialog]   (default 9)
#include "AppSettings.h"
#include "AtspiElements.h"
#include "BrisknavState.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "DialogMoveProbes.h"
#include "FileDialogs.h"
#include "FileManagerBridge.h"
#include "FinderBridge.h"
#include "FinderListing.h"
#include "PlatformDesktop.h"
#include "SessionPermissions.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "WindowList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace qb;
using namespace std::chrono_literals;

namespace {

constexpr int kBigFolderFiles = 2000;

struct Bench {
    test::DesktopSession session;
    std::unique_ptr<PlatformDesktop> desktop;
    std::unique_ptr<AtspiElements> elements;
    std::unique_ptr<ThunarFileManager> thunar;
    std::unique_ptr<SessionPermissions> permissions;

    QString home(const QString &relative) const { return QDir(session.home()).filePath(relative); }
    bool xdotool(const QStringList &arguments) const
    {
        return session.run(QStringLiteral("xdotool"), arguments).succeeded();
    }

    std::optional<DesktopWindow> thunarWindowTitled(const QString &name)
    {
        for (const DesktopWindow &window : windowList().freshWindows())
            if (FinderBridge::isFileManager(window.program) && window.title.startsWith(name + QLatin1Char(' ')))
                return window;
        return std::nullopt;
    }
};

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

void report(const char *kind, const QList<double> &shown, const QList<double> &coverAfter, int failed,
            const char *before)
{
    std::printf("\n%s: %lld moves, %d failed\n", kind, qsizetype(shown.size()), failed);
    std::printf("  click to folder shown: median %.2f s (goal <= 0.6 s), worst %.2f s (goal <= 1.5 s); before: %s\n",
                percentile(shown, 0.5), percentile(shown, 1.0), before);
    std::printf("  cover gone after it:   median %.3f s, worst %.3f s (goal <= 0.1 s)\n", percentile(coverAfter, 0.5),
                percentile(coverAfter, 1.0));
    std::fflush(stdout);
}

// Clicks alternately on the Thunar windows showing `folders` and times each move.
void run(Bench &bench, const char *kind, qint64 pid, int clicks, const char *before,
         const QStringList &folders = {QStringLiteral("C"), QStringLiteral("D")})
{
    DefaultsStore store(bench.home(QStringLiteral("config/%1.plist").arg(pid)));
    AppSettings settings(store);
    BrisknavState state(settings);
    state.startPolling();
    if (!test::tracksDialogOf(state, pid, 60s)) {
        std::printf("\n%s: the dialog was never tracked\n%s\n", kind, qPrintable(bench.session.log(pid)));
        return;
    }
    // The dialog to the left, the two windows to the right, none covering another.
    const QString dialogWindow = QString::number(state.activeDialog()->window);
    bench.xdotool({QStringLiteral("windowsize"), dialogWindow, QStringLiteral("560"), QStringLiteral("420")});
    bench.xdotool({QStringLiteral("windowmove"), dialogWindow, QStringLiteral("0"), QStringLiteral("0")});
    QList<QPoint> points;
    for (int i = 0; i < 2; ++i) {
        const std::optional<DesktopWindow> window = bench.thunarWindowTitled(folders[i]);
        if (!window) {
            std::printf("\n%s: no Thunar window shows %s\n", kind, qPrintable(folders[i]));
            return;
        }
        const QString id = QString::number(window->id);
        bench.xdotool({QStringLiteral("windowsize"), id, QStringLiteral("420"), QStringLiteral("300")});
        bench.xdotool({QStringLiteral("windowmove"), id, QStringLiteral("640"), QString::number(20 + 340 * i)});
        points << QPoint(640 + 210, 20 + 340 * i + 180);
    }
    test::waitUntil(
        [&] {
            state.tick();
            state.drainDetection();
            QCoreApplication::sendPostedEvents();
            return state.dialogFrame() && state.dialogFrame()->right() < 620;
        },
        20s);

    QList<double> shown;
    QList<double> coverAfter;
    QList<double> pressed; // the click taken from Thunar
    QList<double> resolved; // from there to the move's start: the clicked window's folder found
    int failed = 0;
    for (int click = 0; click < clicks; ++click) {
        const QString folder = bench.home(folders[click % 2]);
        const FileDialog dialog = state.activeDialog()->dialog;
        QElapsedTimer clock;
        std::atomic<qint64> shownAt{-1};
        std::atomic<bool> stop{false};
        clock.start();
        std::thread watcher([&] {
            while (!stop && shownAt < 0) {
                if (fileDialogFolder(dialog) == folder)
                    shownAt = clock.elapsed();
                else
                    QThread::msleep(10);
            }
        });
        std::thread clicker([&] {
            bench.xdotool({QStringLiteral("mousemove"), QString::number(points[click % 2].x()),
                           QString::number(points[click % 2].y()), QStringLiteral("click"), QStringLiteral("1")});
        });
        qint64 doneAt = -1;
        qint64 pressAt = -1;
        qint64 coverAt = -1;
        bool started = false;
        while (clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            started = started || state.isNavigating();
            if (started && pressAt < 0)
                pressAt = clock.elapsed();
            if (coverAt < 0 && state.navigator().cover().state() == CoverModel::State::shown)
                coverAt = clock.elapsed();
            if (started && !state.isNavigating() && doneAt < 0)
                doneAt = clock.elapsed();
            if (doneAt >= 0 && shownAt >= 0)
                break;
            QThread::msleep(2);
        }
        stop = true;
        watcher.join();
        clicker.join();
        if (shownAt < 0 || doneAt < 0) {
            ++failed;
            std::printf("  click %d: %s (%s)\n", click + 1,
                        shownAt < 0 ? "folder never shown" : "navigation never ended",
                        qPrintable(state.lastMessage() + QLatin1String(" / ") + state.lastDownReason()));
        } else {
            shown << shownAt / 1000.0;
            coverAfter << std::max<qint64>(0, doneAt - shownAt) / 1000.0;
            pressed << pressAt / 1000.0;
            resolved << (coverAt - pressAt) / 1000.0;
        }
        // The next click starts from a settled dialog.
        QThread::msleep(400);
        QCoreApplication::processEvents();
    }
    report(kind, shown, coverAfter, failed, before);
    std::printf("  of which: click taken %.2f s, its folder found %.2f s later (medians)\n", percentile(pressed, 0.5),
                percentile(resolved, 0.5));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Bench bench;
    if (!bench.session.isReady()) {
        std::fprintf(stderr, "no session: %s\n", qPrintable(bench.session.error()));
        return 1;
    }
    for (const char *file : {"A/a.txt", "C/c.txt", "D/d.txt"})
        test::writeFile(bench.home(QString::fromLatin1(file)), "x");
    bench.session.useThunarListView();
    bench.desktop = PlatformDesktop::installX11();
    bench.elements = std::make_unique<AtspiElements>();
    bench.thunar = std::make_unique<ThunarFileManager>(*bench.elements);
    bench.permissions = std::make_unique<SessionPermissions>(*bench.elements, [] { return QStringList(); });
    setDesktopElements(bench.elements.get());
    setDesktopPermissions(bench.permissions.get());
    setFileManagerBridge(bench.thunar.get());

    const qint64 thunar = bench.session.start(QStringLiteral("thunar"), {bench.home(QStringLiteral("C"))});
    test::waitUntil([&] { return test::listedEntry(bench.thunar.get(), bench.home(QStringLiteral("C"))).has_value(); },
                    60s);
    bench.session.start(QStringLiteral("thunar"), {bench.home(QStringLiteral("D"))});
    if (!test::waitUntil(
            [&] { return test::listedEntry(bench.thunar.get(), bench.home(QStringLiteral("D"))).has_value(); }, 60s)) {
        std::fprintf(stderr, "Thunar did not show its windows\n%s\n", qPrintable(bench.session.log(thunar)));
        return 1;
    }
    std::printf("Dialog moves by a click on a Thunar window, %d clicks per dialog\n", clicks);

    const qint64 zenity = bench.session.start(
        QStringLiteral("zenity"),
        {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + bench.home(QStringLiteral("A/"))});
    run(bench, "GTK chooser (zenity)", zenity, clicks, "Save 2.0-2.3 s, Open 2.8 s, 4.3-5.5 s, once > 11 s");
    bench.session.end(zenity);

    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const qint64 qt = bench.session.start(QStringLiteral(QB_QT_DIALOG), {bench.home(QStringLiteral("A"))});
    qputenv("QT_QPA_PLATFORM", platform);
    run(bench, "Qt dialog", qt, clicks, "not measured");
    bench.session.end(qt);

    // Thousands of files on both sides: in the folder each Thunar window shows and in the one the
    // chooser starts in. Thunar's windows on C and D are closed first, to leave room.
    for (const QString &small : {QStringLiteral("C"), QStringLiteral("D")})
        if (const std::optional<DesktopWindow> window = bench.thunarWindowTitled(small))
            (void)windowList().close(window->id);
    for (const QString &folder : {QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("F")})
        for (int i = 0; i < kBigFolderFiles; ++i)
            test::writeFile(bench.home(QStringLiteral("%1/file %2.txt").arg(folder).arg(i)), "x");
    for (const QString &folder : {QStringLiteral("E"), QStringLiteral("F")}) {
        bench.session.start(QStringLiteral("thunar"), {bench.home(folder)});
        test::waitUntil([&] { return test::listedEntry(bench.thunar.get(), bench.home(folder)).has_value(); }, 60s);
    }
    const qint64 big = bench.session.start(
        QStringLiteral("zenity"),
        {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + bench.home(QStringLiteral("B/"))});
    run(bench, "GTK chooser (zenity), 2,000 files in every folder", big, clicks,
        "1 move of 9 (3.7 s), the others found no clicked window", {QStringLiteral("E"), QStringLiteral("F")});
    bench.session.end(big);

    setFileManagerBridge(nullptr);
    setDesktopPermissions(nullptr);
    setDesktopElements(nullptr);
    bench.session.end(thunar);
    return 0;
}
