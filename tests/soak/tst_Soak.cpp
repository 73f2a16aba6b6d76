#include "AXElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cmath>
#include <signal.h>
#include <xcb/xcb.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// What the run is: which program, for how long, from which seed. The defaults are the short run
// of the test suite; the long runs under the sanitizers set them (see run-soak).
struct SoakPlan {
    QString program = QStringLiteral(QB_PROGRAM);
    int seconds = 180;
    quint32 seed = 20261217;
    // Only these actions, named as in the tally (QB_SOAK_ACTIONS, comma-separated, to look at a
    // few of them); all when empty.
    QStringList actions;

    static SoakPlan fromEnvironment()
    {
        SoakPlan plan;
        if (qEnvironmentVariableIsSet("QB_SOAK_PROGRAM"))
            plan.program = qEnvironmentVariable("QB_SOAK_PROGRAM");
        if (qEnvironmentVariableIsSet("QB_SOAK_SECONDS"))
            plan.seconds = qEnvironmentVariableIntValue("QB_SOAK_SECONDS");
        if (qEnvironmentVariableIsSet("QB_SOAK_SEED"))
            plan.seed = quint32(qEnvironmentVariable("QB_SOAK_SEED").toULongLong());
        plan.actions = qEnvironmentVariable("QB_SOAK_ACTIONS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        return plan;
    }
};

// What the program holds at one moment.
struct Holdings {
    int windows = 0; // X windows with its process id, shown or not
    int threads = 0;
    int files = 0; // open file descriptors
    qint64 residentKiB = 0;
    // The program's own part of it, when a sanitizer's memory profile tells it apart (see
    // sanitizerProfile()); otherwise all of it.
    qint64 ownKiB = 0;
    QString split; // the profile's line it was taken from

    QString toString() const
    {
        QString text = QStringLiteral("%1 X windows, %2 threads, %3 file descriptors, %4 KiB resident")
                           .arg(windows)
                           .arg(threads)
                           .arg(files)
                           .arg(residentKiB);
        if (!split.isEmpty())
            text += QStringLiteral(" (the program's own %1 KiB; %2)").arg(ownKiB).arg(split);
        return text;
    }
};

// ThreadSanitizer keeps much of a program's resident memory for itself: shadow and meta memory for
// every byte the program ever touched and each thread's access history. Those grow as the run
// touches new addresses and starts new threads, and freeing memory gives none of it back, so the
// whole would grow in a run where the program's own memory does not. Its memory profile (written
// while `profile_memory` names a file, see run-soak) splits the resident memory by kind; the
// program's own part is its heap, its other mappings and its mapped files. The last line of the
// profile, or nothing when there is none.
std::optional<std::pair<qint64, QString>> sanitizerProfile(qint64 pid)
{
    const QString prefix = qEnvironmentVariable("QB_SOAK_TSAN_PROFILE");
    QFile file(QStringLiteral("%1.%2").arg(prefix).arg(pid));
    if (prefix.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    file.seek(qMax<qint64>(0, file.size() - 4096));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    static const QRegularExpression kinds(QStringLiteral("file:(\\d+) mmap:(\\d+) .*heap:(\\d+) "));
    const QString last = QString::fromLatin1(lines.constLast());
    const QRegularExpressionMatch match = kinds.match(last);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 ownMiB = match.captured(1).toLongLong() + match.captured(2).toLongLong() + match.captured(3).toLongLong();
    return std::pair{ownMiB * 1024, last};
}

// AddressSanitizer keeps for itself the shadow of every byte, its allocator's free pages and a
// record of every distinct stack that allocated or freed; the record alone grows by megabytes a
// minute in a long run, and none of it is the program's. Its allocator counts what the program
// holds on the heap, which gdb asks for (while QB_SOAK_ASAN_HEAP is set, see run-soak); the
// program's own part is that heap and its mapped files. Nothing when gdb could not ask.
std::optional<std::pair<qint64, QString>> addressSanitizerHoldings(qint64 pid, qint64 filesKiB)
{
    if (!qEnvironmentVariableIsSet("QB_SOAK_ASAN_HEAP"))
        return std::nullopt;
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-nx"),
                                      QStringLiteral("-ex"), QStringLiteral("print (long)__sanitizer_get_current_allocated_bytes()")});
    if (!gdb.waitForFinished(180000))
        gdb.kill();
    static const QRegularExpression answer(QStringLiteral("^\\$1 = (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = answer.match(QString::fromLatin1(gdb.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 heapKiB = match.captured(1).toLongLong() / 1024;
    return std::pair{heapKiB + filesKiB, QStringLiteral("heap %1 KiB, mapped files %2 KiB").arg(heapKiB).arg(filesKiB)};
}

Holdings holdingsOfProcess(qint64 pid)
{
    Holdings holdings;
    qint64 filesKiB = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "Threads:")
                holdings.threads = fields[1].toInt();
            if (fields.size() >= 2 && fields[0] == "VmRSS:")
                holdings.residentKiB = fields[1].toLongLong();
            if (fields.size() >= 2 && (fields[0] == "RssFile:" || fields[0] == "RssShmem:"))
                filesKiB += fields[1].toLongLong();
        }
    }
    holdings.ownKiB = holdings.residentKiB;
    if (const auto profile = sanitizerProfile(pid))
        std::tie(holdings.ownKiB, holdings.split) = *profile;
    else if (const auto asan = addressSanitizerHoldings(pid, filesKiB))
        std::tie(holdings.ownKiB, holdings.split) = *asan;
    else if (qEnvironmentVariableIsSet("QB_SOAK_ASAN_HEAP"))
        holdings.split = QStringLiteral("gdb could not ask AddressSanitizer for the heap: all of it counted");
    holdings.files = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return holdings;
}

// A small valid PDF of `pages` empty pages, its cross-reference table at the right offsets.
QByteArray pdfOfPages(int pages)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A tiny PNG (one red pixel), the Donut's kind of file.
QByteArray pngPixel()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}

