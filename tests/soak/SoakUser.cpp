#include "SoakUser.h"

#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTest>
#include <xcb/xcb.h>

using namespace std::chrono_literals;

namespace qb::soak {

SoakUser::SoakUser(test::DesktopSession &session, quint32 seed)
    : m_session(session)
    , m_random(seed)
{ }

ProcessResult SoakUser::xdotool(const QStringList &arguments) const
{
    return m_session.run(QStringLiteral("xdotool"), arguments, 20s);
}

void SoakUser::keys(const QStringList &names) const
{
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
}

void SoakUser::typeText(const QString &text)
{
    giveKeysTo(text);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

// Gives each letter of `text` beyond ASCII a key of its own, as a keyboard for the language
// has them, the first time it is typed. Otherwise xdotool binds a spare key to the letter just
// before pressing it and unbinds it after, and a program that reads the keyboard map a moment
// late takes another letter or none.
void SoakUser::giveKeysTo(const QString &text)
{
    QList<char32_t> missing;
    for (const char32_t letter : text.toUcs4())
        if (letter > 0x7f && !m_keyed.contains(letter) && !missing.contains(letter))
            missing << letter;
    if (missing.isEmpty())
        return;
    xcb_connection_t *x = xcb_connect(m_session.display().toLatin1().constData(), nullptr);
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
            if (std::any_of(symbols + key * perKey, symbols + (key + 1) * perKey,
                            [](xcb_keysym_t s) { return s != 0; }))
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

QPoint SoakUser::pointer() const
{
    return m_session.pointer().value_or(QPoint());
}

// Relative motions only, `pause` apart, as a mouse makes them: the server reports those as
// raw pointer motion, which is how the program follows the pointer (a warp to the place, as
// xdotool's `mousemove` does, makes none).
void SoakUser::moveBy(const QList<QPoint> &steps, std::chrono::milliseconds pause) const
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
void SoakUser::moveTo(QPoint target) const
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

void SoakUser::clickAt(QPoint point, int button) const
{
    moveTo(point);
    xdotool({QStringLiteral("click"), QString::number(button)});
}

// Lets the program and the others react before the next step.
void SoakUser::settle(std::chrono::milliseconds time) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count() && m_session.isRunning(m_program))
        QTest::qWait(50);
}

// Keys and buttons the X server still has down.
QStringList SoakUser::pressedKeys() const
{
    QStringList pressed;
    xcb_connection_t *x = xcb_connect(m_session.display().toLatin1().constData(), nullptr);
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

QStringList SoakUser::windowsOf(const QStringList &search) const
{
    const ProcessResult found = xdotool(QStringList{QStringLiteral("search")} + search);
    QStringList windows;
    for (const QByteArray &line : found.output.split('\n'))
        if (!line.trimmed().isEmpty())
            windows << QString::fromLatin1(line.trimmed());
    return windows;
}

std::optional<QRect> SoakUser::frameOf(const QString &window) const
{
    const ProcessResult geometry = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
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

QString SoakUser::windowTitle(const QString &window) const
{
    return QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), window}).output.trimmed());
}

std::optional<QRect> SoakUser::trayIcon() const
{
    for (const QRect &frame : m_session.shownWindows(m_program))
        if (frame.width() > 0 && frame.width() <= 64 && frame.height() <= 64)
            return frame;
    return std::nullopt;
}

// The frames of the program's shown windows besides its tray icon.
QList<QRect> SoakUser::programFrames() const
{
    QList<QRect> frames;
    for (const QRect &frame : m_session.shownWindows(m_program))
        if (frame.width() > 64 || frame.height() > 64)
            frames << frame;
    return frames;
}

// A window of the program that shows now and was not among `before`.
std::optional<QRect> SoakUser::newProgramWindow(const QList<QRect> &before) const
{
    for (const QRect &frame : programFrames())
        if (!before.contains(frame))
            return frame;
    return std::nullopt;
}

// The first shown element of the program's interface that `match` accepts, its frame.
std::optional<QRect> SoakUser::programElement(const std::function<bool(const AXElementRef &)> &match)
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
std::optional<QRect> SoakUser::programElementNamed(const QStringList &names)
{
    return programElement(
        [&](const AXElementRef &element) { return names.contains(axString(element, ax::title).value_or(QString())); });
}

// A window of the program that shows within `time` and was not among `before`. Windows are
// told apart by their frames, not counted: a notice or a preview of an earlier action may go
// meanwhile.
std::optional<QRect> SoakUser::programWindowShows(const QList<QRect> &before, std::chrono::milliseconds time)
{
    std::optional<QRect> shown;
    test::waitUntil([&] { return (shown = newProgramWindow(before)).has_value(); }, time);
    return shown;
}

// Whether a shown window of the program has a title that `titles` (a pattern) matches (xdotool
// takes a window that meets any one condition unless told otherwise).
bool SoakUser::programWindowTitled(const QString &titles, std::chrono::milliseconds time)
{
    return test::waitUntil(
        [&] {
            return !windowsOf({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(m_program), QStringLiteral("--name"), titles})
                        .isEmpty();
        },
        time);
}

// Chooses an entry of the tray icon's menu by the keyboard, `moves` presses of Down (or of Up,
// counted from the end, when negative), and tells whether a window titled as `titles` showed.
// Qt leaves popup menus out of the accessibility tree, so the entries cannot be found by name.
bool SoakUser::chooseFromTrayMenu(int moves, const QString &titles)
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

// Closes the program's window titled as `titles` the way the window manager closes windows
// (Alt+F4): the program's windows take no Ctrl+W.
void SoakUser::closeProgramWindow(const QString &titles)
{
    const QStringList shown
        = windowsOf({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(m_program), QStringLiteral("--name"), titles});
    for (const QString &window : shown) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        keys({QStringLiteral("alt+F4")});
    }
    test::waitUntil([&] { return !programWindowTitled(titles, 0ms); }, 3s);
}

// Types a path into the focused field of a file dialog and accepts it; Qt's dialog may first
// take Return for its completion list, so a dialog still open gets a second one.
void SoakUser::typeIntoFileDialog(const QString &path, const QString &dialogTitles)
{
    keys({QStringLiteral("ctrl+a")});
    typeText(path);
    settle(400ms);
    keys({QStringLiteral("Return")});
    settle(800ms);
    if (programWindowTitled(dialogTitles, 0ms))
        keys({QStringLiteral("Return")});
}

} // namespace qb::soak
