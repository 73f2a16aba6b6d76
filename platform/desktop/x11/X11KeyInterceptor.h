#pragma once

#include "KeyInterceptor.h"
#include "X11EventThread.h"

#include <QMutex>

#include <xkbcommon/xkbcommon-compose.h>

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

    QString grabProblem() const override;

private:
    DesktopResult<void> grab();
    void ungrab();
    void handle(XEvent &event);
    void regrab();
    // What a press types, combined with a dead key before it; sets `composing` for a dead key.
    QString composedText(XKeySym keysym, const QString &plain, bool &composing);

    mutable QMutex m_lock; // guards m_window and m_grabProblem for readers on other threads
    XWindow m_window = 0;
    QString m_grabProblem;
    std::unique_ptr<xkb_compose_table, void (*)(xkb_compose_table *)> m_composeTable{nullptr, nullptr};
    std::unique_ptr<xkb_compose_state, void (*)(xkb_compose_state *)> m_compose{nullptr, nullptr};
    QList<KeyChord> m_keys;
    Decide m_decide;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
