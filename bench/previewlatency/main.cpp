// Dock previews against real programs in the headless session (openbox, tint2): from the pointer
// reaching a program's taskbar button to the preview's cards, and for Thunar with two tabs to the
// cards of its tabs, and to the first picture of a card. The controller runs as the program runs it;
// the panel is a stand-in that notes when it is asked to show. Everything is measured twice: on
// the bare X server, then with a compositing manager (xcompmgr) running. Prints median and worst
// per program beside the goal and the figures measured before. Not part of the test suite.
// Usage: bench_preview_latency [hovers per program]   (default 7)
#include "AppSettings.h"
#include "AtspiElements.h"
#include "CompositorWatcher.h"
#include "DefaultsStore.h"
#include "DesktopElements.h"
#include "DesktopSession.h"
#include "DockPanel.h"
#include "FileManagerRouter.h"
#include "PlatformDesktop.h"
#include "StandInPreviewPanel.h"
#include "TallowinController.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "WindowInfo.h"
#include "WindowList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cstdio>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// When the preview was first asked to show, and when with all the cards wanted.
struct ShowTimes {
    void reset(int cardsWanted)
    {
        wanted = cardsWanted;
        firstShown = allShown = pictured = -1;
        clock.start();
    }
    void picture()
    {
        if (pictured < 0)
            pictured = clock.elapsed();
    }
    void shown(qsizetype cards)
    {
        if (firstShown < 0)
            firstShown = clock.elapsed();
        if (cards >= wanted && allShown < 0)
            allShown = clock.elapsed();
    }
    QElapsedTimer clock;
    int wanted = 1;
    qint64 firstShown = -1;
    qint64 allShown = -1;
    qint64 pictured = -1; // the first card has its picture
};

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

struct Program {
    const char *name;
    DesktopWindowId window = 0;
    int cards = 1; // what the preview shows once complete
    const char *before;
};

std::optional<DesktopWindow> windowWhere(const std::function<bool(const DesktopWindow &)> &match)
{
    std::optional<DesktopWindow> found;
    test::waitUntil(
        [&] {
            for (const DesktopWindow &window : windowList().freshWindows())
                if (match(window))
                    found = window;
            return found.has_value();
        },
        30s);
    return found;
}

std::optional<QRect> buttonOf(DesktopWindowId window)
{
    std::optional<QRect> button;
    test::waitUntil(
        [&] {
            for (const QRect &zone : dockPanel().zones())
                for (int x = zone.left(); x <= zone.right() && !button; x += 6)
                    if (const std::optional<TaskbarButton> found = dockPanel().buttonAt({x, zone.center().y()});
                        found && found->window == window)
                        button = found->frame;
            return button.has_value();
        },
        20s);
    return button;
}

