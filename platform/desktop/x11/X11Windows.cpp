/*
 * Answers questions about windows by reading properties on one connection, and acts on windows by
 * sending requests to the window manager through the root. The public methods take m_lock,
 * directly or through windows(), and the private helpers expect it to be held already. The lock is
 * not recursive, so code that holds it must call readWindows() or stackingFrontFirst(), not
 * windows(). With a watch, windows() hands out the kept list while the change count and the expiry
 * allow it.
 */
#include "X11Windows.h"

#include "DesktopTexts.h"
#include "X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace qb {

X11Windows::X11Windows(std::unique_ptr<X11Display> display, std::unique_ptr<X11Display> watch)
    : m_display(std::move(display))
    , m_watch(watch ? std::make_unique<X11WindowWatch>(std::move(watch)) : nullptr)
{ }

X11Windows::~X11Windows() = default;

// EWMH orders the stacking list from bottom to top, so it is reversed to put the front window
// first. The fallback list is in the order the windows were mapped, so there the newest comes
// first.
QList<Window> X11Windows::stackingFrontFirst()
{
    X11Properties properties(*m_display);
    QList<Window> stack = properties.windows(m_display->root(), "_NET_CLIENT_LIST_STACKING");
    if (stack.isEmpty())
        stack = properties.windows(m_display->root(), "_NET_CLIENT_LIST");
    std::reverse(stack.begin(), stack.end());
    return stack;
}

bool X11Windows::isApplicationWindow(Window window)
{
    X11Properties properties(*m_display);
    // A window without a type counts as a normal one. With several types one match is enough: an
    // unknown type followed by _NET_WM_WINDOW_TYPE_NORMAL passes.
    const QList<Atom> types = properties.atoms(window, "_NET_WM_WINDOW_TYPE");
    const QList<Atom> shown{m_display->atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                            m_display->atom("_NET_WM_WINDOW_TYPE_DIALOG"),
                            m_display->atom("_NET_WM_WINDOW_TYPE_UTILITY")};
    const bool typed
        = types.isEmpty() || std::any_of(types.cbegin(), types.cend(), [&](Atom type) { return shown.contains(type); });
    return typed && !properties.hasState(window, "_NET_WM_STATE_SKIP_TASKBAR");
}

std::optional<DesktopWindow> X11Windows::describe(Window window)
{
    X11Properties properties(*m_display);
    // The frame decides whether the window can be described at all; the other properties may be
    // missing, and a missing process id becomes 0.
    const std::optional<QRect> frame = properties.frame(window);
    if (!frame)
        return std::nullopt;
    DesktopWindow described;
    described.id = window;
    const QList<unsigned long> pid = properties.cardinals(window, "_NET_WM_PID", XA_CARDINAL);
    described.pid = pid.isEmpty() ? 0 : qint64(pid.first());
    described.program = properties.className(window);
    described.title = properties.title(window);
    described.frame = *frame;
    // WM_STATE is both the name and the type of this property, and its first item is the state. It
    // covers window managers that do not set _NET_WM_STATE_HIDDEN.
    const QList<unsigned long> wmState = properties.cardinals(window, "WM_STATE", m_display->atom("WM_STATE"));
    described.minimized
        = properties.hasState(window, "_NET_WM_STATE_HIDDEN") || (!wmState.isEmpty() && wmState.first() == IconicState);
    return described;
}

QList<DesktopWindow> X11Windows::readWindows()
{
    // The count is taken first: a change during the reading makes the next call read again.
    const quint64 changes = m_watch ? m_watch->changes() : 0;
    const QList<Window> stack = stackingFrontFirst();
    QList<DesktopWindow> result;
    for (Window window : stack)
        if (isApplicationWindow(window))
            if (auto described = describe(window))
                result.append(*described);
    if (m_watch) {
        // The whole stack is followed, also the windows left out of the result, since a new type
        // or state can bring them into the list later.
        m_watch->follow(stack);
        m_list = result;
        // The count from before the reading is kept. If it was 7 and a title changed meanwhile,
        // the counter now says 8, and the next windows() sees the difference.
        m_listChanges = changes;
        m_listExpiry.setRemainingTime(kListLife);
    }
    return result;
}

QList<DesktopWindow> X11Windows::windows()
{
    QMutexLocker lock(&m_lock);
    // Without a watch m_list is never filled, so the test ends there and m_watch is not touched.
    if (m_list && m_listChanges == m_watch->changes() && !m_listExpiry.hasExpired())
        return *m_list;
    return readWindows();
}

std::optional<quint64> X11Windows::changeCount() const
{
    return m_watch ? std::optional<quint64>(m_watch->changes()) : std::nullopt;
}

QList<DesktopWindow> X11Windows::freshWindows()
{
    if (m_watch)
        m_watch->catchUp();
    return windows();
}

// Looks in the list as windows() gives it, and only on a miss takes in the pending changes and
// looks again. The lock is let go before each call to windows(), which takes it itself.
std::optional<DesktopWindow> X11Windows::windowWithId(DesktopWindowId id)
{
    const auto find = [id](const QList<DesktopWindow> &windows) -> std::optional<DesktopWindow> {
        for (const DesktopWindow &window : windows)
            if (window.id == id)
                return window;
        return std::nullopt;
    };
    if (std::optional<DesktopWindow> found = find(windows()))
        return found;
    if (!m_watch)
        return std::nullopt; // windows() read the list just now
    {
        QMutexLocker lock(&m_lock);
        if (m_missing && *m_missing == std::pair(id, m_watch->changes()))
            return std::nullopt;
    }
    m_watch->catchUp();
    const std::optional<DesktopWindow> found = find(windows());
    QMutexLocker lock(&m_lock);
    // A miss is stored with the count its list was read at, not the current one. If the list was
    // read at 12 and the counter has moved to 13, the pair does not match and the next call asks
    // again.
    if (found)
        m_missing.reset();
    else
        m_missing = std::pair(id, m_listChanges);
    return found;
}

