#pragma once

#include "CompositorWatcher.h"
#include "X11EventThread.h"

namespace qb {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs; XFixes tells
// when that selection gets an owner and when its owner goes (exits or crashes).
class X11CompositorWatcher final : public CompositorWatcher
{
    Q_OBJECT
public:
    // None without XFixes; `reason` then says why.
    static std::unique_ptr<X11CompositorWatcher> open(std::unique_ptr<X11Display> display, QString *reason);
    ~X11CompositorWatcher() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }

private:
    X11CompositorWatcher(std::unique_ptr<X11Display> display, int fixesEvent);
    void handle(XEvent &event);
    void readOwner();

    int m_fixesEvent;
    XAtom m_selection = 0;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