// Lines of the program's log that tell of a fault: sanitizer reports, and warnings of Qt, glib
// and libdbus (the program runs with a message pattern that starts each Qt line with its kind).
const QRegularExpression kSanitizerReport(
    QStringLiteral("ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:"));
const QRegularExpression kWarningLine(
    QStringLiteral("^(warning|critical|fatal): |-(WARNING|CRITICAL) \\*\\*|^dbus\\[\\d+\\]|^process \\d+: "));

} // namespace

// The program in a real headless session for a set time, driven by a seeded random mix of what
// users do with it and around it. It must come out of it alive, without a sanitizer report or an
// unexpected warning, with no key left down, and holding no more than it did after the first
// minute.
class SoakTest : public QObject
{
    Q_OBJECT

    SoakPlan m_plan = SoakPlan::fromEnvironment();
    std::unique_ptr<test::DesktopSession> m_session;
    QRandomGenerator m_random{m_plan.seed};
    qint64 m_program = -1;
    qint64 m_thunar = -1;
    QString m_thunarWindow; // the Thunar window last brought to the front
    QSet<char32_t> m_keyed; // letters beyond ASCII given a key of their own
    AtspiElements m_elements;
    QStringList m_folders;
    QStringList m_trace; // the actions so far, for a failure message
    QMap<QString, std::pair<int, int>> m_tally; // per action: times tried, times it took effect
    int m_merges = 0; // merged files saved so far, each under a name of its own