DesktopWindowId X11Windows::activeWindow()
{
    QMutexLocker lock(&m_lock);
    // 0 stands for no active window, also when the window manager does not set the property.
    const QList<Window> active = X11Properties(*m_display).windows(m_display->root(), "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

// _NET_WM_ICON holds pictures one after the other, each its width, its height and then its
// pixels, ARGB, one per item.
QImage X11Windows::windowIcon(DesktopWindowId window)
{
    constexpr unsigned long kLargest = 64;
    QList<unsigned long> items;
    {
        QMutexLocker lock(&m_lock);
        items = X11Properties(*m_display).cardinals(Window(window), "_NET_WM_ICON", XA_CARDINAL);
    }
    qsizetype best = -1;
    unsigned long bestWidth = 0;
    // Walks from picture to picture: a 16 by 16 one at 0 takes 2 + 256 items, so the next starts
    // at 258. Of widths 16, 48 and 128 the 48 is chosen; when all are wider than 64 the result is
    // a null image.
    for (qsizetype at = 0; at + 2 <= items.size();) {
        const unsigned long width = items[at], height = items[at + 1];
        // The sizes are bounded before they are multiplied, so the product stays at or below
        // 16777216. A zero size or a picture longer than the remaining items ends the walk, and
        // what was found before it still counts.
        if (width == 0 || height == 0 || width > 4096 || height > 4096
            || qsizetype(width * height) > items.size() - at - 2)
            break;
        if (width <= kLargest && width > bestWidth) {
            best = at;
            bestWidth = width;
        }
        at += 2 + qsizetype(width * height);
    }
    if (best < 0)
        return {};
    const int width = int(items[best]), height = int(items[best + 1]);
    QImage image(width, height, QImage::Format_ARGB32);
    // Each item is an unsigned long, 64 bits wide on 64-bit systems, with the pixel in its low 32
    // bits; hence the copy pixel by pixel.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = QRgb(items[best + 2 + y * width + x]);
    }
    return image;
}

bool X11Windows::exists(Window window)
{
    XWindowAttributes attributes;
    return window != None && XGetWindowAttributes(m_display->get(), window, &attributes);
}

// Success means the request was sent, not that the window manager followed it. The window is
// looked up first because XSendEvent to the root does not tell whether the window named in the
// message exists.
DesktopResult<void> X11Windows::sendToRoot(Window window, const char *message, QList<long> data)
{
    if (!exists(window))
        return DesktopError{windowGoneText()};
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_display->atom(message);
    event.xclient.format = 32;
    // A message of format 32 carries five longs. Missing ones stay zero from the initialization
    // above, and further ones are dropped.
    for (int i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data.at(i);
    // The event goes to the clients that selected either mask on the root, which is how the window
    // manager receives it.
    XSendEvent(m_display->get(), m_display->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display->get());
    return {};
}

DesktopResult<void> X11Windows::activate(DesktopWindowId window)
{
    QMutexLocker lock(&m_lock);
    // Source 2: a pager acting for the user, which window managers obey without focus-stealing
    // checks; it also restores a minimized window.
    return sendToRoot(Window(window), "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
}

DesktopResult<void> X11Windows::minimize(DesktopWindowId window)
{
    QMutexLocker lock(&m_lock);
    return sendToRoot(Window(window), "WM_CHANGE_STATE", {IconicState});
}

DesktopResult<void> X11Windows::close(DesktopWindowId window)
{
    QMutexLocker lock(&m_lock);
    // The time comes first here and the source second, the other way round than in
    // _NET_ACTIVE_WINDOW. The window manager is asked to close the window, so the program can
    // still put a question to the user.
    return sendToRoot(Window(window), "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

QList<QRect> X11Windows::zones()
{
    QMutexLocker lock(&m_lock);
    X11Properties properties(*m_display);
    QList<Window> candidates = stackingFrontFirst();
    // Some window managers keep panels out of their client list: look at the top level too.
    Window rootReturn = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display->get(), m_display->root(), &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            if (!candidates.contains(children[i]))
                candidates.append(children[i]);
        if (children)
            XFree(children);
    }
    QList<QRect> result;
    for (Window window : std::as_const(candidates)) {
        if (!properties.hasType(window, "_NET_WM_WINDOW_TYPE_DOCK"))
            continue;
        XWindowAttributes attributes;
        // A panel that is unmapped, or has an unmapped ancestor, takes no room on the screen and
        // is left out.
        if (!XGetWindowAttributes(m_display->get(), window, &attributes) || attributes.map_state != IsViewable)
            continue;
        // Two panel windows with the same frame give one zone.
        if (const std::optional<QRect> frame = properties.frame(window); frame && !result.contains(*frame))
            result.append(*frame);
    }
    return result;
}

std::optional<TaskbarButton> X11Windows::buttonAt(QPoint point)
{
    QMutexLocker lock(&m_lock);
    X11Properties properties(*m_display);
    // Panels put the place of each window's button on the window (_NET_WM_ICON_GEOMETRY), which
    // names the window directly.
    for (Window window : stackingFrontFirst()) {
        // The stack is walked from the front, so where two button areas overlap the frontmost
        // window wins. One that can no longer be described is passed over.
        const std::optional<QRect> button = properties.iconGeometry(window);
        if (!button || !button->contains(point))
            continue;
        const std::optional<DesktopWindow> described = describe(window);
        if (!described)
            continue;
        return TaskbarButton{described->id, described->pid, described->program, described->title, *button};
    }
    return std::nullopt;
}

} // namespace qb
