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
    TaskId after(double seconds, QObject *context, std::function<void()> fn, double tolerance = 0) override;
    TaskId every(double interval, QObject *context, std::function<void()> fn, double tolerance = 0) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;

private:
    TaskId add(double seconds, bool repeating, QObject *context, std::function<void()> fn, double tolerance);

    TaskId m_nextId = 1;
    QHash<TaskId, QTimer *> m_timers;
};

} // namespace qb
