/*
 * Turns root window property changes into activation announcements. An event thread owns the
 * connection and passes its events to handle; start and stop only switch the root's event mask
 * there, so the thread lives from construction to destruction.
 */
#include "X11ActivationWatcher.h"

#include <X11/Xlib.h>

namespace qb {

X11ActivationWatcher::X11ActivationWatcher(std::unique_ptr<X11Display> display)
{
    // Looked up before the connection moves into the thread below.
    m_activeAtom = display->atom("_NET_ACTIVE_WINDOW");
    m_thread = std::make_unique<X11EventThread>(QStringLiteral("x11.activation"), std::move(display),
                                                [this](XEvent &event) { handle(event); });
}

X11ActivationWatcher::~X11ActivationWatcher()
{
    m_thread->stop();
}

DesktopResult<void> X11ActivationWatcher::start()
{
    // The exchange makes a repeated start a no-op.
    if (m_running.exchange(true))
        return {};
    // Waits until the server has taken the selection, so a change made right after start()
    // returns is announced.
    m_thread->run([this] {
        X11Display &display = m_thread->display();
        XSelectInput(display.get(), display.root(), PropertyChangeMask);
        XSync(display.get(), False);
    });
    return {};
}

void X11ActivationWatcher::stop()
{
    if (!m_running.exchange(false))
        return;
    m_thread->post([this] {
        X11Display &display = m_thread->display();
        XSelectInput(display.get(), display.root(), NoEventMask);
        XFlush(display.get());
    });
}

void X11ActivationWatcher::handle(XEvent &event)
{
    // The mask reports every root property, so the others are dropped here.
    if (event.type != PropertyNotify || event.xproperty.atom != m_activeAtom)
        return;
    announceLater();
}

} // namespace qb

#include "moc_X11ActivationWatcher.cpp"
