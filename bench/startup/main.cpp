// Start-up time and resident memory of the program in the headless session (Xvfb, openbox, tint2
// as the tray host, AT-SPI on), its settings as shipped:
//   1. start-up: from starting the process to its tray icon's window being viewable (embedded
//      and mapped by the tray host), the median of several starts;
//   2. resident memory idle, the tray icon only, a while after it showed (median of the starts);
//   3. resident memory after every window reachable from the tray icon has been opened and
//      closed again: the quick-search panel, the PDF merge window, a drop shelf, the update
//      window and the settings window with each of its panes.
// Prints each figure beside its goal and the figure measured before the work on start-up.
// Not part of the test suite.
// Usage: bench_startup [starts] [-v]   (default 7 starts; -v lists the mapped libraries)
#include "AXElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "PlatformDesktop.h"
#include "ProgramProbe.h"
#include "SettingsPane.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace qb;
using namespace std::chrono_literals;

namespace {

constexpr auto kSettle = 8s; // the first index pass and what the start set off

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void settle(std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    test::waitUntil([&] { return timer.elapsed() >= time.count(); }, time + 1s);
}

void printMemory(const char *name, const MemoryFigures &memory, double goal, const char *before, bool verbose)
{
    std::printf("\n%s\n", name);
    std::printf("  resident: %6.1f MB   goal <= %g MB   before: %s\n", memory.residentMiB, goal, before);
    std::printf("  (anonymous %.1f MB, mapped files %.1f MB, %lld shared libraries)\n", memory.anonymousMiB,
                memory.fileMiB, qint64(memory.libraries.size()));
    if (!verbose)
        return;
    for (qsizetype i = 0; i < memory.libraries.size(); ++i)
        std::printf("    %6.2f MB  %s\n", memory.libraryMiB.at(i), qPrintable(memory.libraries.at(i)));
}

// Drives the running program as a user does: its tray icon, its menu, its windows.
class Driver final
{
public:
    Driver(test::DesktopSession &session, qint64 pid)
        : m_session(session)
        , m_pid(pid)
    { }

    std::optional<QRect> trayIcon() const
    {
        for (const QRect &frame : m_session.shownWindows(m_pid))
            if (frame.width() > 0 && frame.width() <= 64 && frame.height() <= 64)
                return frame;
        return std::nullopt;
    }
    QList<DesktopWindow> windows() const
    {
        QList<DesktopWindow> own;
        for (const DesktopWindow &window : windowList().freshWindows())
            if (window.pid == m_pid)
                own << window;
        return own;
    }
    void clickAt(QPoint point, int button = 1) const
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                 QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
    }
    void key(const QString &name) const { xdotool({QStringLiteral("key"), name}); }
    // A shown element of the program named `name`, its frame on the screen.
    std::optional<QRect> elementNamed(const QString &name)
    {
        const AXElementRef application = m_elements.application(m_pid, 3s);
        if (!application)
            return std::nullopt;
        const AXElementRef found = axFind(application, [&](const AXElementRef &element) {
            return axString(element, ax::title).value_or(QString()) == name && axBool(element, ax::showing).value_or(false);
        });
        const auto position = axPosition(found);
        const auto size = axSize(found);
        if (!found || !position || !size)
            return std::nullopt;
        return QRectF(*position, *size).toRect();
    }
    bool clickElement(const QString &name)
    {
        std::optional<QRect> frame;
        test::waitUntil([&] { return (frame = elementNamed(name)).has_value(); }, 10s);
        if (frame)
            clickAt(frame->center());
        return frame.has_value();
    }
    // Opens the window behind a tray menu entry; false when the entry or the window did not show.
    bool openFromMenu(const QString &entry)
    {
        const auto icon = trayIcon();
        if (!icon) {
            std::printf("(no tray icon shown)\n");
            return false;
        }
        clickAt(icon->center(), 3);
        if (!clickElement(entry)) {
            key(QStringLiteral("Escape"));
            return false;
        }
        return test::waitUntil([&] { return !windows().isEmpty(); }, 20s);
    }
    void closeWindows()
    {
        for (const DesktopWindow &window : windows())
            (void)windowList().close(window.id);
        test::waitUntil([&] { return windows().isEmpty(); }, 20s);
    }

private:
    void xdotool(const QStringList &arguments) const { m_session.run(QStringLiteral("xdotool"), arguments); }

