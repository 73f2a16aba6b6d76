#pragma once

#include "Scheduler.h"

namespace qb {

// At most one action per interval: the first push acts at once and opens the interval; pushes
// during it end in one action at its end (for the latest value), which opens the next one.
class Throttle final
{
    Q_DISABLE_COPY_MOVE(Throttle)
public:
    Throttle(Scheduler &scheduler, Seconds interval, QObject *context, std::function<void()> action);
    void push();

private:
    void openInterval();

    Scheduler &m_scheduler;
    Seconds m_interval;
    QObject *m_context;
    std::function<void()> m_action;
    ScheduledTask m_window;
    bool m_pending = false;
};

} // namespace qb
