/*
 * Runs the action inside the first push or at the end of an open window, holding any number of
 * pushes in between as one flag.
 */
#include "Throttle.h"

namespace qb {

Throttle::Throttle(Scheduler &scheduler, Seconds interval, QObject *context, std::function<void()> action)
    : m_scheduler(scheduler)
    , m_interval(interval)
    , m_context(context)
    , m_action(std::move(action))
{ }

void Throttle::push()
{
    if (m_window.isActive()) {
        m_pending = true;
        return;
    }
    m_action();
    openInterval();
}

void Throttle::openInterval()
{
    m_window.start(m_scheduler, m_interval, m_context, [this] {
        // A window that ends with no push waiting opens no successor.
        if (std::exchange(m_pending, false)) {
            m_action();
            openInterval();
        }
    });
}

} // namespace qb
