/*
 * Keeps hold of one task at a time: starting cancels the task before it, then remembers the
 * scheduler and the id needed to cancel or query the new one.
 */
#include "Scheduler.h"

namespace qb {

void ScheduledTask::start(Scheduler &scheduler, Seconds delay, QObject *context, std::function<void()> fn,
                          Seconds tolerance)
{
    cancel();
    m_scheduler = &scheduler;
    m_id = scheduler.after(delay, context, std::move(fn), tolerance);
}

void ScheduledTask::startRepeating(Scheduler &scheduler, Seconds interval, QObject *context, std::function<void()> fn,
                                   Seconds tolerance)
{
    cancel();
    m_scheduler = &scheduler;
    m_id = scheduler.every(interval, context, std::move(fn), tolerance);
}

void ScheduledTask::cancel()
{
    if (m_scheduler && m_id)
        m_scheduler->cancel(m_id);
    // Zero stands for no task, which works because both schedulers number from 1; a second cancel
    // then does nothing.
    m_id = 0;
}

bool ScheduledTask::isActive() const
{
    return m_scheduler && m_id && m_scheduler->isPending(m_id);
}

} // namespace qb
