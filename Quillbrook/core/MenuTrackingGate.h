#pragma once

#include "Clock.h"

#include <QMutex>
#include <optional>

namespace qb {

class Clock;

// Set while any menu of the program is open. Periodic work that would disturb an open menu
// skips itself while the gate is set and not older than 90 s; a reader that finds it older
// empties it and goes on, so a menu left open cannot stop that work for ever.
class MenuTrackingGate final
{
    Q_DISABLE_COPY_MOVE(MenuTrackingGate)
public:
    static constexpr Seconds kMaxPause = 90s;

    explicit MenuTrackingGate(const Clock *clock = nullptr); // nullptr: the process clock
    static MenuTrackingGate &shared();

    void began();
    void ended();
    bool isPaused();
    bool isSet() const;

private:
    Uptime now() const;

    const Clock *m_clock;
    mutable QMutex m_lock;
    std::optional<Uptime> m_since;
};

// The one rule every reader uses: true means skip the work now.
bool isMenuTrackingPaused();

} // namespace qb
