#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <chrono>
#include <limits>

namespace qb {

using namespace std::chrono_literals;

// The program's one time type: seconds in a double, so a fake clock can step by any fraction and
// a sum of delays loses nothing to rounding. Literals convert into it: `350ms`, `2s`.
using Seconds = std::chrono::duration<double>;

// The uptime clock's moments: seconds since boot, never going back, sleep included. Time is read
// through `Clock`, never from this type, so tests can move it.
struct UptimeClock {
    using rep = double;
    using period = std::ratio<1>;
    using duration = Seconds;
    using time_point = std::chrono::time_point<UptimeClock>;
    static constexpr bool is_steady = true;
};
using Uptime = UptimeClock::time_point;

// Earlier than any moment: "never happened" reads as long ago in every comparison.
inline constexpr Uptime kDistantPast{Seconds{-std::numeric_limits<double>::infinity()}};

// Time as the program reads it: uptime for intervals, wall time for stored dates.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual Uptime uptime() const = 0;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    Uptime uptime() const override;
    QDateTime now() const override;
};

// A clock that moves only when a test moves it.
class ManualClock final : public Clock
{
public:
    static constexpr Uptime kStart{1000s};

    explicit ManualClock(Uptime uptime = kStart, QDateTime now = QDateTime::fromSecsSinceEpoch(1735689600, Qt::UTC));
    Uptime uptime() const override { return m_uptime; }
    QDateTime now() const override { return m_now; }
    void advance(Seconds by);
    void setNow(const QDateTime &now) { m_now = now; }

private:
    Uptime m_uptime;
    QDateTime m_now;
};

} // namespace qb
