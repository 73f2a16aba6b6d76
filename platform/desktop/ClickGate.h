#pragma once

#include "DesktopAvailability.h"

#include <QList>
#include <QPoint>
#include <functional>

namespace qb {

// A left-button press on a gated window, held until it is decided.
struct GatedClick {
    QPoint position; // global coordinates
    Qt::KeyboardModifiers modifiers;
    DesktopWindowId window = 0;
};

enum class ClickDecision { take, replay };

// Holds left-button presses on chosen top-level windows (one program's) until they are decided: a
// taken press and its release never reach the program, a replayed one reaches it unchanged.
class ClickGate
{
public:
    // Runs on the gate's own thread while the pointer waits: answer at once, post actions.
    using Decide = std::function<ClickDecision(const GatedClick &)>;

    virtual ~ClickGate() = default;
    virtual DesktopAvailability availability() const = 0;
    // Replaces an earlier gate. Windows that are gone are skipped.
    virtual DesktopResult<void> gate(const QList<DesktopWindowId> &windows, Decide decide) = 0;
    virtual void release() = 0;
    virtual QList<DesktopWindowId> gatedWindows() const = 0;
};

ClickGate &clickGate();

} // namespace qb
