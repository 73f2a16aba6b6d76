// Dialog navigation as the user sees it, with the real program in the headless session: the
// program runs, zenity shows its Open dialog on the left, two windows of a file manager (Thunar,
// Nemo, Caja) on other folders at the right, and a click (XTest, as the pointer gives it) on one
// of them moves the dialog there. Each move is timed from the click to the dialog showing the
// folder on screen: its tree names the folder, the program's cover over it went (the last window
// to leave the screen) and the dialog drew its last (its window's last Damage report before it
// stopped changing). On the
// way it notes when the dialog's location field held the folder (what the program typed) and
// when its path bar named it. Prints median and worst per case beside the goals and the figures
// measured before. Not part of the test suite.
// Usage: bench_dialog_move [clicks per case [case]]   (default 9, every case; a case is picked by a
// word of its name, "Nemo" or "2,000"). QB_BENCH_PROGRAM names another build of the program.
#include "AXElement.h"
#include "AtspiElements.h"
#include "DamageWatch.h"
#include "DesktopElements.h"
#include "DesktopSession.h"
#include "FileDialogs.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "WindowList.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace qb;
using namespace std::chrono_literals;

namespace {

constexpr int kBigFolderFiles = 2000;
// The dialog counts as settled once it drew nothing for this long.
constexpr qint64 kQuietMs = 350;

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

struct Case {
    QString name;
    test::SessionFileManager fileManager;
    QString dialogStart; // the folder the dialog shows first
    QStringList folders; // of the two file-manager windows, clicked in turn from the second
    QString before;
    QStringList labels{QStringLiteral("to the folder")}; // per target, when they differ
};

struct Move {
    double shown = -1; // on screen
    double typed = -1; // the location field holds it
    double named = -1; // the path bar names it
};

class Bench
{
public:
    test::DesktopSession session;
    QString only; // the cases whose name holds it, all when empty

    QString home(const QString &relative) const { return QDir(session.home()).filePath(relative); }
    bool xdotool(const QStringList &arguments) const
    {
        return session.run(QStringLiteral("xdotool"), arguments).succeeded();
    }

    // A click of the first button where the pointer is, as the user's pointer gives it.
    void click()
    {
        if (!m_x)
            m_x = XOpenDisplay(nullptr);
        XTestFakeButtonEvent(m_x, 1, True, 0);
        XTestFakeButtonEvent(m_x, 1, False, 0);
        XFlush(m_x);
    }
    void pointTo(QPoint point)
    {
        if (!m_x)
            m_x = XOpenDisplay(nullptr);
        XTestFakeMotionEvent(m_x, -1, point.x(), point.y(), 0);
        XFlush(m_x);
    }

