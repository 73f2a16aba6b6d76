#pragma once

#include "DesktopAvailability.h"
#include "KeyChord.h"

#include <QList>
#include <functional>

namespace qb {

// A key pressed in the intercepted window, held until it is decided.
struct InterceptedKey {
    Qt::Key key = Qt::Key(0);
    // What the key types with the held modifiers, a dead key's combination with it included;
    // empty for keys that type nothing.
    QString text;
    Qt::KeyboardModifiers modifiers;
    DesktopWindowId window = 0;
    // A dead key (or the compose key) that begins a combination: what it makes comes with a later
    // key. Taking it takes the combination too; replaying it leaves the combination to the window.
    bool composing = false;
};

enum class KeyDecision { take, replay };

// Takes chosen keys from one window of another program, one press at a time: every press of a
// grabbed key waits (with the whole keyboard) for a decision; a taken key and its release never
// reach the window, a replayed one reaches it as if nothing had been grabbed.
class KeyInterceptor
{
public:
    // Runs on the interceptor's own thread while the keyboard waits: it must answer at once from
    // state it can read there (atomics) and post any action to the GUI thread.
    using Decide = std::function<KeyDecision(const InterceptedKey &)>;

    virtual ~KeyInterceptor() = default;
    virtual DesktopAvailability availability() const = 0;
    // Grabs each chord on `window`, also with Shift, Caps Lock and Num Lock held, and again when the
    // keyboard layout changes. Replaces an earlier interception.
    virtual DesktopResult<void> intercept(DesktopWindowId window, const QList<KeyChord> &keys, Decide decide) = 0;
    virtual void release() = 0;
    virtual DesktopWindowId interceptedWindow() const = 0;
    // Why some keys could not be grabbed at the last grab (also the one after a layout change);
    // "" when every key was.
    virtual QString grabProblem() const { return {}; }
};

KeyInterceptor &keyInterceptor();

} // namespace qb