    test::DesktopSession &m_session;
    qint64 m_pid;
    AtspiElements m_elements;
};

void openEveryWindow(Driver &driver)
{
    if (const auto icon = driver.trayIcon()) {
        driver.clickAt(icon->center()); // the quick-search panel
        settle(1500ms);
        driver.key(QStringLiteral("Escape"));
        settle(1s);
    }
    for (const QString &entry : {QStringLiteral("Hợp nhất PDF…"), QStringLiteral("Kệ kéo thả mới"),
                                 QStringLiteral("Kiểm tra cập nhật…")}) {
        if (!driver.openFromMenu(entry))
            std::printf("(\"%s\" did not open a window)\n", qPrintable(entry));
        settle(1500ms);
        driver.closeWindows();
    }
    if (!driver.openFromMenu(QStringLiteral("Cài đặt…"))) {
        std::printf("(the settings window did not open)\n");
        return;
    }
    for (SettingsPane pane : allSettingsPanes) {
        if (!driver.clickElement(paneTitle(pane)))
            std::printf("(no pane \"%s\" in the sidebar)\n", qPrintable(paneTitle(pane)));
        settle(1s);
    }
    driver.closeWindows();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool verbose = arguments.contains(QStringLiteral("-v"));
    int starts = 7;
    for (const QString &argument : arguments)
        if (argument.toInt() > 0)
            starts = argument.toInt();

    test::DesktopSession session;
    if (!session.isReady()) {
        std::fprintf(stderr, "no session: %s\n", qPrintable(session.error()));
        return 1;
    }
    const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
    WindowProbe probe(session.display());
    qputenv("QT_QPA_PLATFORM", "xcb");

    QList<double> seconds;
    QList<double> resident;
    MemoryFigures idle;
    for (int run = 0; run < starts; ++run) {
        QElapsedTimer clock;
        clock.start();
        const qint64 program = session.start(QStringLiteral(QB_PROGRAM));
        const bool shown = program > 0
            && test::waitUntil([&] { return probe.viewableWindow(program) || !session.isRunning(program); }, 60s)
            && session.isRunning(program);
        if (!shown) {
            std::fprintf(stderr, "the tray icon did not show:\n%s\n", qPrintable(session.log(program)));
            return 1;
        }
        seconds << clock.nsecsElapsed() / 1e9;
        if (verbose) {
            const QSize size = probe.size(probe.viewableWindow(program));
            std::printf("start %d: %.3f s, a %dx%d window\n", run + 1, seconds.last(), size.width(), size.height());
        }
        settle(kSettle);
        const MemoryFigures memory = memoryOf(program);
        resident << memory.residentMiB;
        if (run == starts / 2 || memory.residentMiB == median(resident))
            idle = memory;
        session.end(program);
        test::waitUntil([&] { return !session.isRunning(program); }, 20s);
    }
    std::printf("Start-up and memory of the program, %d starts\n", starts);
    std::printf("\n1. start-up to the tray icon\n");
    std::printf("  median:   %6.3f s    goal <= 0.5 s    before: 1.44 s\n", median(seconds));
    std::printf("  (fastest %.3f s, slowest %.3f s)\n", *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()));
    idle.residentMiB = median(resident);
    printMemory("2. idle, the tray icon only", idle, 35, "45.1 MB (38.1 MB mapped files)", verbose);

    const qint64 program = session.start(QStringLiteral(QB_PROGRAM));
    if (!test::waitUntil([&] { return probe.viewableWindow(program); }, 60s)) {
        std::fprintf(stderr, "the tray icon did not show:\n%s\n", qPrintable(session.log(program)));
        return 1;
    }
    settle(kSettle);
    Driver driver(session, program);
    openEveryWindow(driver);
    settle(kSettle);
    printMemory("3. after every window was opened and closed", memoryOf(program), 50, "(not measured)", verbose);
    session.end(program);
    return 0;
}
