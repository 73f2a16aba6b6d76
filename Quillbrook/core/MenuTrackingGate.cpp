/*
 * Remembers when menu tracking began and reports a pause until `ended` is called or kMaxPause has
 * passed, so a missing `ended` cannot hold the pause for good. The start time is read and changed
 * under m_lock.
 */
#include "MenuTrackingGate.h"

#include "Runtime.h"

namespace qb {

MenuTrackingGate::MenuTrackingGate(const Clock *clock)
    : m_clock(clock)
{ }

MenuTrackingGate &MenuTrackingGate::shared()
{
    static MenuTrackingGate instance;
    return instance;
}

Uptime MenuTrackingGate::now() const
{
    return m_clock ? m_clock->uptime() : clock().uptime();
}

void MenuTrackingGate::began()
{
    const Uptime t = now();
    QMutexLocker lock(&m_lock);
    m_since = t;
}

void MenuTrackingGate::ended()
{
    QMutexLocker lock(&m_lock);
    m_since.reset();
}

bool MenuTrackingGate::isPaused()
{
    const Uptime t = now();
    QMutexLocker lock(&m_lock);
    if (!m_since)
        return false;
    if (t - *m_since <= kMaxPause)
        return true;
    // Dropping the expired start makes `isSet` false as well, until the next `began`.
    m_since.reset();
    return false;
}

bool MenuTrackingGate::isSet() const
{
    QMutexLocker lock(&m_lock);
    return m_since.has_value();
}

bool isMenuTrackingPaused()
{
    return MenuTrackingGate::shared().isPaused();
}

} // namespace qb
