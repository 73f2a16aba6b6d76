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
// Usage: bench_startup [starts] [-v] [--program PATH] [--heaptrack FILE]
//   default 7 starts; -v lists the mapped files by resident size; --program measures another
//   build of the program (an older one, to compare); --heaptrack attaches heaptrack to the
//   program before the windows are opened and kills the program at the last measure, so
//   `heaptrack_print --print-leaks FILE.zst` lists what the closed windows left allocated.
#include "AXElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "PlatformDesktop.h"
#include "ProgramProbe.h"
#include "SettingsPane.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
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
    const qint64 libraries = std::count_if(memory.libraries.cbegin(), memory.libraries.cend(),
                                           [](const QString &name) { return name.contains(QLatin1String(".so")); });
    std::printf("  (anonymous %.1f MB, mapped files %.1f MB, %lld shared libraries)\n", memory.anonymousMiB,
                memory.fileMiB, libraries);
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
    // The program's shown windows other than its tray icon, by X window id.
    QStringList windows() const
    {
        const ProcessResult found = m_session.run(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(m_pid)});
        QStringList own;
        for (const QByteArray &id : found.output.split('\n')) {
            const ProcessResult geometry = m_session.run(
                QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::fromLatin1(id.trimmed())});
            if (!id.trimmed().isEmpty() && !geometry.output.contains("Geometry: 22x22"))
                own << QString::fromLatin1(id.trimmed());
        }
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
    // Opens the window behind the tray menu's entry at `row` (counting its entries from 1, as the
    // keyboard steps through them); false when no window showed.
    bool openFromMenu(int row)
    {
        if (!chooseFromMenu(row) || !test::waitUntil([&] { return !windows().isEmpty(); }, 20s))
            return false;
        const ProcessResult title
            = m_session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windows().constFirst()});
        std::printf("  opened: %s", title.output.constData());
        return true;
    }
    bool chooseFromMenu(int row)
    {
        const auto icon = trayIcon();
        if (!icon)
            return false;
        clickAt(icon->center(), 3);
        settle(700ms);
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
        for (int step = 0; step < row; ++step)
            keys << QStringLiteral("Down");
        xdotool(keys << QStringLiteral("Return"));
        return true;
    }
    void closeWindows()
    {
        // As the window manager's close button does.
        for (const DesktopWindow &window : windowList().freshWindows())
            if (window.pid == m_pid)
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
    // The tray menu's entries as the keyboard reaches them: copy the version, a new drop shelf,
    // merge PDFs, (close the shelves, while one is open), check for updates, settings.
    if (!driver.openFromMenu(2))
        std::printf("(no drop shelf opened)\n");
    settle(1500ms);
    driver.chooseFromMenu(4);
    test::waitUntil([&] { return driver.windows().isEmpty(); }, 20s);
    const QList<std::pair<int, const char *>> entries{{3, "PDF merge"}, {4, "update"}};
    for (const auto &[row, name] : entries) {
        if (!driver.openFromMenu(row))
            std::printf("(the %s window did not open)\n", name);
        settle(1500ms);
        driver.closeWindows();
    }
    if (!driver.openFromMenu(5)) {
        std::printf("(the settings window did not open)\n");
        return;
    }
    for (SettingsPane pane : allSettingsPanes) {
        if (!driver.clickElement(paneTitle(pane)))
            std::printf("(no pane \"%s\" in the sidebar)\n", qPrintable(paneTitle(pane)));
        settle(1s);
    }
    driver.closeWindows();
    if (const auto icon = driver.trayIcon()) {
        driver.clickAt(icon->center()); // the quick-search panel, and again to hide it
        settle(1500ms);
        driver.clickAt(icon->center());
        settle(1s);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool verbose = arguments.contains(QStringLiteral("-v"));
    int starts = 7;
    QString programPath = QStringLiteral(QB_PROGRAM);
    QString heaptrackFile;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i).toInt() > 0)
            starts = arguments.at(i).toInt();
        else if (arguments.at(i) == QLatin1String("--program") && i + 1 < arguments.size())
            programPath = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--heaptrack") && i + 1 < arguments.size())
            heaptrackFile = arguments.at(++i);
    }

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
        const qint64 program = session.start(programPath);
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
    std::printf("  median:   %6.3f s    goal <= 0.5 s    before: 0.22 s here (1.44 s reported)\n", median(seconds));
    std::printf("  (fastest %.3f s, slowest %.3f s)\n", *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()));
    idle.residentMiB = median(resident);
    printMemory("2. idle, the tray icon only", idle, 35, "47.9 MB (40.8 MB mapped files)", verbose);

    const qint64 program = session.start(programPath);
    if (!test::waitUntil([&] { return probe.viewableWindow(program); }, 60s)) {
        std::fprintf(stderr, "the tray icon did not show:\n%s\n", qPrintable(session.log(program)));
        return 1;
    }
    settle(kSettle);
    if (!heaptrackFile.isEmpty()) {
        QProcess::startDetached(QStringLiteral("heaptrack"),
                                {QStringLiteral("-o"), heaptrackFile, QStringLiteral("-p"), QString::number(program)});
        settle(15s); // gdb attaches and loads the recorder
    }
    Driver driver(session, program);
    openEveryWindow(driver);
    settle(kSettle);
    printMemory("3. after every window was opened and closed", memoryOf(program), 50, "79.4 MB (27.6 MB anonymous)", verbose);
    if (!heaptrackFile.isEmpty()) {
        ::kill(pid_t(program), SIGKILL); // what is allocated now is what the recording shows as leaked
        settle(5s);
    }
    session.end(program);
    return 0;
}
