#pragma once

#include "SwitcherTrigger.h"
#include "X11EventThread.h"

#include <atomic>

namespace qb {

// A passive grab of the chord on the root window; its first press takes the whole keyboard
// (XGrabKeyboard) until the chord's modifier is let go, so the release is seen wherever the focus
// is. The window manager usually owns Alt+Tab: the grab then fails with BadAccess and start() says so.
class X11SwitcherTrigger final : public SwitcherTrigger
{
    Q_OBJECT
public:
    explicit X11SwitcherTrigger(std::unique_ptr<X11Display> display);
    ~X11SwitcherTrigger() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    DesktopResult<void> start(const KeyChord &chord) override;
    void stop() override;
    bool isRunning() const override { return m_running; }

private:
    DesktopResult<void> grab();
    void ungrab();
    void handle(XEvent &event);
    void endSession();
    bool modifierHeld();

    KeyChord m_chord;
    unsigned char m_code = 0;
    bool m_session = false;
    std::atomic<bool> m_running{false};
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
