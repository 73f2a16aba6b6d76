/*
 * Reads uptime and wall time from the system, or holds both as values that advance() steps
 * together.
 */
#include "Clock.h"

#include <ctime>

namespace qb {

Uptime SystemClock::uptime() const
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return Uptime{Seconds{double(ts.tv_sec) + double(ts.tv_nsec) / 1e9}};
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

ManualClock::ManualClock(Uptime uptime, QDateTime now)
    : m_uptime(uptime)
    , m_now(std::move(now))
{ }

void ManualClock::advance(Seconds by)
{
    m_uptime += by;
    // Fractions of a millisecond are cut: 0.0015 s adds 1.
    m_now = m_now.addMSecs(qint64(by.count() * 1000.0));
}

} // namespace qb