    std::optional<DesktopWindow> windowOf(const test::SessionFileManager &fileManager, const QString &folder)
    {
        const QString name = QFileInfo(folder).fileName();
        for (const DesktopWindow &window : windowList().freshWindows())
            if (window.program.compare(fileManager.windowClass, Qt::CaseInsensitive) == 0
                && (window.title == name || window.title.startsWith(name + QLatin1Char(' '))))
                return window;
        return std::nullopt;
    }
    std::optional<DesktopWindow> windowOfPid(qint64 pid)
    {
        for (const DesktopWindow &window : windowList().freshWindows())
            if (window.pid == pid && window.frame.width() > 200)
                return window;
        return std::nullopt;
    }

private:
    Display *m_x = nullptr;
};

// The folder a GTK chooser's path bar names, read from the bar alone (the bar holds one toggle
// button per folder, the deepest first, the shown one pressed, the root last); none while it
// hides. Reading the whole chooser at every look would keep its program busy answering.
std::optional<QString> folderNamedBy(const AXElementRef &bar)
{
    QStringList names;
    bool fromPressed = false;
    for (const AXElementRef &child : axElements(bar, ax::children)) {
        if (axString(child, ax::roleName) != QStringLiteral("toggle button"))
            continue;
        fromPressed
            = fromPressed || (axBool(child, ax::checked).value_or(false) && axBool(child, ax::showing).value_or(false));
        if (fromPressed)
            names.prepend(axString(child, ax::title).value_or(QString()));
    }
    if (names.size() < 2)
        return std::nullopt;
    names.removeFirst();
    return QLatin1Char('/') + names.join(QLatin1Char('/'));
}

// The path bar of a GTK chooser (where its pressed button is), walked for once.
AXElementRef pathBarOf(const FileDialog &dialog)
{
    const AXElementRef pressed = axFindControl(dialog.chooser, [](const AXElementRef &e) {
        return axString(e, ax::roleName) == QStringLiteral("toggle button") && axBool(e, ax::checked).value_or(false)
            && axBool(e, ax::showing).value_or(false);
    });
    return pressed ? axElement(pressed, ax::parent).value_or(nullptr) : nullptr;
}

// Reads the dialog's tree on a thread of its own: when its location field held `folder` (what the
// program typed), when its path bar named it. The bar is found before the click; the location
// field is looked for in the header around it (where the chooser shows it in the bar's place),
// a few dozen elements. Walks of the whole chooser during the move would keep its program busy
// answering the watcher, time the user's move does not lose.
class TreeWatch
{
public:
    TreeWatch(const FileDialog &dialog, const AXElementRef &bar, const QString &folder, const QElapsedTimer &clock)
        : m_thread([this, dialog, bar = bar, folder, &clock]() mutable {
            const QString location = folder + QLatin1Char('/');
            AXElementRef header = bar;
            for (int up = 0; header && up < 3; ++up)
                header = axElement(header, ax::parent).value_or(nullptr);
            AXElementRef field;
            for (int look = 0; !m_stop && named < 0; ++look) {
                if (!field && header && look % 2 == 0)
                    field = axFindControl(
                        header,
                        [](const AXElementRef &e) {
                            return axString(e, ax::roleName) == QStringLiteral("text")
                                && axBool(e, ax::showing).value_or(false);
                        },
                        4, 60);
                if (field && typed < 0 && axString(field, ax::value) == location)
                    typed = clock.elapsed();
                // A bar built anew is walked for now and then.
                if (look % 40 == 39)
                    if (AXElementRef found = pathBarOf(dialog))
                        bar = found;
                if (bar && folderNamedBy(bar) == folder)
                    named = clock.elapsed();
                else
                    QThread::msleep(15);
            }
        })
    { }
    ~TreeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<qint64> typed{-1};
    std::atomic<qint64> named{-1};

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Waits until the dialog drew nothing for kQuietMs; false when it kept drawing for 10 s.
bool settled(const DamageWatch &damage, const QElapsedTimer &clock)
{
    while (clock.elapsed() < 10000) {
        const qint64 last = std::max(damage.lastPaint(), damage.lastUnmap());
        if (clock.elapsed() - std::max<qint64>(last, 0) >= kQuietMs)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// One move: the click at `point`, then the dialog's tree and drawing until it shows `folder`.
std::optional<Move> moveBy(Bench &bench, const FileDialog &dialog, DesktopWindowId window, QPoint point,
                           const QString &folder, QString *why)
{
    QElapsedTimer clock;
    clock.start();
    DamageWatch damage(window, clock);
    if (!damage.isWatching()) {
        *why = QStringLiteral("no Damage");
        return std::nullopt;
    }
    bench.pointTo(point);
    settled(damage, clock); // what the pointer's arrival brings (the hover card) is over
    damage.forget();
    const AXElementRef bar = pathBarOf(dialog);
    clock.restart();
    TreeWatch tree(dialog, bar, folder, clock);
    bench.click();
    while (tree.named < 0 && clock.elapsed() < 15000)
        QThread::msleep(5);
    if (tree.named < 0) {
        *why = QStringLiteral("the dialog never named %1 (it shows %2)")
                   .arg(folder, fileDialogFolder(dialog).value_or(QStringLiteral("?")));
        return std::nullopt;
    }
    if (!settled(damage, clock)) {
        *why = QStringLiteral("the dialog kept drawing");
        return std::nullopt;
    }
    Move move;
    move.named = tree.named / 1000.0;
    move.typed = tree.typed / 1000.0;
    move.shown = std::max({damage.lastPaint(), damage.lastUnmap(), qint64(tree.named)}) / 1000.0;
    return move;
}

void report(const Case &c, const QList<QList<Move>> &moves, int failed)
{
    std::printf("\n%s: %d failed; before: %s\n", qPrintable(c.name), failed, qPrintable(c.before));
    for (qsizetype i = 0; i < moves.size(); ++i) {
        QList<double> shown, typed, named;
        for (const Move &move : moves[i]) {
            shown << move.shown;
            if (move.typed >= 0)
                typed << move.typed;
            named << move.named;
        }
        std::printf("  %-22s %2lld moves: shown median %.2f s (goal <= 0.6 s), worst %.2f s (goal <= 1.5 s)\n",
                    qPrintable(c.labels.value(i, c.labels.first())), moves[i].size(), percentile(shown, 0.5),
                    percentile(shown, 1.0));
        std::printf("  %-22s           location typed %.2f s, path bar named it %.2f s (medians; typed seen %lld "
                    "times)\n",
                    "", percentile(typed, 0.5), percentile(named, 0.5), typed.size());
    }
    std::fflush(stdout);
}

void run(Bench &bench, const Case &c, int clicks)
{
    if (!bench.only.isEmpty() && !c.name.contains(bench.only, Qt::CaseInsensitive))
        return;
    if (c.fileManager.command == QLatin1String("thunar"))
        bench.session.useThunarListView();
    else
        bench.session.useListView(c.fileManager);
    QList<qint64> started;
    QList<DesktopWindow> windows;
    for (const QString &folder : c.folders) {
        started << bench.session.startFileManager(c.fileManager, folder);
        std::optional<DesktopWindow> window;
        test::waitUntil([&] { return (window = bench.windowOf(c.fileManager, folder)).has_value(); }, 60s);
        if (!window) {
            std::printf("\n%s: no window shows %s\n%s\n", qPrintable(c.name), qPrintable(folder),
                        qPrintable(bench.session.log(started.last())));
            return;
        }
        windows << *window;
    }
    const qint64 zenity = bench.session.start(
        QStringLiteral("zenity"),
        {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + c.dialogStart + QLatin1Char('/')});
    std::optional<DesktopWindow> dialogWindow;
    std::optional<FileDialog> dialog;
    test::waitUntil(
        [&] {
            if (!dialogWindow)
                dialogWindow = bench.windowOfPid(zenity);
            if (dialogWindow && !dialog)
                if (const AXElementRef application = desktopElements().application(zenity, 2s))
                    dialog = findFileDialog(application);
            return dialog && fileDialogFolder(*dialog) == c.dialogStart;
        },
        60s);
    if (!dialog) {
        std::printf("\n%s: zenity showed no dialog\n", qPrintable(c.name));
        return;
    }
    const QString dialogId = QString::number(dialogWindow->id);
    bench.xdotool({QStringLiteral("windowsize"), dialogId, QStringLiteral("560"), QStringLiteral("420")});
    bench.xdotool({QStringLiteral("windowmove"), dialogId, QStringLiteral("0"), QStringLiteral("0")});
    QList<QPoint> points;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QString id = QString::number(windows[i].id);
        bench.xdotool({QStringLiteral("windowsize"), id, QStringLiteral("420"), QStringLiteral("300")});
        bench.xdotool({QStringLiteral("windowmove"), id, QStringLiteral("640"), QString::number(20 + 340 * i)});
        points << QPoint(640 + 210, 20 + 340 * i + 180);
    }
    bench.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialogId});

