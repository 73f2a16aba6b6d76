#include "Scheduler.h"

namespace qb {

void ScheduledTask::start(Scheduler &scheduler, double seconds, QObject *context, std::function<void()> fn,
                          double tolerance)
{
    cancel();
    m_scheduler = &scheduler;
    m_id = scheduler.after(seconds, context, std::move(fn), tolerance);
}

void ScheduledTask::startRepeating(Scheduler &scheduler, double interval, QObject *context, std::function<void()> fn,
                                   double tolerance)
{
    cancel();
    m_scheduler = &scheduler;
    m_id = scheduler.every(interval, context, std::move(fn), tolerance);
}

void ScheduledTask::cancel()
{
    if (m_scheduler && m_id)
        m_scheduler->cancel(m_id);
    m_id = 0;
}

bool ScheduledTask::isActive() const
{
    return m_scheduler && m_id && m_scheduler->isPending(m_id);
}

} // namespace qb
