#include "Clock.h"

#include <ctime>

namespace qb {

double SystemClock::uptime() const
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

ManualClock::ManualClock(double uptime, QDateTime now)
    : m_uptime(uptime)
    , m_now(std::move(now))
{ }

void ManualClock::advance(double seconds)
{
    m_uptime += seconds;
    m_now = m_now.addMSecs(qint64(seconds * 1000.0));
}

} // namespace qb