    QString home() const { return m_session->home(); }
    ProcessResult xdotool(const QStringList &arguments) const
    {
        return m_session->run(QStringLiteral("xdotool"), arguments, 20s);
    }
    void keys(const QStringList &names) const
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
    }
    void typeText(const QString &text)
    {
        giveKeysTo(text);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    }
    // Gives each letter of `text` beyond ASCII a key of its own, as a keyboard for the language
    // has them, the first time it is typed. Otherwise xdotool binds a spare key to the letter just
    // before pressing it and unbinds it after, and a program that reads the keyboard map a moment
    // late takes another letter or none.
    void giveKeysTo(const QString &text)
    {
        QList<char32_t> missing;
        for (const char32_t letter : text.toUcs4())
            if (letter > 0x7f && !m_keyed.contains(letter) && !missing.contains(letter))
                missing << letter;
        if (missing.isEmpty())
            return;
        xcb_connection_t *x = xcb_connect(m_session->display().toLatin1().constData(), nullptr);
        const xcb_setup_t *setup = xcb_get_setup(x);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        xcb_get_keyboard_mapping_reply_t *mapping
            = xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, count), nullptr);
        if (mapping) {
            const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
            const int perKey = mapping->keysyms_per_keycode;
            // Free keys from the top of the range down: those no keyboard has.
            for (int key = count - 1; key >= 0 && !missing.isEmpty(); --key) {
                if (std::any_of(symbols + key * perKey, symbols + (key + 1) * perKey, [](xcb_keysym_t s) { return s != 0; }))
                    continue;
                const char32_t letter = missing.takeFirst();
                const xcb_keysym_t symbol = letter < 0x100 ? letter : 0x1000000 | letter;
                const xcb_keysym_t both[2]{symbol, symbol};
                xcb_change_keyboard_mapping(x, 1, xcb_keycode_t(first + key), 2, both);
                m_keyed.insert(letter);
            }
            free(mapping);
        }
        xcb_flush(x);
        xcb_disconnect(x);
        settle(300ms); // every program takes the new map before the first press
    }
    QPoint pointer() const
    {
        static const QRegularExpression where(QStringLiteral("x:(\\d+) y:(\\d+)"));
        const QRegularExpressionMatch match
            = where.match(QString::fromUtf8(xdotool({QStringLiteral("getmouselocation")}).output));
        return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint();
    }
    // Relative motions only, `pause` apart, as a mouse makes them: the server reports those as
    // raw pointer motion, which is how the program follows the pointer (a warp to the place, as
    // xdotool's `mousemove` does, makes none).
    void moveBy(const QList<QPoint> &steps, std::chrono::milliseconds pause = 8ms) const
    {
        QStringList arguments;
        for (const QPoint &step : steps) {
            if (!arguments.isEmpty())
                arguments << QStringLiteral("sleep") << QString::number(pause.count() / 1000.0);
            arguments << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QString::number(step.x())
                      << QString::number(step.y());
        }
        if (!arguments.isEmpty())
            xdotool(arguments);
    }
    // Moves the pointer to `target` in steps of a few points. The server may accelerate a step,
    // so what is left of the way is gone again until the pointer is there.
    void moveTo(QPoint target) const
    {
        for (int pass = 0; pass < 4; ++pass) {
            const QPoint delta = target - pointer();
            if (delta.manhattanLength() <= 1)
                return;
            const int count = qBound(1, qMax(std::abs(delta.x()), std::abs(delta.y())) / 10, 60);
            QList<QPoint> steps;
            QPoint moved;
            for (int step = 1; step <= count; ++step) {
                const QPoint next(delta.x() * step / count, delta.y() * step / count);
                steps << next - moved;
                moved = next;
            }
            moveBy(steps);
        }
    }
    void clickAt(QPoint point, int button = 1) const
    {
        moveTo(point);
        xdotool({QStringLiteral("click"), QString::number(button)});
    }
    // Lets the program and the others react before the next step.
    void settle(std::chrono::milliseconds time) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < time.count() && m_session->isRunning(m_program))
            QTest::qWait(50);
    }
    int pick(int count) { return int(m_random.bounded(quint32(count))); }
    bool chance(int percent) { return pick(100) < percent; }
    template<typename T> const T &anyOf(const QList<T> &list) { return list.at(pick(int(list.size()))); }

    QStringList windowsOf(const QStringList &search) const
    {
        const ProcessResult found = xdotool(QStringList{QStringLiteral("search")} + search);
        QStringList windows;
        for (const QByteArray &line : found.output.split('\n'))
            if (!line.trimmed().isEmpty())
                windows << QString::fromLatin1(line.trimmed());
        return windows;
    }
    // Thunar's folder windows. GTK keeps tiny windows of its own mapped off the screen (for drags
    // and the clipboard); they carry Thunar's class but are nothing a user sees or activates.
    QStringList thunarWindows() const
    {
        QStringList windows = windowsOf({QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("Thunar")});
        windows.removeIf([&](const QString &window) {
            const auto frame = frameOf(window);
            return !frame || frame->width() < 100 || frame->height() < 100;
        });
        return windows;
    }
    std::optional<QRect> frameOf(const QString &window) const
    {
        const ProcessResult geometry
            = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        QMap<QByteArray, int> values;
        for (const QByteArray &line : geometry.output.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        if (!values.contains("WIDTH"))
            return std::nullopt;
        return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    }
    std::optional<QRect> trayIcon() const
    {
        for (const QRect &frame : m_session->shownWindows(m_program))
            if (frame.width() > 0 && frame.width() <= 64 && frame.height() <= 64)
                return frame;
        return std::nullopt;
    }
    // The Thunar window in front after activating one at random; none when Thunar shows none.
    std::optional<QRect> activateThunar()
    {
        // With none open, the user opens one first.
        if (thunarWindows().isEmpty())
            openThunarWindow();
        const QStringList windows = thunarWindows();
        if (windows.isEmpty())
            return std::nullopt;
        m_thunarWindow = anyOf(windows);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_thunarWindow});
        return frameOf(m_thunarWindow);
    }
    // Shows `folder` in the Thunar window in front, through its location entry, unless it shows
    // it already. The window's title names the folder it shows.
    bool showFolder(const QString &folder)
    {
        if (folderShown() == folder)
            return true;
        keys({QStringLiteral("ctrl+l")});
        typeText(folder);
        keys({QStringLiteral("Return")});
        return test::waitUntil([&] { return folderShown() == folder; }, 5s);
    }
    // The rows of the Thunar window in front whose file names end with one of `kinds`, their
    // frames on the screen, read from its interface tree.
    QList<QRect> thunarFiles(const QStringList &kinds)
    {
        const qint64 pid = xdotool({QStringLiteral("getwindowpid"), m_thunarWindow}).output.trimmed().toLongLong();
        const AXElementRef window = axElement(m_elements.application(pid, 3s), ax::focusedWindow).value_or(nullptr);
        QList<QRect> rows;
        if (!window)
            return rows;
        axFind(window, [&](const AXElementRef &element) {
            const QString name = axString(element, ax::title).value_or(QString());
            if (std::none_of(kinds.cbegin(), kinds.cend(), [&](const QString &kind) { return name.endsWith(kind); })
                || !axBool(element, ax::showing).value_or(false))
                return false;
            if (const auto frame = axFrame(element); frame && !frame->isEmpty())
                rows << frame->toRect();
            return false;
        });
        return rows;
    }
    // The file list of the Thunar window in front, its frame.
    std::optional<QRect> thunarList()
    {
        const qint64 pid = xdotool({QStringLiteral("getwindowpid"), m_thunarWindow}).output.trimmed().toLongLong();
        const AXElementRef window = axElement(m_elements.application(pid, 3s), ax::focusedWindow).value_or(nullptr);
        const AXElementRef list = !window ? nullptr : axFindControl(window, [](const AXElementRef &element) {
            const QString role = axString(element, ax::role).value_or(QString());
            return (role == QLatin1String("AXTable") || role == QLatin1String("AXOutline"))
                && axBool(element, ax::showing).value_or(false);
        });
        const auto frame = axFrame(list);
        return frame && !frame->isEmpty() ? std::optional(frame->toRect()) : std::nullopt;
    }
    // Presses the left button on a picture or PDF in a Thunar window (its folder shown first)
    // and moves on until Thunar may take it for a drag; the button stays down. False when no
    // such file was there to press.
    bool pressOnThunarFile()
    {
        if (!activateThunar())
            return false;
        const bool pictures = chance(50);
        if (!showFolder(home() + (pictures ? QStringLiteral("/ảnh") : QStringLiteral("/pdf"))))
            return false;
        const QList<QRect> rows = thunarFiles({pictures ? QStringLiteral(".png") : QStringLiteral(".pdf")});
        if (rows.isEmpty())
            return false;
        const QRect row = anyOf(rows);
        // On the name, a little past its start, where a press takes the file rather than starts
        // a rubber band.
        moveTo({row.left() + qMin(40, row.width() / 2), row.center().y()});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        moveBy({{6, 3}, {6, 3}, {6, 3}, {6, 3}});
        return true;
    }
    // The frames of the program's shown windows besides its tray icon.
    QList<QRect> programFrames() const
    {
        QList<QRect> frames;
        for (const QRect &frame : m_session->shownWindows(m_program))
            if (frame.width() > 64 || frame.height() > 64)
                frames << frame;
        return frames;
    }
    // A window of the program that shows now and was not among `before`.
    std::optional<QRect> newProgramWindow(const QList<QRect> &before) const
    {
        for (const QRect &frame : programFrames())
            if (!before.contains(frame))
                return frame;
        return std::nullopt;
    }
    // The first shown element of the program's interface that `match` accepts, its frame.
    std::optional<QRect> programElement(const std::function<bool(const AXElementRef &)> &match)
    {
        const AXElementRef application = m_elements.application(m_program, 3s);
        if (!application)
            return std::nullopt;
        const AXElementRef found = axFind(application, [&](const AXElementRef &element) {
            return match(element) && axBool(element, ax::showing).value_or(false);
        });
        const auto position = axPosition(found);
        const auto size = axSize(found);
        if (!found || !position || !size)
            return std::nullopt;
        return QRectF(*position, *size).toRect();
    }
    // A shown element of the program's interface named one of `names` (the same text in either
    // language), its frame on the screen.
    std::optional<QRect> programElementNamed(const QStringList &names)
    {
        return programElement([&](const AXElementRef &element) {
            return names.contains(axString(element, ax::title).value_or(QString()));
        });
    }
    // A window of the program that shows within `time` and was not among `before`. Windows are
    // told apart by their frames, not counted: a notice or a preview of an earlier action may go
    // meanwhile.
    std::optional<QRect> programWindowShows(const QList<QRect> &before, std::chrono::milliseconds time)
    {
        std::optional<QRect> shown;
        test::waitUntil([&] { return (shown = newProgramWindow(before)).has_value(); }, time);
        return shown;
    }
    // Whether a shown window of the program has a title that `titles` (a pattern) matches (xdotool
    // takes a window that meets any one condition unless told otherwise).
    bool programWindowTitled(const QString &titles, std::chrono::milliseconds time)
    {
        return test::waitUntil([&] {
            return !windowsOf({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(m_program), QStringLiteral("--name"), titles})
                        .isEmpty();
        }, time);
    }
    QString windowTitle(const QString &window) const
    {
        return QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), window}).output.trimmed());
    }
    // Chooses an entry of the tray icon's menu by the keyboard, `moves` presses of Down (or of Up,
    // counted from the end, when negative), and tells whether a window titled as `titles` showed.
    // Qt leaves popup menus out of the accessibility tree, so the entries cannot be found by name.
    bool chooseFromTrayMenu(int moves, const QString &titles)
    {
        const auto icon = trayIcon();
        if (!icon)
            return false;
        clickAt(icon->center(), 3);
        settle(700ms);
        QStringList presses;
        for (int i = 0; i < std::abs(moves); ++i)
            presses << QString::fromLatin1(moves > 0 ? "Down" : "Up");
        keys(presses << QStringLiteral("Return"));
        return programWindowTitled(titles, 10s);
    }

    // The actions, each what a user does in a few seconds. Each tells whether it took effect (a
    // window showed, a folder changed, a file was written), so the run can say what it exercised.
    bool openThunarWindow()
    {
        const QString folder = anyOf(m_folders);
        const qsizetype before = thunarWindows().size();
        if (before == 0 || !m_session->isRunning(m_thunar)) {
            if (m_thunar > 0)
                m_session->end(m_thunar);
            m_thunar = m_session->start(QStringLiteral("thunar"), {folder});
        } else {
            m_session->run(QStringLiteral("thunar"), {folder}, 15s); // handed to the running one
        }
        return test::waitUntil([&] { return thunarWindows().size() > before; }, 15s);
    }
    // One of several windows closed, now and then the last one.
    bool closeThunarWindow()
    {
        const qsizetype shown = thunarWindows().size();
        if (shown == 0 || (shown == 1 && !chance(30)))
            openThunarWindow();
        const qsizetype before = thunarWindows().size();
        if (before == 0 || !activateThunar())
            return false;
        // Ctrl+W closes a tab; a window that has several (see thunarTabs) goes with its last one.
        for (int tab = 0; tab < 4; ++tab) {
            keys({QStringLiteral("ctrl+w")});
            if (test::waitUntil([&] { return thunarWindows().size() < before; }, 2s))
                return true;
        }
        return false;
    }
    bool thunarTabs()
    {
        if (!activateThunar())
            return false;
        keys({QStringLiteral("ctrl+t")});
        settle(400ms);
        if (chance(60))
            keys({QStringLiteral("ctrl+w")});
        else
            keys({QStringLiteral("ctrl+Page_Up")});
        return true;
    }
    // The folder of the Thunar window in front named in its title, one of the run's folders;
    // empty for a folder outside them.
    QString folderShown() const
    {
        const QString title = windowTitle(m_thunarWindow);
        for (const QString &folder : m_folders)
            if (title.startsWith(QFileInfo(folder).fileName() + QStringLiteral(" - ")))
                return folder;
        return {};
    }
    // Another folder in the front Thunar window: one typed in its location entry, the parent, or
    // back. Up from outside the run's folders would climb to the root, and back has nowhere to go
    // in a new window, so a folder is typed then; the title names the folder shown.
    bool moveBetweenFolders()
    {
        if (!activateThunar())
            return false;
        const QString before = windowTitle(m_thunarWindow);
        const auto changed = [&](std::chrono::milliseconds time) {
            return test::waitUntil([&] { return windowTitle(m_thunarWindow) != before; }, time);
        };
        const QString shown = folderShown();
        const int way = shown.isEmpty() ? 0 : pick(3);
        if (way == 1) {
            keys({QStringLiteral("alt+Up")});
            return changed(3s);
        }
        if (way == 2) {
            keys({QStringLiteral("alt+Left")});
            if (changed(1s))
                return true;
        }
        QStringList others = m_folders;
        others.removeAll(shown);
        keys({QStringLiteral("ctrl+l")});
        typeText(anyOf(others));
        keys({QStringLiteral("Return")});
        return changed(3s);
    }
    // Letters typed over Thunar's list open the search panel; then moves, follow and reveal.
    bool typeInThunar()
    {
        const auto frame = activateThunar();
        if (!frame)
            return false;
        const auto list = thunarList();
        if (!list)
            return false;
        const QList<QRect> before = programFrames();
        // Into the list, near its foot: on the last rows or below them.
        clickAt({list->left() + list->width() * 2 / 3, list->bottom() - 12});
        typeText(anyOf(QStringList{QStringLiteral("tai"), QStringLiteral("bao cao"), QStringLiteral("anh"),
                                   QStringLiteral("hợp"), QStringLiteral("x_1")}));
        const std::optional<QRect> panel = programWindowShows(before, 3s);
        panelKeys(panel);
        return panel.has_value();
    }
    bool panelFromTray()
    {
        const auto icon = trayIcon();
        if (!icon)
            return false;
        const QList<QRect> before = programFrames();
        clickAt(icon->center());
        const std::optional<QRect> panel = programWindowShows(before, 3s);
        typeText(anyOf(QStringList{QStringLiteral("pdf"), QStringLiteral("tài liệu"), QStringLiteral("png"),
                                   QStringLiteral("sub")}));
        settle(500ms);
        panelKeys(panel);
        return panel.has_value();
    }
    // Moves in the panel, perhaps a reveal, then Escape until the panel has gone: in the panel's
    // own field the first one clears a typed query and the second closes it.
    void panelKeys(const std::optional<QRect> &panel)
    {
        const int moves = 1 + pick(4);
        for (int i = 0; i < moves; ++i) {
            keys({anyOf(QStringList{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Up"),
                                    QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("BackSpace")})});
            settle(300ms);
        }
        if (chance(25))
            keys({QStringLiteral("ctrl+Return")}); // reveal
        settle(500ms);
        keys({QStringLiteral("Escape")});
        if (panel && !test::waitUntil([&] { return !programFrames().contains(*panel); }, 1s))
            keys({QStringLiteral("Escape")});
    }
    bool altTab()
    {
        const QList<QRect> before = programFrames();
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        const int presses = 1 + pick(3);
        for (int i = 0; i < presses; ++i) {
            keys({QStringLiteral("Tab")});
            settle(300ms);
        }
        const bool shown = programWindowShows(before, 2s).has_value(); // the switcher
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        return shown;
    }
    // Where the panel shows the window's taskbar button: panels put its place on the window.
    std::optional<QRect> taskbarButton(const QString &window) const
    {
        static const QRegularExpression numbers(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        const QRegularExpressionMatch match = numbers.match(QString::fromLatin1(
            m_session->run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON_GEOMETRY")})
                .output));
        if (!match.hasMatch())
            return std::nullopt;
        const QRect button(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                           match.captured(4).toInt());
        return button.isEmpty() ? std::nullopt : std::optional(button);
    }
    // The pointer comes to rest on a Thunar window's taskbar button: a preview of Thunar's
    // windows shows above it; the pointer may go on onto the preview, then away.
    bool taskbarHover()
    {
        if (thunarWindows().isEmpty())
            openThunarWindow();
        const QStringList windows = thunarWindows();
        const auto button = windows.isEmpty() ? std::nullopt : taskbarButton(anyOf(windows));
        if (!button)
            return false;
        const QList<QRect> before = programFrames();
        // Slowing down onto it, as a hand does.
        moveTo(button->center() - QPoint(8, 0));
        moveBy({{2, 0}, {2, 0}, {2, 0}, {2, 0}}, 30ms);
        const std::optional<QRect> preview = programWindowShows(before, 5s);
        if (preview && chance(50)) {
            moveTo(preview->center());
            settle(800ms);
        }
        moveTo({640, 300});
        settle(500ms);
        return preview.has_value();
    }
    // A press on a file in Thunar's list, Shift held while it moves: the Donut opens around the
    // pointer; the drop lands on one of its segments, or the drag is called off.
    bool shiftDrag()
    {
        // The ring of the last drag may still be fading out where this one would open.
        const auto isRing = [](const QRect &frame) { return frame.width() == frame.height(); };
        test::waitUntil([&] {
            const QList<QRect> shown = programFrames();
            return std::none_of(shown.cbegin(), shown.cend(), isRing);
        }, 3s);
        const QList<QRect> before = programFrames();
        if (!pressOnThunarFile()) {
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            return false;
        }
        xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
        // Small moves keep motion coming while the program decides, as a hand's would.
        int nudge = 3;
        std::optional<QRect> ring;
        test::waitUntil(
            [&] {
                moveBy({{nudge = -nudge, 1}});
                ring = newProgramWindow(before);
                return ring && isRing(*ring);
            },
            5s);
        const bool opened = ring && isRing(*ring);
        if (opened && chance(70)) {
            const double angle = pick(360) * M_PI / 180;
            moveTo(ring->center() + QPoint(int(150 * std::cos(angle)), int(150 * std::sin(angle))));
            moveBy({{1, 0}, {-1, 0}});
            settle(500ms);
        } else {
            keys({QStringLiteral("Escape")});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
        settle(800ms);
        return opened;
    }
    // A drag out of Thunar shaken sideways opens a shelf; the file is dropped on it or the drag
    // is called off, and the shelf is closed again.
    bool shake()
    {
        const QList<QRect> before = programFrames();
        if (!pressOnThunarFile()) {
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            return false;
        }
        // Sideways and back, six runs of 60 points, until a shelf shows; a hand shakes again when
        // nothing came of it.
        std::optional<QRect> shelf;
        for (int round = 0; round < 5 && !shelf; ++round) {
            QList<QPoint> swings;
            for (int run = 0; run < 6; ++run)
                for (int step = 0; step < 4; ++step)
                    swings << QPoint(run % 2 ? -15 : 15, 0);
            moveBy(swings);
            test::waitUntil([&] { return (shelf = newProgramWindow(before)).has_value(); }, 800ms);
        }
        if (shelf && chance(50)) {
            moveTo(shelf->center());
            moveBy({{1, 0}, {-1, 0}});
            settle(500ms);
        } else {
            keys({QStringLiteral("Escape")});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        settle(600ms);
        if (shelf)
            closeShelves();
        return shelf.has_value();
    }
    // Each open shelf closed by its close button.
    void closeShelves()
    {
        const QStringList names{QStringLiteral("Đóng kệ"), QStringLiteral("Close shelf")};
        for (int i = 0; i < 4; ++i) {
            const auto button = programElement([&](const AXElementRef &element) {
                return names.contains(axString(element, ax::description).value_or(QString()))
                    || names.contains(axString(element, ax::title).value_or(QString()));
            });
            if (!button)
                return;
            clickAt(button->center());
            settle(500ms);
        }
    }
    // An Open or Save dialog of another program, with clicks on Thunar that move it there.
    bool fileDialog()
    {
        QStringList arguments{QStringLiteral("--file-selection")};
        if (chance(50))
            arguments << QStringLiteral("--save");
        const qint64 zenity = m_session->start(QStringLiteral("zenity"), arguments);
        const bool shown = test::waitUntil([&] { return m_session->hasWindow(zenity); }, 15s);
        settle(500ms);
        bool clicked = false;
        for (int i = 0; i < 1 + pick(2); ++i) {
            if (const auto frame = activateThunar()) {
                clickAt({frame->center().x(), frame->top() + 90});
                clicked = true;
            }
            settle(900ms);
        }
        m_session->end(zenity);
        return shown && clicked;
    }
    // Types a path into the focused field of a file dialog and accepts it; Qt's dialog may first
    // take Return for its completion list, so a dialog still open gets a second one.
    void typeIntoFileDialog(const QString &path, const QString &dialogTitles)
    {
        keys({QStringLiteral("ctrl+a")});
        typeText(path);
        settle(400ms);
        keys({QStringLiteral("Return")});
        settle(800ms);
        if (programWindowTitled(dialogTitles, 0ms))
            keys({QStringLiteral("Return")});
    }
    // The merge window: PDFs added through its Open dialog, pages edited, the result saved. It
    // took effect when the saved file is there.
    bool mergeWindow()
    {
        const QString window = QStringLiteral("Hợp nhất PDF|Merge PDFs");
        const QString dialog = QStringLiteral("Chọn các file PDF|Choose the PDF files|Save");
        // Down reaches the entry third while the drop shelf is on, second while it is off.
        if (!chooseFromTrayMenu(3, window)) {
            keys({QStringLiteral("Escape"), QStringLiteral("ctrl+w")});
            if (!chooseFromTrayMenu(2, window)) {
                keys({QStringLiteral("Escape"), QStringLiteral("ctrl+w")});
                return false;
            }
        }
        // A window opened from the tray menu may come up behind the one in front: the user
        // brings it forward before using its keys.
        for (const QString &shown : windowsOf({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                              QString::number(m_program), QStringLiteral("--name"), window}))
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown});
        settle(800ms);
        const QStringList pdfs = QDir(home() + QStringLiteral("/pdf")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        for (int i = 0; i < 1 + pick(2) && !pdfs.isEmpty(); ++i) {
            keys({QStringLiteral("ctrl+o")});
            settle(1500ms);
            typeIntoFileDialog(home() + QStringLiteral("/pdf/") + anyOf(pdfs), dialog);
            settle(1500ms);
        }
        // An undo comes with its redo: alone it could take back the files just added.
        const QList<QStringList> edits{{QStringLiteral("ctrl+a")},
                                       {QStringLiteral("ctrl+d")},
                                       {QStringLiteral("ctrl+bracketright")},
                                       {QStringLiteral("ctrl+bracketleft")},
                                       {QStringLiteral("ctrl+z"), QStringLiteral("ctrl+shift+z")}};
        for (int i = 0; i < 2 + pick(4); ++i) {
            keys(anyOf(edits));
            settle(300ms);
        }
        const QString saved = home() + QStringLiteral("/gộp/kết quả %1.pdf").arg(++m_merges);
        QDir().mkpath(QFileInfo(saved).absolutePath());
        keys({QStringLiteral("ctrl+s")});
        settle(1500ms);
        typeIntoFileDialog(saved, dialog);
        const bool written = test::waitUntil([&] { return QFileInfo(saved).size() > 0; }, 20s);
        keys({QStringLiteral("Escape")});
        settle(300ms);
        closeProgramWindow(window);
        return written;
    }
    // Closes the program's window titled as `titles` the way the window manager closes windows
    // (Alt+F4): the program's windows take no Ctrl+W.
    void closeProgramWindow(const QString &titles)
    {
        const QStringList shown = windowsOf({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(m_program), QStringLiteral("--name"), titles});
        for (const QString &window : shown) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
            keys({QStringLiteral("alt+F4")});
        }
        test::waitUntil([&] { return !programWindowTitled(titles, 0ms); }, 3s);
    }
    // Settings toggled on and off, and the language switched.
    bool settings()
    {
        // Up from the end: quit, then settings.
        if (!chooseFromTrayMenu(-2, QStringLiteral("Cài đặt|Settings"))) {
            keys({QStringLiteral("Escape")});
            return false;
        }
        settle(1500ms);
        const AXElementRef application = m_elements.application(m_program, 3s);
        QList<QRect> boxes;
        axFind(application, [&](const AXElementRef &element) {
            if (axString(element, ax::role) == QLatin1String("AXCheckBox") && axBool(element, ax::showing).value_or(false)) {
                const auto position = axPosition(element);
                const auto size = axSize(element);
                if (position && size)
                    boxes << QRectF(*position, *size).toRect();
            }
            return false;
        });
        if (!boxes.isEmpty()) {
            const QRect box = anyOf(boxes);
            clickAt(box.center());
            settle(700ms);
            clickAt(box.center());
        }
        settle(500ms);
        if (chance(40)) {
            if (const auto language = programElementNamed({anyOf(QStringList{QStringLiteral("Tiếng Việt"), QStringLiteral("English (US)")})}))
                clickAt(language->center());
            settle(1s);
        }
        closeProgramWindow(QStringLiteral("Cài đặt|Settings"));
        return !boxes.isEmpty();
    }

    // Back to a quiet state between measures: nothing pressed, no panel, no window of ours. A
    // hidden panel is released 20 s after it hides and the allocator is then asked to give its
    // free pages back, and the worker pool lets its idle threads go after 30 s; the wait lets
    // that happen, so a measure after a burst of work sees what the program keeps rather than
    // what it is about to let go.
    void tidy()
    {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        for (const char *key : {"shift", "alt", "ctrl"})
            xdotool({QStringLiteral("keyup"), QString::fromLatin1(key)});
        keys({QStringLiteral("Escape"), QStringLiteral("Escape")});
        settle(35s);
    }
    // Each action as "name took effect/tried": an action that rarely took effect exercised little.
    QString tally() const
    {
        QStringList done;
        for (auto it = m_tally.cbegin(); it != m_tally.cend(); ++it)
            done << QStringLiteral("%1 %2/%3").arg(it.key()).arg(it->second).arg(it->first);
        return done.join(QStringLiteral(", "));
    }
    // The program's memory map with each mapping's resident size, kept for a look after the run.
    void keepMemoryMap(const QString &moment) const
    {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(m_program));
        QFile kept(test::outputFolder() + QStringLiteral("/soak-smaps-%1.txt").arg(moment));
        if (smaps.open(QIODevice::ReadOnly) && kept.open(QIODevice::WriteOnly | QIODevice::Truncate))
            kept.write(smaps.readAll());
    }
    Holdings holdings() const
    {
        Holdings now = holdingsOfProcess(m_program);
        now.windows = int(windowsOf({QStringLiteral("--pid"), QString::number(m_program)}).size());
        return now;
    }

    // Keys and buttons the X server still has down.
    QStringList pressedKeys() const
    {
        QStringList pressed;
        xcb_connection_t *x = xcb_connect(m_session->display().toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            return {QStringLiteral("(no display)")};
        }
        if (xcb_query_keymap_reply_t *keymap = xcb_query_keymap_reply(x, xcb_query_keymap(x), nullptr)) {
            for (int code = 8; code < 256; ++code)
                if (keymap->keys[code / 8] & (1 << (code % 8)))
                    pressed << QStringLiteral("keycode %1").arg(code);
            free(keymap);
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        if (xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(x, xcb_query_pointer(x, root), nullptr)) {
            if (pointer->mask & 0xff00)
                pressed << QStringLiteral("pointer buttons %1").arg(pointer->mask >> 8, 0, 2);
            free(pointer);
        }
        xcb_disconnect(x);
        return pressed;
    }

    QString programLog() const
    {
        QFile file(m_session->logPath(m_program));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QList<QRegularExpression> expectedWarnings() const
    {
        QList<QRegularExpression> expected;
        QFile file(QStringLiteral(QB_SOAK_EXPECTED_WARNINGS));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                    expected << QRegularExpression(QString::fromUtf8(line.trimmed()));
        }
        return expected;
    }
    QStringList faultLines() const
    {
        const QList<QRegularExpression> expected = expectedWarnings();
        QStringList faults;
        for (const QString &line : programLog().split(QLatin1Char('\n'))) {
            if (line.contains(kSanitizerReport)) {
                faults << line;
                continue;
            }
            if (!line.contains(kWarningLine))
                continue;
            if (std::none_of(expected.cbegin(), expected.cend(), [&](const QRegularExpression &e) { return line.contains(e); }))
                faults << line;
        }
        return faults;
    }
    QString failure(const QString &what) const
    {
        return QStringLiteral("%1 (seed %2; last actions: %3)\n%4")
            .arg(what)
            .arg(m_plan.seed)
            .arg(m_trace.mid(qMax(0, int(m_trace.size()) - 12)).join(QStringLiteral(", ")))
            .arg(m_session->log(m_program));
    }

    void makeHome()
    {
        const QDir root(home());
        const QStringList files{QStringLiteral("tài liệu/bao cáo 1.txt"), QStringLiteral("tài liệu/bao cáo 2.txt"),
                                QStringLiteral("tài liệu/sub/ghi chú.txt"), QStringLiteral("việc/x_1.txt"),
                                QStringLiteral("việc/kế hoạch.odt")};
        for (const QString &file : files)
            QVERIFY(test::writeFile(root.filePath(file), "soak"));
        for (int i = 0; i < 6; ++i) {
            QVERIFY(test::writeFile(root.filePath(QStringLiteral("ảnh/anh %1.png").arg(i)), pngPixel()));
            QVERIFY(test::writeFile(root.filePath(QStringLiteral("pdf/hợp đồng %1.pdf").arg(i)), pdfOfPages(1 + i % 3)));
        }
        for (int i = 0; i < 300; ++i)
            QVERIFY(test::writeFile(root.filePath(QStringLiteral("nhiều/tệp %1.txt").arg(i, 3, 10, QLatin1Char('0'))), "x"));
        for (const char *folder : {"", "tài liệu", "tài liệu/sub", "việc", "ảnh", "pdf", "nhiều"})
            m_folders << root.filePath(QString::fromUtf8(folder));
    }

private slots:
    void initTestCase()
    {
        // Each Qt message of the program starts with its kind, so warnings can be told apart.
        qputenv("QT_MESSAGE_PATTERN", "%{type}: %{if-category}%{category}: %{endif}%{message}");
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        QVERIFY(m_session->useThunarListView());
        QVERIFY(m_session->freeAltTab());
        makeHome();
        qInfo("soak: %s for %d s, seed %u", qPrintable(m_plan.program), m_plan.seconds, m_plan.seed);
    }
    void cleanupTestCase()
    {
        // The program's whole log stays for a look after the run.
        const QString kept = test::outputFolder() + QStringLiteral("/soak-program.log");
        QFile::remove(kept);
        if (m_program > 0)
            QFile::copy(m_session->logPath(m_program), kept);
        m_session.reset();
    }

    void programSurvivesUse()
    {
        m_thunar = m_session->start(QStringLiteral("thunar"), {m_folders.first()});
        QVERIFY2(test::waitUntil([&] { return !thunarWindows().isEmpty(); }, 60s), qPrintable(m_session->log(m_thunar)));
        m_program = m_session->start(m_plan.program);
        QVERIFY(m_program > 0);
        QVERIFY2(test::waitUntil([&] { return trayIcon().has_value() || !m_session->isRunning(m_program); }, 120s)
                     && m_session->isRunning(m_program),
                 qPrintable(m_session->log(m_program)));

        QList<std::pair<const char *, std::function<bool()>>> actions{
            {"thunar-open", [&] { return openThunarWindow(); }},   {"thunar-close", [&] { return closeThunarWindow(); }},
            {"thunar-tabs", [&] { return thunarTabs(); }},         {"folder-move", [&] { return moveBetweenFolders(); }},
            {"folder-move", [&] { return moveBetweenFolders(); }}, {"type-in-thunar", [&] { return typeInThunar(); }},
            {"type-in-thunar", [&] { return typeInThunar(); }},    {"panel-from-tray", [&] { return panelFromTray(); }},
            {"panel-from-tray", [&] { return panelFromTray(); }},  {"alt-tab", [&] { return altTab(); }},
            {"taskbar-hover", [&] { return taskbarHover(); }},     {"shift-drag", [&] { return shiftDrag(); }},
            {"shake", [&] { return shake(); }},                    {"file-dialog", [&] { return fileDialog(); }},
            {"merge-window", [&] { return mergeWindow(); }},       {"settings", [&] { return settings(); }},
        };
        if (!m_plan.actions.isEmpty())
            actions.removeIf([&](const auto &action) { return !m_plan.actions.contains(QLatin1String(action.first)); });
        QVERIFY2(!actions.isEmpty(), "QB_SOAK_ACTIONS names no action");

        // The run starts with a round of every action in a seeded order: what an action loads
        // the first time (libraries, windows built on first use, their caches) is then in the
        // first minute's level, which is taken once the round is done, and what the rest of the
        // run adds is growth rather than first use.
        QList<qsizetype> firstRound;
        for (qsizetype i = 0; i < actions.size(); ++i)
            firstRound.insert(pick(int(firstRound.size()) + 1), i);
        QElapsedTimer clock;
        clock.start();
        std::optional<Holdings> afterFirstMinute;
        qint64 nextReport = 300000;
        while (clock.elapsed() < qint64(m_plan.seconds) * 1000) {
            const auto &[name, action] = firstRound.isEmpty() ? anyOf(actions) : actions.at(firstRound.takeFirst());
            m_trace << QString::fromLatin1(name);
            const bool acted = action();
            if (!acted)
                m_trace.last() += QStringLiteral(" (no effect)");
            auto &[tried, tookEffect] = m_tally[QString::fromLatin1(name)];
            ++tried;
            tookEffect += acted ? 1 : 0;
            QVERIFY2(m_session->isRunning(m_program), qPrintable(failure(QStringLiteral("the program ended"))));
            // A line every five minutes, in the midst of use, to follow a long run.
            if (clock.elapsed() >= nextReport) {
                nextReport += 300000;
                qInfo("soak: at %lld s, %lld actions (took effect/tried: %s): %s", qlonglong(clock.elapsed() / 1000),
                      qlonglong(m_trace.size()), qPrintable(tally()), qPrintable(holdings().toString()));
            }
            if (!afterFirstMinute && firstRound.isEmpty() && clock.elapsed() >= 60000) {
                tidy();
                afterFirstMinute = holdings();
                keepMemoryMap(QStringLiteral("first-minute"));
                qInfo("soak: after the first minute (%lld s, %lld actions): %s", qlonglong(clock.elapsed() / 1000),
                      qlonglong(m_trace.size()), qPrintable(afterFirstMinute->toString()));
            }
        }
        tidy();
        QVERIFY2(m_session->isRunning(m_program), qPrintable(failure(QStringLiteral("the program ended"))));
        const Holdings atEnd = holdings();
        keepMemoryMap(QStringLiteral("end"));
        qInfo("soak: %lld actions, took effect/tried: %s; at the end: %s", qlonglong(m_trace.size()),
              qPrintable(tally()), qPrintable(atEnd.toString()));

        const QStringList faults = faultLines();
        QVERIFY2(faults.isEmpty(), qPrintable(failure(QStringLiteral("the program reported:\n") + faults.join(QLatin1Char('\n')))));
        const QStringList pressed = pressedKeys();
        QVERIFY2(pressed.isEmpty(), qPrintable(failure(QStringLiteral("still down: ") + pressed.join(QStringLiteral(", ")))));
        QVERIFY(afterFirstMinute.has_value());
        // Windows, threads and descriptors come and go with what is open; back in a quiet state
        // the program holds what it held then, give or take a few a pool has not let go yet.
        const QString grew = QStringLiteral("grew from %1 to %2").arg(afterFirstMinute->toString(), atEnd.toString());
        QVERIFY2(atEnd.windows <= afterFirstMinute->windows + 4, qPrintable(failure(QStringLiteral("X windows ") + grew)));
        QVERIFY2(atEnd.threads <= afterFirstMinute->threads + 6, qPrintable(failure(QStringLiteral("threads ") + grew)));
        QVERIFY2(atEnd.files <= afterFirstMinute->files + 8, qPrintable(failure(QStringLiteral("descriptors ") + grew)));
        QVERIFY2(atEnd.ownKiB * 100 <= afterFirstMinute->ownKiB * 120,
                 qPrintable(failure(QStringLiteral("resident memory ") + grew)));

        // It quits when asked, and nothing is reported on the way out either.
        const qint64 program = m_program;
        ::kill(pid_t(program), SIGTERM);
        QVERIFY2(test::waitUntil([&] { return !m_session->isRunning(program); }, 60s), "the program did not quit");
        const QStringList atQuit = faultLines();
        QVERIFY2(atQuit.isEmpty(), qPrintable(failure(QStringLiteral("at quit:\n") + atQuit.join(QLatin1Char('\n')))));
    }
};

int main(int argc, char *argv[])
{
    // The run takes as long as it is asked to, beyond the test library's limit for one function.
    const int seconds = SoakPlan::fromEnvironment().seconds;
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(seconds) + 600) * 1000));
    QCoreApplication application(argc, argv);
    SoakTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Soak.moc"
