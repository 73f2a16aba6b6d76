#pragma once

#include "AXElement.h"
#include "DesktopAvailability.h"

#include <QPoint>
#include <QString>

namespace qb {

// Other programs' interface trees. Every call may block up to `timeout` per request to a
// program, so none is made on the GUI thread.
class DesktopElements
{
public:
    virtual ~DesktopElements() = default;
    // Why elements cannot be read in this session ("" when they can), as the user reads it.
    virtual QString unavailableReason() const = 0;
    // The application element of a running program; none when it shows no interface tree.
    virtual AXElementRef application(qint64 pid, std::chrono::milliseconds timeout) = 0;
    // The element under a global point, deepest first; none when nothing answers there.
    virtual AXElementRef elementAt(QPoint global, std::chrono::milliseconds timeout) = 0;
    // The element holding the keyboard focus: asked of the program whose window is active, as
    // the window list says; none when no window is active or its program does not answer.
    AXElementRef focusedElement(std::chrono::milliseconds timeout);
    // The element holding the keyboard focus in the active window of program `pid`; none when it
    // has none or does not answer within `timeout` (the whole question, not each request).
    virtual AXElementRef focusedElementOf(qint64 pid, std::chrono::milliseconds timeout) = 0;
    // Whether the keyboard focus in the active window of program `pid` is in a field that takes
    // typed text (an entry, a text area, an editable combo box). For a caller that holds a key
    // press until it knows: the whole question, the wait for other callers included, takes at
    // most `timeout`, and a program that does not answer in it gives an error, never "no".
    virtual DesktopResult<bool> typingFocused(qint64 pid, std::chrono::milliseconds timeout) = 0;
};

// The desktop the program runs on; with none installed every question has no answer and the
// reason says that no desktop back end runs.
DesktopElements &desktopElements();
void setDesktopElements(DesktopElements *elements); // nullptr: none
// The reason every service gives when no desktop back end is installed.
QString noDesktopBackEnd();

} // namespace qb
