#pragma once

#include "ActivationWatcher.h"
#include "X11EventThread.h"

#include <atomic>

namespace qb {

// Follows _NET_ACTIVE_WINDOW on the root window: the window manager rewrites it whenever another
// window takes the focus, and each change arrives as a property notification.
class X11ActivationWatcher final : public ActivationWatcher
{
    Q_OBJECT
public:
    explicit X11ActivationWatcher(std::unique_ptr<X11Display> display);
    ~X11ActivationWatcher() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    DesktopResult<void> start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

private:
    void handle(XEvent &event);

    std::atomic<bool> m_running{false};
    XAtom m_activeAtom = 0;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
