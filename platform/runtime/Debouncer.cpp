/*
 * Hands its stored action to one scheduled task, which also answers isPending(); a delay passed to
 * trigger() serves that start alone and leaves m_delay unchanged.
 */
#include "Debouncer.h"

namespace qb {

Debouncer::Debouncer(Scheduler &scheduler, Seconds delay, QObject *context, std::function<void()> action)
    : m_scheduler(scheduler)
    , m_delay(delay)
    , m_context(context)
    , m_action(std::move(action))
{ }

void Debouncer::trigger()
{
    trigger(m_delay);
}

void Debouncer::trigger(Seconds delay)
{
    m_task.start(m_scheduler, delay, m_context, m_action);
}

void Debouncer::cancel()
{
    m_task.cancel();
}

bool Debouncer::isPending() const
{
    return m_task.isActive();
}

} // namespace qb
