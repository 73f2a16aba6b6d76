/*
 * Runs timed callbacks in simulated time. Scheduling stores a task under a rising id with its due
 * moment on the manual clock, and nothing fires until advance() picks the earliest task again and
 * again, moves the clock to it and calls it. Callbacks may schedule or cancel while advance()
 * runs, since it looks the next task up afresh each round.
 */
#include "ManualScheduler.h"

namespace qb {

namespace {
// A repeating task needs a positive step, or advancing time would never get past it.
constexpr Seconds kShortestInterval{1e-6};
// Sums of fractional delays may land a hair after the moment advanced to; such a task is due.
constexpr Seconds kDueSlack{1e-9};
} // namespace

ManualScheduler::ManualScheduler(ManualClock &clock)
    : m_clock(clock)
{ }

Scheduler::TaskId ManualScheduler::after(Seconds delay, QObject *context, std::function<void()> fn, Seconds)
{
    return add(delay, Seconds::zero(), context, std::move(fn));
}

Scheduler::TaskId ManualScheduler::every(Seconds interval, QObject *context, std::function<void()> fn, Seconds)
{
    // Only the step is raised to the minimum, not the first delay: an interval of zero is first
    // due at once, then every microsecond.
    return add(interval, std::max(interval, kShortestInterval), context, std::move(fn));
}

Scheduler::TaskId ManualScheduler::add(Seconds delay, Seconds interval, QObject *context, std::function<void()> fn)
{
    const TaskId id = m_nextId++;
    // The QPointer turns null when its object dies, so hasContext is kept apart to tell a dead
    // context from one never given.
    m_tasks.emplace(id,
                    Task{m_clock.uptime() + std::max(Seconds::zero(), delay), interval, context, context != nullptr,
                         std::move(fn)});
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
    Uptime bestDue{};
    for (const auto &[id, task] : m_tasks) {
        // The map walks ids upwards and the comparison is strict, so of two tasks due together the
        // lower id, scheduled first, wins.
        if (!best || task.due < bestDue) {
            best = id;
            bestDue = task.due;
        }
    }
    return best;
}

std::optional<Seconds> ManualScheduler::nextDueIn() const
{
    const TaskId id = nextDue();
    if (!id)
        return std::nullopt;
    return m_tasks.at(id).due - m_clock.uptime();
}

void ManualScheduler::advance(Seconds by)
{
    const Uptime end = m_clock.uptime() + by;
    for (;;) {
        const TaskId id = nextDue();
        if (!id || m_tasks.at(id).due > end + kDueSlack)
            break;
        Task &task = m_tasks.at(id);
        m_clock.advance(std::max(Seconds::zero(), task.due - m_clock.uptime()));
        // Copied out because the entry may be erased below, or by fn itself when it cancels its
        // own task.
        std::function<void()> fn = task.fn;
        const bool alive = !task.hasContext || task.context;
        // Stepped from the due moment and before the call, so fn sees its task pending: with an
        // interval of 2 s, advancing 5 s from 0 fires at 2 and 4 and leaves 6 due.
        if (task.interval > Seconds::zero() && alive)
            task.due += task.interval;
        else
            m_tasks.erase(id);
        if (alive)
            fn();
    }
    // A task let in by the slack may have carried the clock slightly past end; the clamp keeps
    // time from going back.
    m_clock.advance(std::max(Seconds::zero(), end - m_clock.uptime()));
}

} // namespace qb
