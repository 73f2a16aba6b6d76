#include "X11ClickGate.h"

#include "DesktopTexts.h"
#include "Localized.h"
#include "X11Keys.h"

#include <X11/Xlib.h>

namespace qb {

namespace {

// The window manager's frame around a client window (the child of the root holding it), or the
// window itself when it has no frame. Window managers grab the left button on client windows for
// click-to-focus, and only one client may grab a button there; a grab on the frame comes first
// (grabs are looked for from the root down) and a replayed press still reaches theirs.
Window frameOf(Display *display, Window window)
{
    Window current = window;
    for (int depth = 0; depth < 8; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
    return window;
}

QList<unsigned int> grabbedModifiers()
{
    QList<unsigned int> all;
    for (unsigned int base : {0u, unsigned(ShiftMask), unsigned(ControlMask)})
        for (unsigned int locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            all << (base | locks);
    return all;
}

} // namespace

X11ClickGate::X11ClickGate(std::unique_ptr<X11Display> display)
    : m_thread(std::make_unique<X11EventThread>(QStringLiteral("x11.clicks"), std::move(display),
                                                [this](XEvent &event) { handle(event); }))
{ }

X11ClickGate::~X11ClickGate()
{
    release();
    m_thread->stop();
}

DesktopResult<void> X11ClickGate::gate(const QList<DesktopWindowId> &windows, Decide decide)
{
    DesktopResult<void> result;
    m_thread->run([&] {
        ungrab();
        m_decide = std::move(decide);
        Display *display = m_thread->display().get();
        QList<DesktopWindowId> gated;
        QHash<DesktopWindowId, DesktopWindowId> frames;
        for (DesktopWindowId window : windows) {
            X11ErrorTrap trap(display);
            const Window frame = frameOf(display, Window(window));
            // Presses with Alt are never held (they belong to the file manager as they are), so
            // only the plain, Shift and Ctrl presses are grabbed, each also with Caps and Num Lock.
            for (unsigned int modifiers : grabbedModifiers())
                XGrabButton(display, Button1, modifiers, frame, False, ButtonPressMask | ButtonReleaseMask,
                            GrabModeSync, GrabModeAsync, None, None);
            const int error = trap.sync();
            if (error == BadAccess)
                result = DesktopError{
                    localized(QStringLiteral("Một chương trình khác đã giữ nút chuột trái trên cửa sổ này."))};
            else if (error == 0) {
                gated.append(window);
                frames.insert(frame, window);
            }
        }
        QMutexLocker lock(&m_lock);
        m_windows = gated;
        m_frames = frames;
    });
    return result;
}

void X11ClickGate::release()
{
    m_thread->run([this] { ungrab(); });
}

QList<DesktopWindowId> X11ClickGate::gatedWindows() const
{
    QMutexLocker lock(&m_lock);
    return m_windows;
}

void X11ClickGate::ungrab()
{
    Display *display = m_thread->display().get();
    QHash<DesktopWindowId, DesktopWindowId> frames;
    {
        QMutexLocker lock(&m_lock);
        m_windows.clear();
        frames.swap(m_frames);
    }
    X11ErrorTrap trap(display);
    for (auto it = frames.cbegin(); it != frames.cend(); ++it)
        for (unsigned int modifiers : grabbedModifiers())
            XUngrabButton(display, Button1, modifiers, Window(it.key()));
    m_decide = {};
}

void X11ClickGate::handle(XEvent &event)
{
    if (event.type != ButtonPress)
        return; // the release of a taken click ends here
    const XButtonEvent &button = event.xbutton;
    DesktopWindowId window = button.window;
    {
        QMutexLocker lock(&m_lock);
        window = m_frames.value(button.window, window); // the client window, as it was gated
    }
    const GatedClick click{QPoint(button.x_root, button.y_root), modifiersFromState(button.state), window};
    const ClickDecision decision = m_decide ? m_decide(click) : ClickDecision::replay;
    Display *display = m_thread->display().get();
    XAllowEvents(display, decision == ClickDecision::take ? AsyncPointer : ReplayPointer, button.time);
    XFlush(display);
}

} // namespace qb
