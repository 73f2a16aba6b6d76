#pragma once

#include "ClickGate.h"
#include "X11EventThread.h"

#include <QHash>
#include <QMutex>

namespace qb {

// Passive synchronous grabs of the left button (XGrabButton, GrabModeSync) on chosen windows: at
// each press the pointer waits until XAllowEvents keeps the grab (the click is taken, its release
// comes to us) or replays the press to the program.
class X11ClickGate final : public ClickGate
{
public:
    explicit X11ClickGate(std::unique_ptr<X11Display> display);
    ~X11ClickGate() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    DesktopResult<void> gate(const QList<DesktopWindowId> &windows, Decide decide) override;
    void release() override;
    QList<DesktopWindowId> gatedWindows() const override;

private:
    void ungrab();
    void handle(XEvent &event);

    mutable QMutex m_lock;
    QList<DesktopWindowId> m_windows;
    QHash<DesktopWindowId, DesktopWindowId> m_frames; // grabbed frame → the client window gated
    Decide m_decide;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
