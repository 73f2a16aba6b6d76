#pragma once

#include "KeyInterceptor.h"
#include "X11EventThread.h"

#include <QMutex>

namespace qb {

// Passive synchronous key grabs (XGrabKey, GrabModeSync) on one window of another program: at each
// press the keyboard waits until XAllowEvents either keeps the grab (the key is taken, its release
// comes to us too) or replays the press to the window as though there were no grab.
class X11KeyInterceptor final : public KeyInterceptor
{
public:
    explicit X11KeyInterceptor(std::unique_ptr<X11Display> display);
    ~X11KeyInterceptor() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    DesktopResult<void> intercept(DesktopWindowId window, const QList<KeyChord> &keys, Decide decide) override;
    void release() override;
    DesktopWindowId interceptedWindow() const override;

private:
    DesktopResult<void> grab();
    void ungrab();
    void handle(XEvent &event);

    mutable QMutex m_lock; // guards m_window for readers on other threads
    XWindow m_window = 0;
    QList<KeyChord> m_keys;
    Decide m_decide;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