template<typename Xdotool>
void hoverOver(const Program &program, const char *desktopKind, int hovers, test::StandInPreviewPanel &panel,
               ShowTimes &times, const Xdotool &xdotool, Display *pointer)
{
    const std::optional<QRect> button = buttonOf(program.window);
    if (!button) {
        std::printf("\n%s: no taskbar button found\n", program.name);
        return;
    }
    QList<double> first;
    QList<double> complete;
    QList<double> pictured;
    int failed = 0;
    for (int hover = 0; hover < hovers; ++hover) {
        // Away from the panel, then just outside the button: absolute test moves make no
        // pointer events the program follows, a relative one does.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("300"),
                 QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("0")});
        test::waitUntil([&] {
            QCoreApplication::processEvents();
            return !panel.visible;
        });
        QThread::msleep(300);
        QCoreApplication::processEvents();
        const QPoint centre = button->center();
        xdotool({QStringLiteral("mousemove"), QString::number(button->left() - 4), QString::number(centre.y())});
        // The step onto the button is made here, not by a helper program: starting one took
        // 30 to 120 ms on a busy machine, which the clock counted as the preview's.
        times.reset(program.cards);
        XTestFakeRelativeMotionEvent(pointer, 8, 0, 0);
        XFlush(pointer);
        // The tabs' cards are waited for up to 5 s after the first ones.
        while (times.clock.elapsed() < 10000 && (times.allShown < 0 || times.pictured < 0)
               && !(times.firstShown >= 0 && times.pictured >= 0 && times.clock.elapsed() > times.firstShown + 5000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        if (times.allShown < 0) {
            ++failed;
            std::printf("  hover %d: %s\n", hover + 1,
                        times.firstShown < 0 ? "no preview" : "the tabs' cards never came");
            if (times.firstShown < 0)
                continue;
        }
        first << times.firstShown / 1000.0;
        if (times.allShown >= 0)
            complete << times.allShown / 1000.0;
        if (times.pictured >= 0)
            pictured << times.pictured / 1000.0;
    }
    std::printf("\n%s, %s: %lld hovers, %d without the full preview\n", program.name, desktopKind,
                qsizetype(first.size()), failed);
    std::printf("  to the first cards:  median %.3f s, worst %.3f s (goal <= 0.3 s); before: %s\n",
                percentile(first, 0.5), percentile(first, 1.0), program.before);
    std::printf("  to the first picture: median %.3f s, worst %.3f s (%lld of the hovers)\n", percentile(pictured, 0.5),
                percentile(pictured, 1.0), qsizetype(pictured.size()));
    if (program.cards > 1)
        std::printf("  to every tab's card: median %.3f s, worst %.3f s\n", percentile(complete, 0.5),
                    percentile(complete, 1.0));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int hovers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    test::DesktopSession session;
    if (!session.isReady()) {
        std::fprintf(stderr, "no session: %s\n", qPrintable(session.error()));
        return 1;
    }
    const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
    AtspiElements elements;
    setDesktopElements(&elements);
    // Thunar's tabs are read by its own back end, as the program installs it: without one the
    // previews have no file manager to ask and a tabbed window stays one card.
    ThunarFileManager thunarReader(elements);
    FileManagerRouter fileManagers({{thunarReader.program().windowClass, &thunarReader}});
    setFileManagerBridge(&fileManagers);
    const auto uninstall = qScopeGuard([] {
        setFileManagerBridge(nullptr);
        setDesktopElements(nullptr);
    });
    const auto xdotool
        = [&](const QStringList &arguments) { return session.run(QStringLiteral("xdotool"), arguments); };
    Display *pointer = XOpenDisplay(nullptr);
    if (!pointer) {
        std::fprintf(stderr, "no connection to the session's display\n");
        return 1;
    }
    const auto closePointer = qScopeGuard([pointer] { XCloseDisplay(pointer); });

    const QString home = session.home();
    for (const char *folder : {"C", "D"})
        QDir(home).mkpath(QString::fromLatin1(folder));
    session.useThunarListView(true); // a second folder opens as a tab
    const qint64 thunar = session.start(QStringLiteral("thunar"), {QDir(home).filePath(QStringLiteral("C"))});
    std::optional<DesktopWindow> thunarWindow = windowWhere([&](const DesktopWindow &w) { return w.pid == thunar; });
    session.start(QStringLiteral("thunar"), {QDir(home).filePath(QStringLiteral("D"))});
    QThread::sleep(2); // the second folder becomes a tab
    const qint64 zenity
        = session.start(QStringLiteral("zenity"), {QStringLiteral("--info"), QStringLiteral("--text=x")});
    const std::optional<DesktopWindow> zenityWindow
        = windowWhere([&](const DesktopWindow &w) { return w.pid == zenity; });
    session.start(QStringLiteral("xmessage"), {QStringLiteral("preview")});
    const std::optional<DesktopWindow> xmessageWindow = windowWhere(
        [](const DesktopWindow &w) { return w.program.compare(QStringLiteral("xmessage"), Qt::CaseInsensitive) == 0; });
    if (!thunarWindow || !zenityWindow || !xmessageWindow) {
        std::fprintf(stderr, "a program showed no window\n");
        return 1;
    }
    QList<Program> programs{{"xmessage", xmessageWindow->id, 1, "xterm 0.32 s"},
                            {"zenity (GTK)", zenityWindow->id, 1, "not measured"},
                            {"Thunar, two tabs", thunarWindow->id, 2, "0.56-5.57 s"}};

    DefaultsStore store(QDir(home).filePath(QStringLiteral("settings/previews.plist")));
    AppSettings settings(store);
    test::StandInPreviewPanel panel;
    ShowTimes times;
    panel.onShow = [&] {
        times.shown(panel.windows.size());
        // A tab in the back has no window of its own to picture: the first card with one counts.
        const auto pictured = std::find_if(panel.windows.cbegin(), panel.windows.cend(),
                                           [](const std::shared_ptr<WindowInfo> &card) { return card->windowID(); });
        if (pictured == panel.windows.cend())
            return;
        WindowInfo *first = pictured->get();
        if (!first->image().isNull())
            times.picture();
        QObject::connect(first, &WindowInfo::imageChanged, first, [&times] { times.picture(); });
    };
    TallowinController controller(settings);
    controller.setPanel(&panel);
    controller.applySettings();
    if (!controller.isRunning()) {
        std::fprintf(stderr, "previews do not run: %s\n", qPrintable(controller.unavailableReason()));
        return 1;
    }
    // The pointer monitor starts on its own thread: a move made at once may come before it listens.
    QThread::sleep(1);
    QCoreApplication::processEvents();
    std::printf("Dock previews: from reaching a taskbar button to the preview, %d hovers per program\n", hovers);
    const auto measure = [&](const char *desktopKind) {
        for (const Program &program : std::as_const(programs))
            hoverOver(program, desktopKind, hovers, panel, times, xdotool, pointer);
    };
    measure("without a compositor");
    const qint64 compositor = session.start(QStringLiteral("xcompmgr"));
    if (!test::waitUntil([&] { return compositorWatcher().isCompositing(); }, 20s)) {
        std::fprintf(stderr, "xcompmgr did not take the compositing selection\n");
        return 1;
    }
    measure("with a compositor (xcompmgr)");
    session.end(compositor);
    controller.stop();
    return 0;
}
