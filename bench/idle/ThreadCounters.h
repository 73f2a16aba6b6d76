#pragma once

#include <QList>
#include <QString>

// What the kernel counts for each thread of a process (/proc/PID/task/*): its name, how often it
// went to sleep and was woken (context switches) and the CPU time it used.
struct ThreadCounters {
    qint64 tid = 0;
    QString name;
    qint64 switches = 0; // voluntary and involuntary
    qint64 cpuTicks = 0; // user and system, in clock ticks
};

QList<ThreadCounters> readThreadCounters(qint64 pid);

// One thread's change between two readings; threads that came or went count from zero.
struct ThreadActivity {
    QString name;
    qint64 tid = 0;
    qint64 switches = 0;
    qint64 cpuTicks = 0;
};
QList<ThreadActivity> activityBetween(const QList<ThreadCounters> &before, const QList<ThreadCounters> &after);
