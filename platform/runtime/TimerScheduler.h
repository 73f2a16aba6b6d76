/*
 * Declares the scheduler whose one-shot and repeating entry points share a single helper, which
 * differs only in whether the timer repeats.
 */
#pragma once

#include "Scheduler.h"

#include <QHash>

class QTimer;

namespace qb {

// The real scheduler: one QTimer per task on the GUI thread.
class TimerScheduler final : public QObject, public Scheduler
{
    Q_OBJECT
public:
    explicit TimerScheduler(QObject *parent = nullptr);
    TaskId after(Seconds delay, QObject *context, std::function<void()> fn, Seconds tolerance = {}) override;
    TaskId every(Seconds interval, QObject *context, std::function<void()> fn, Seconds tolerance = {}) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;

private:
    TaskId add(Seconds delay, bool repeating, QObject *context, std::function<void()> fn, Seconds tolerance);

    // Starts at 1 because ScheduledTask takes 0 for no task.
    TaskId m_nextId = 1;
    // Pending tasks only; the timers are also children of this object, which deletes those left
    // when it is destroyed.
    QHash<TaskId, QTimer *> m_timers;
};

} // namespace qb
