/*
 * Listens on an X connection of its own and raises an atomic counter for events that can alter the
 * window list. handle() counts on the connection's thread, fed by the event loop and by catchUp(),
 * while changes() reads the counter without a lock. X11Windows compares counts only for equality,
 * so a change counted twice costs at most one needless reading.
 */
#include "X11WindowWatch.h"

#include <X11/Xlib.h>

namespace qb {

X11WindowWatch::X11WindowWatch(std::unique_ptr<X11Display> display)
{
    // The atoms are looked up while the connection is still held here; the move into the thread
    // below leaves display empty.
    for (const char *name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"})
        m_rootProperties << display->atom(name);
    for (const char *name : {"_NET_WM_NAME", "WM_NAME", "_NET_WM_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE",
                             "_NET_FRAME_EXTENTS", "_NET_WM_PID", "WM_CLASS"})
        m_clientProperties << display->atom(name);
    m_thread = std::make_unique<X11EventThread>(QStringLiteral("x11.windows"), std::move(display),
                                                [this](XEvent &event) { handle(event); });
    // Selected before the constructor returns, so no change after it is missed.
    m_thread->run([this] {
        X11Display &display = m_thread->display();
        XSelectInput(display.get(), display.root(), PropertyChangeMask | SubstructureNotifyMask);
        XSync(display.get(), False);
    });
}

X11WindowWatch::~X11WindowWatch()
{
    m_thread->stop();
}

void X11WindowWatch::follow(const QList<XWindow> &clients)
{
    m_thread->post([this, clients] {
        X11Display &display = m_thread->display();
        // A window gone meanwhile makes an error our connections drop.
        for (XWindow client : clients)
            if (!m_followed.contains(client)) {
                m_followed.insert(client);
                XSelectInput(display.get(), client, PropertyChangeMask | StructureNotifyMask);
            }
    });
}

void X11WindowWatch::catchUp()
{
    m_thread->run([this] {
        Display *display = m_thread->display().get();
        // The reply comes after the events the server sent before it, so they are all queued when
        // XSync returns. False keeps them in the queue for the loop; True would throw them away.
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
    });
}

void X11WindowWatch::handle(XEvent &event)
{
    switch (event.type) {
    case PropertyNotify: {
        const bool onRoot = event.xproperty.window == m_thread->display().root();
        // Properties outside the two lists are ignored: a new _NET_ACTIVE_WINDOW on the root, for
        // one, leaves the count as it is.
        if ((onRoot ? m_rootProperties : m_clientProperties).contains(event.xproperty.atom))
            ++m_changes;
        return;
    }
    case DestroyNotify:
        // Forgotten, so that follow() selects events again should the server give the same id to a
        // new window.
        m_followed.remove(event.xdestroywindow.window);
        ++m_changes;
        return;
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case CreateNotify: ++m_changes; return;
    default: return;
    }
}

} // namespace qb
