#pragma once

#include "Scheduler.h"

namespace qb {

// A trailing debounce: each trigger restarts the wait; the action runs once, `delay` after
// the last trigger. A trigger with its own delay replaces the wait with that delay.
class Debouncer final
{
    Q_DISABLE_COPY_MOVE(Debouncer)
public:
    Debouncer(Scheduler &scheduler, Seconds delay, QObject *context, std::function<void()> action);
    void trigger();
    void trigger(Seconds delay);
    void cancel();
    bool isPending() const;

private:
    Scheduler &m_scheduler;
    Seconds m_delay;
    QObject *m_context;
    std::function<void()> m_action;
    ScheduledTask m_task;
};

} // namespace qb
