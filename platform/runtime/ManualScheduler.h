#pragma once

#include "Clock.h"
#include "Scheduler.h"

#include <map>

namespace qb {

// A scheduler for tests: time moves only through advance(), which also moves the clock.
// Tasks due at the same moment run in the order they were scheduled.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(ManualClock &clock);
    TaskId after(double seconds, QObject *context, std::function<void()> fn, double tolerance = 0) override;
    TaskId every(double interval, QObject *context, std::function<void()> fn, double tolerance = 0) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;

    // Moves time forward, running every task that falls due on the way at its own time.
    void advance(double seconds);
    int pendingCount() const { return int(m_tasks.size()); }
    // Seconds from now until the next task, or -1 with none.
    double nextDueIn() const;

private:
    struct Task {
        double due;
        double interval; // 0: one shot
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    TaskId add(double seconds, double interval, QObject *context, std::function<void()> fn);
    TaskId nextDue() const;

    ManualClock &m_clock;
    TaskId m_nextId = 1;
    std::map<TaskId, Task> m_tasks;
};

} // namespace qb
