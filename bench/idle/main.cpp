// Wake-ups and CPU of the running program in the headless session (Xvfb, openbox, tint2,
// AT-SPI on), every feature on: per thread, from the kernel's context-switch counts in
// /proc/PID/task/*/status, over a quiet stretch in each of these states:
//   1. no window open, before any was opened;
//   2. the settings window open and still;
//   3. after the settings window was closed again;
//   4. a GTK Open dialog in front, nothing moving.
// Prints each state's figures beside its goal and the figure measured before the work on idle
// wake-ups. Not part of the test suite.
// Usage: bench_idle_wakeups [seconds per state]   (default 60)
#include "DesktopSession.h"
#include "PlatformDesktop.h"
#include "ThreadCounters.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <unistd.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

struct State {
    const char *name;
    double goalWakeups;
    double goalCpu; // percent of one core; negative: none set
    const char *before; // as measured before
};

QList<DesktopWindow> windowsOf(qint64 pid)
{
    QList<DesktopWindow> own;
    for (const DesktopWindow &window : windowList().freshWindows())
        if (window.pid == pid)
            own << window;
    return own;
}

void closeWindowsOf(qint64 pid)
{
    for (const DesktopWindow &window : windowsOf(pid))
        (void)windowList().close(window.id);
    test::waitUntil([&] { return windowsOf(pid).isEmpty(); }, 20s);
}

void measure(qint64 pid, const State &state, int seconds)
{
    QThread::sleep(3); // what the change itself set off settles first
    const QList<ThreadCounters> before = readThreadCounters(pid);
    QThread::sleep(seconds);
    const QList<ThreadActivity> activity = activityBetween(before, readThreadCounters(pid));
    qint64 switches = 0;
    qint64 ticks = 0;
    for (const ThreadActivity &thread : activity) {
        switches += thread.switches;
        ticks += thread.cpuTicks;
    }
    const double wakeups = double(switches) / seconds;
    const double cpu = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("\n%s\n", state.name);
    std::printf("  wake-ups: %8.1f /s   goal <= %g /s        before: %s\n", wakeups, state.goalWakeups, state.before);
    if (state.goalCpu >= 0)
        std::printf("  CPU:      %8.2f %%    goal <= %g %% of a core\n", cpu, state.goalCpu);
    else
        std::printf("  CPU:      %8.2f %%\n", cpu);
    for (const ThreadActivity &thread : activity)
        if (thread.switches > 0)
            std::printf("    %-16s %8.2f /s  %6.2f %%\n", qPrintable(thread.name), double(thread.switches) / seconds,
                        100.0 * double(thread.cpuTicks) / double(sysconf(_SC_CLK_TCK)) / seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    test::DesktopSession session;
    if (!session.isReady()) {
        std::fprintf(stderr, "no session: %s\n", qPrintable(session.error()));
        return 1;
    }
    const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();

    // The program on the session's X server, its settings as shipped (every feature on).
    qputenv("QT_QPA_PLATFORM", "xcb");
    const qint64 program = session.start(QStringLiteral(QB_PROGRAM));
    if (program <= 0) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    QThread::sleep(8); // to the tray icon and the first index pass
    closeWindowsOf(program); // a first-start window, if any
    std::printf("Idle wake-ups of the program, %d s per state\n", seconds);
    measure(program, {"1. no window open", 1, 0.2, "14.8 /s, CPU 0.7-0.8 %"}, seconds);

    // A second start hands over to the running program, which shows its settings window.
    const qint64 second = session.start(QStringLiteral(QB_PROGRAM));
    test::waitUntil([&] { return !session.isRunning(second); }, 20s);
    if (!test::waitUntil([&] { return !windowsOf(program).isEmpty(); }, 20s))
        std::printf("(the settings window did not show)\n");
    measure(program, {"2. settings window open and still", 5, -1, "138 /s"}, seconds);

    closeWindowsOf(program);
    measure(program, {"3. after the settings window was closed", 1, 0.2, "40.1 /s"}, seconds);

    const qint64 zenity = session.start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
    if (!test::waitUntil([&] { return session.hasWindow(zenity); }, 20s))
        std::printf("(the dialog did not show)\n");
    measure(program, {"4. an Open dialog in front, nothing moving", 50, 1, "1,159-1,406 /s, CPU 4.8-5.5 %"}, seconds);
    session.end(zenity);
    session.end(program);
    return 0;
}
