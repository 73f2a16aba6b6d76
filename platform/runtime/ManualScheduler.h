#pragma once

#include "Clock.h"
#include "Scheduler.h"

#include <map>
#include <optional>

namespace qb {

// A scheduler for tests: time moves only through advance(), which also moves the clock.
// Tasks due at the same moment run in the order they were scheduled.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(ManualClock &clock);
    TaskId after(Seconds delay, QObject *context, std::function<void()> fn, Seconds tolerance = {}) override;
    TaskId every(Seconds interval, QObject *context, std::function<void()> fn, Seconds tolerance = {}) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;

    // Moves time forward, running every task that falls due on the way at its own time.
    void advance(Seconds by);
    int pendingCount() const { return int(m_tasks.size()); }
    // Time from now until the next task; none with no task.
    std::optional<Seconds> nextDueIn() const;

private:
    struct Task {
        Uptime due;
        Seconds interval; // zero: one shot
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    TaskId add(Seconds delay, Seconds interval, QObject *context, std::function<void()> fn);
    TaskId nextDue() const;

    ManualClock &m_clock;
    TaskId m_nextId = 1;
    std::map<TaskId, Task> m_tasks;
};

} // namespace qb