    // The first move tells the program tracks the dialog; it is not counted.
    QString why;
    bool warm = false;
    for (int attempt = 0; attempt < 4 && !warm; ++attempt) {
        warm = moveBy(bench, *dialog, dialogWindow->id, points[0], c.folders[0], &why).has_value();
        if (!warm)
            bench.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialogId});
    }
    if (!warm) {
        std::printf("\n%s: the program never moved the dialog (%s)\n", qPrintable(c.name), qPrintable(why));
    } else {
        QList<QList<Move>> moves(c.labels.size());
        int failed = 0;
        for (int click = 0; click < clicks; ++click) {
            const int target = (click + 1) % 2;
            const std::optional<Move> move
                = moveBy(bench, *dialog, dialogWindow->id, points[target], c.folders[target], &why);
            if (!move) {
                ++failed;
                std::printf("  click %d: %s\n", click + 1, qPrintable(why));
                bench.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialogId});
                continue;
            }
            moves[target % c.labels.size()] << *move;
        }
        report(c, moves, failed);
    }
    bench.session.end(zenity);
    for (const DesktopWindow &window : std::as_const(windows))
        (void)windowList().close(window.id);
    for (const qint64 pid : std::as_const(started))
        bench.session.end(pid);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Bench bench;
    bench.only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!bench.session.isReady()) {
        std::fprintf(stderr, "no session: %s\n", qPrintable(bench.session.error()));
        return 1;
    }
    for (const char *file : {"A/a.txt", "C/c.txt", "D/d.txt"})
        test::writeFile(bench.home(QString::fromLatin1(file)), "x");
    for (const QString &folder : {QStringLiteral("B"), QStringLiteral("E")})
        for (int i = 0; i < kBigFolderFiles; ++i)
            test::writeFile(bench.home(QStringLiteral("%1/file %2.txt").arg(folder).arg(i)), "x");
    const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
    AtspiElements elements;
    setDesktopElements(&elements);

    // The program as the user starts it, on the session's display.
    qputenv("QT_QPA_PLATFORM", "xcb");
    const qint64 program = bench.session.start(qEnvironmentVariable("QB_BENCH_PROGRAM", QStringLiteral(QB_PROGRAM)));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!test::waitUntil(
            [&] { return !bench.session.shownWindows(program).isEmpty() || !bench.session.isRunning(program); }, 120s)
        || !bench.session.isRunning(program)) {
        std::fprintf(stderr, "the program did not start\n%s\n", qPrintable(bench.session.log(program)));
        return 1;
    }
    std::printf("Dialog moves by a click on a file manager's window, the real program, %d clicks per case\n", clicks);

    const QList<test::SessionFileManager> fileManagers = test::sessionFileManagers();
    const QStringList before{QStringLiteral("median 1.15 s"), QStringLiteral("median 1.33 s"),
                             QStringLiteral("median 1.15 s")};
    for (qsizetype i = 0; i < 3; ++i)
        run(bench,
            {QStringLiteral("%1, zenity's Open dialog").arg(fileManagers[i].name),
             fileManagers[i],
             bench.home("A"),
             {bench.home("C"), bench.home("D")},
             before[i]},
            clicks);
    run(bench,
        {QStringLiteral("Thunar, 2,000 files in a folder"),
         fileManagers[0],
         bench.home("B"),
         {bench.home("E"), bench.home("C")},
         QStringLiteral("1.54 s into, 1.62 s out of it"),
         {QStringLiteral("into 2,000 files"), QStringLiteral("out of 2,000 files")}},
        clicks);

    // The program's log stays for a look after the run.
    QFile::remove(QStringLiteral("bench_dialog_move-program.log"));
    QFile::copy(bench.session.logPath(program), QStringLiteral("bench_dialog_move-program.log"));
    bench.session.end(program);
    setDesktopElements(nullptr);
    return 0;
}
