#pragma once

#include "Clock.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace qb {

// Timers on the GUI thread. Every callback runs on the GUI thread; a callback whose context
// object is gone is dropped. Ids are never reused, so cancelling a finished task is harmless.
class Scheduler
{
public:
    using TaskId = quint64;

    virtual ~Scheduler() = default;
    // One shot after `delay`. `tolerance` lets the system coalesce the fire that much later.
    virtual TaskId after(Seconds delay, QObject *context, std::function<void()> fn, Seconds tolerance = {}) = 0;
    // Every `interval`, the first fire one interval from now.
    virtual TaskId every(Seconds interval, QObject *context, std::function<void()> fn, Seconds tolerance = {}) = 0;
    virtual void cancel(TaskId id) = 0;
    virtual bool isPending(TaskId id) const = 0;
};

// A scheduled task, once or repeating, that cancels itself when replaced or destroyed.
class ScheduledTask final
{
    Q_DISABLE_COPY_MOVE(ScheduledTask)
public:
    ScheduledTask() = default;
    ~ScheduledTask() { cancel(); }
    void start(Scheduler &scheduler, Seconds delay, QObject *context, std::function<void()> fn, Seconds tolerance = {});
    void startRepeating(Scheduler &scheduler, Seconds interval, QObject *context, std::function<void()> fn,
                        Seconds tolerance = {});
    void cancel();
    bool isActive() const;

private:
    Scheduler *m_scheduler = nullptr;
    Scheduler::TaskId m_id = 0;
};

} // namespace qb
