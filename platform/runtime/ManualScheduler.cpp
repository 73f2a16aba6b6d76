#include "ManualScheduler.h"

namespace qb {

ManualScheduler::ManualScheduler(ManualClock &clock)
    : m_clock(clock)
{ }

Scheduler::TaskId ManualScheduler::after(double seconds, QObject *context, std::function<void()> fn, double)
{
    return add(seconds, 0, context, std::move(fn));
}

Scheduler::TaskId ManualScheduler::every(double interval, QObject *context, std::function<void()> fn, double)
{
    return add(interval, std::max(interval, 1e-6), context, std::move(fn));
}

Scheduler::TaskId ManualScheduler::add(double seconds, double interval, QObject *context, std::function<void()> fn)
{
    const TaskId id = m_nextId++;
    m_tasks.emplace(
        id, Task{m_clock.uptime() + std::max(0.0, seconds), interval, context, context != nullptr, std::move(fn)});
    return id;
}

void ManualScheduler::cancel(TaskId id)
{
    m_tasks.erase(id);
}

bool ManualScheduler::isPending(TaskId id) const
{
    return m_tasks.count(id) != 0;
}

Scheduler::TaskId ManualScheduler::nextDue() const
{
    TaskId best = 0;
    double bestDue = 0;
    for (const auto &[id, task] : m_tasks) {
        if (!best || task.due < bestDue) {
            best = id;
            bestDue = task.due;
        }
    }
    return best;
}

double ManualScheduler::nextDueIn() const
{
    const TaskId id = nextDue();
    return id ? m_tasks.at(id).due - m_clock.uptime() : -1;
}

void ManualScheduler::advance(double seconds)
{
    const double end = m_clock.uptime() + seconds;
    for (;;) {
        const TaskId id = nextDue();
        if (!id || m_tasks.at(id).due > end + 1e-9)
            break;
        Task &task = m_tasks.at(id);
        m_clock.advance(std::max(0.0, task.due - m_clock.uptime()));
        std::function<void()> fn = task.fn;
        const bool alive = !task.hasContext || task.context;
        if (task.interval > 0 && alive)
            task.due += task.interval;
        else
            m_tasks.erase(id);
        if (alive)
            fn();
    }
    m_clock.advance(std::max(0.0, end - m_clock.uptime()));
}

} // namespace qb
