#pragma once

#include "SwitcherTrigger.h"
#include "X11EventThread.h"

#include <atomic>

namespace qb {

// A passive grab of the chord on the root window; its first press takes the whole keyboard
// (XGrabKeyboard) until the chord's modifier is let go, so the release is seen wherever the focus
// is. The passive grab freezes the keyboard until that press is handled here, so arrows typed
// right after the chord wait for the switcher instead of reaching the window in front; the
// freeze lasts only while this connection's own thread, never the GUI thread, takes the press.
// The window manager usually owns Alt+Tab: the grab then fails with BadAccess and start() says so.
// A window manager that reads its settings again says so on the root or its own window's
// properties (openbox sets its theme and settings file on the root); another that takes over names
// a new window of its own.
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
    void followWindowManager();
    void handleProperty(XWindow window, XAtom property);

    KeyChord m_chord;
    unsigned char m_code = 0;
    XWindow m_checkWindow = 0; // the window manager's own window (_NET_SUPPORTING_WM_CHECK)
    QList<XAtom> m_reloadProperties; // root properties a window manager sets when it reloads
    bool m_session = false;
    std::atomic<bool> m_running{false};
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
