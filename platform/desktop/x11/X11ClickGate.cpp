#include "X11ClickGate.h"

#include "DesktopTexts.h"
#include "Localized.h"
#include "X11Keys.h"

#include <X11/Xlib.h>

namespace qb {

X11ClickGate::X11ClickGate(std::unique_ptr<X11Display> display)
    : m_thread(std::make_unique<X11EventThread>(std::move(display), [this](XEvent &event) { handle(event); }))
{ }

X11ClickGate::~X11ClickGate()
{
    release();
    m_thread.reset();
}

DesktopResult<void> X11ClickGate::gate(const QList<DesktopWindowId> &windows, Decide decide)
{
    DesktopResult<void> result;
    m_thread->run([&] {
        ungrab();
        m_decide = std::move(decide);
        Display *display = m_thread->display().get();
        QList<DesktopWindowId> gated;
        for (DesktopWindowId window : windows) {
            X11ErrorTrap trap(display);
            XGrabButton(display, Button1, AnyModifier, Window(window), False, ButtonPressMask | ButtonReleaseMask,
                        GrabModeSync, GrabModeAsync, None, None);
            const int error = trap.sync();
            if (error == BadAccess)
                result = DesktopError{
                    localized(QStringLiteral("Một chương trình khác đã giữ nút chuột trái trên cửa sổ này."))};
            else if (error == 0)
                gated.append(window);
        }
        QMutexLocker lock(&m_lock);
        m_windows = gated;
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
    QList<DesktopWindowId> windows;
    {
        QMutexLocker lock(&m_lock);
        windows.swap(m_windows);
    }
    X11ErrorTrap trap(display);
    for (DesktopWindowId window : std::as_const(windows))
        XUngrabButton(display, Button1, AnyModifier, Window(window));
    m_decide = {};
}

void X11ClickGate::handle(XEvent &event)
{
    if (event.type != ButtonPress)
        return; // the release of a taken click ends here
    const XButtonEvent &button = event.xbutton;
    const GatedClick click{QPoint(button.x_root, button.y_root), modifiersFromState(button.state), button.window};
    const ClickDecision decision = m_decide ? m_decide(click) : ClickDecision::replay;
    Display *display = m_thread->display().get();
    XAllowEvents(display, decision == ClickDecision::take ? AsyncPointer : ReplayPointer, button.time);
    XFlush(display);
}

} // namespace qb
