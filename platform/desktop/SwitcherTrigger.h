#pragma once

#include "DesktopAvailability.h"
#include "KeyChord.h"

#include <QObject>

namespace qb {

// A global key chord that opens a switching session and follows it to the end: from the chord's
// first press until its modifier is let go, the whole keyboard belongs to the session, so the
// release is seen wherever the focus is.
class SwitcherTrigger : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual DesktopAvailability availability() const = 0;
    // Fails with the reason when another program (usually the window manager) owns the chord.
    virtual DesktopResult<void> start(const KeyChord &chord) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // The chord's key was pressed with its modifier held; with Shift also held, backward. Repeats
    // and further presses during the session arrive the same way, and so do the Left (backward)
    // and Right (forward) arrows. GUI thread.
    void stepped(bool backward);
    // Escape during a session.
    void cancelRequested();
    // The chord's modifier was let go: the session ends.
    void modifierReleased();
    // The window manager read its settings again or another one took over: a chord it held may
    // be free now. GUI thread.
    void windowManagerReloaded();
};

SwitcherTrigger &switcherTrigger();

} // namespace qb
