/*
 * Schedules callbacks on real time by giving each task its own QTimer, filed under the task's id.
 * When a timer fires, its handler retires a one-shot task, checks that the context still lives and
 * then calls the work. Cancelling takes the timer out of the table, so an id is pending exactly
 * while it has an entry there.
 */
#include "TimerScheduler.h"

#include <QTimer>
#include <cmath>

namespace qb {

TimerScheduler::TimerScheduler(QObject *parent)
    : QObject(parent)
{ }

Scheduler::TaskId TimerScheduler::after(Seconds delay, QObject *context, std::function<void()> fn, Seconds tolerance)
{
    return add(delay, false, context, std::move(fn), tolerance);
}

Scheduler::TaskId TimerScheduler::every(Seconds interval, QObject *context, std::function<void()> fn, Seconds tolerance)
{
    return add(interval, true, context, std::move(fn), tolerance);
}

Scheduler::TaskId TimerScheduler::add(Seconds delay, bool repeating, QObject *context, std::function<void()> fn,
                                      Seconds tolerance)
{
    const TaskId id = m_nextId++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(!repeating);
    // Seconds become whole milliseconds: 0.25 gives 250, while 0.0004 rounds to 0 and fires as
    // soon as the event loop gets to it, as does a negative delay.
    timer->setInterval(int(std::lround(std::max(0.0, delay.count()) * 1000.0)));
    // A tolerance lets Qt coalesce the wake-up with others, saving power on idle machines.
    timer->setTimerType(tolerance > Seconds::zero() ? Qt::CoarseTimer : Qt::PreciseTimer);
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    connect(timer, &QTimer::timeout, this, [this, id, repeating, guard, hasContext, fn] {
        // Retired before fn runs, so inside the callback the task no longer counts as pending.
        if (!repeating)
            cancel(id);
        // A repeating task whose context died ends here; for a one-shot the second cancel finds no
        // entry and does nothing.
        if (hasContext && !guard)
            return cancel(id);
        fn();
    });
    m_timers.insert(id, timer);
    timer->start();
    return id;
}

void TimerScheduler::cancel(TaskId id)
{
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        // Cancel can be called from this timer's own timeout handler, so deleting it on the spot
        // would destroy the sender and the running lambda.
        timer->deleteLater();
    }
}

bool TimerScheduler::isPending(TaskId id) const
{
    return m_timers.contains(id);
}

} // namespace qb

#include "moc_TimerScheduler.cpp"
