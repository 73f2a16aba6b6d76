/*
 * Takes a snapshot of each thread's counters from /proc and turns two snapshots into the change
 * between them. A caller reads once, waits, reads again and passes both lists on; threads are
 * matched by id, and nothing is kept between calls.
 */
#include "ThreadCounters.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colon and the match at the line's start keep "voluntary_ctxt_switches" from also finding the
// "nonvoluntary_ctxt_switches" line. A field that is absent counts as 0.
qint64 statusField(const QByteArray &status, const QByteArray &field)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toLongLong();
    return 0;
}

// utime and stime: fields 14 and 15 of stat, counted after the name in parentheses.
qint64 cpuTicks(const QByteArray &stat)
{
    // A thread's name may hold spaces and parentheses, so the split starts after the last one.
    // Skipping ") " makes field 3 index 0, hence field 14 is index 11 and field 15 index 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : 0;
}

} // namespace

QList<ThreadCounters> readThreadCounters(qint64 pid)
{
    QList<ThreadCounters> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tasks + QLatin1Char('/') + tid;
        const QByteArray status = readAll(folder + QStringLiteral("/status"));
        if (status.isEmpty())
            continue; // ended meanwhile
        ThreadCounters thread;
        thread.tid = tid.toLongLong();
        thread.name = QString::fromUtf8(readAll(folder + QStringLiteral("/comm"))).trimmed();
        thread.switches
            = statusField(status, "voluntary_ctxt_switches") + statusField(status, "nonvoluntary_ctxt_switches");
        thread.cpuTicks = cpuTicks(readAll(folder + QStringLiteral("/stat")));
        threads << thread;
    }
    return threads;
}

QList<ThreadActivity> activityBetween(const QList<ThreadCounters> &before, const QList<ThreadCounters> &after)
{
    QHash<qint64, ThreadCounters> earlier;
    for (const ThreadCounters &thread : before)
        earlier.insert(thread.tid, thread);
    QList<ThreadActivity> activity;
    for (const ThreadCounters &thread : after) {
        // A thread missing from the first reading gets a default entry of zeros. One that ended
        // before the second has no line in the result.
        const ThreadCounters start = earlier.value(thread.tid);
        activity << ThreadActivity{thread.name, thread.tid, thread.switches - start.switches,
                                   thread.cpuTicks - start.cpuTicks};
    }
    std::sort(activity.begin(), activity.end(),
              [](const ThreadActivity &a, const ThreadActivity &b) { return a.switches > b.switches; });
    return activity;
}
