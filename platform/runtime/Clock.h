#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace qb {

// Time as the program reads it: uptime for intervals, wall time for stored dates.
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since boot, never going back; sleep included.
    virtual double uptime() const = 0;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    double uptime() const override;
    QDateTime now() const override;
};

// A clock that moves only when a test moves it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(double uptime = 1000.0, QDateTime now = QDateTime::fromSecsSinceEpoch(1735689600, Qt::UTC));
    double uptime() const override { return m_uptime; }
    QDateTime now() const override { return m_now; }
    void advance(double seconds);
    void setNow(const QDateTime &now) { m_now = now; }

private:
    double m_uptime;
    QDateTime m_now;
};

} // namespace qb
