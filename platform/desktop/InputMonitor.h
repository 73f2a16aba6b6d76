#pragma once

#include "DesktopAvailability.h"

#include <QObject>
#include <QPoint>

namespace qb {

// One button, pointer or key event of any program, seen without taking it.
struct InputEvent {
    enum class Type { buttonPress, buttonRelease, motion, keyPress, keyRelease };
    Type type = Type::motion;
    int button = 0; // 1 left, 2 middle, 3 right; 0 for other events
    Qt::Key key = Qt::Key(0); // the key's unshifted meaning, for key events
    QPoint position; // the pointer, global coordinates, origin top-left
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons; // held after this event
};

// The pointer and the modifiers as they are now.
struct InputState {
    QPoint position;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
};

// A listen-only view of the whole session's buttons, pointer and keys, also while another program
// holds a grab (a drag). Events never wait for us and are never changed.
class InputMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual DesktopAvailability availability() const = 0;
    // Events flow from now on, as `inputEvent` on the GUI thread. Starting twice is harmless.
    virtual DesktopResult<void> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Asks the display server; any thread.
    virtual InputState currentState() = 0;

signals:
    void inputEvent(const qb::InputEvent &event);
};

InputMonitor &inputMonitor();

} // namespace qb
