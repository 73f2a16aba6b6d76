/*
 * Timestamps window damage and unmaps from a background thread. The constructor starts it and
 * returns once the subscriptions are in place or setup failed; the thread then drains X events,
 * storing clock readings in atomics that the accessors read. The destructor raises the stop flag
 * and joins.
 */
#include "DamageWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

DamageWatch::DamageWatch(unsigned long window, const QElapsedTimer &clock)
    : m_window(window)
    , m_clock(clock)
{
    // Lives on the constructor's stack, so the thread must not touch it after setting it.
    std::atomic<bool> ready{false};
    m_thread = std::thread([this, &ready] {
        Display *display = XOpenDisplay(nullptr);
        int event = 0;
        int error = 0;
        if (!display || !XDamageQueryExtension(display, &event, &error)) {
            ready = true;
            if (display)
                XCloseDisplay(display);
            return;
        }
        const Damage damage = XDamageCreate(display, m_window, XDamageReportRawRectangles);
        // The window manager's frames are the root's children: a window going unmaps its frame.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        // Makes the server handle both requests before the constructor returns, so later drawing
        // is not missed.
        XSync(display, False);
        m_watching = true;
        ready = true;
        while (!m_stop) {
            while (XPending(display) > 0) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == UnmapNotify && e.xunmap.event == DefaultRootWindow(display))
                    m_lastUnmap = m_clock.elapsed();
                if (e.type != event + XDamageNotify)
                    continue;
                const auto &notify = reinterpret_cast<const XDamageNotifyEvent &>(e);
                // A 20x20 area counts, a 2x18 one does not.
                if (int(notify.area.width) * int(notify.area.height) >= kMinArea)
                    m_lastPaint = m_clock.elapsed();
            }
            // The 5 ms timeout lets the loop notice m_stop when no events come.
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
        XDamageDestroy(display, damage);
        XCloseDisplay(display);
    });
    while (!ready)
        std::this_thread::yield();
}

DamageWatch::~DamageWatch()
{
    m_stop = true;
    m_thread.join();
}
