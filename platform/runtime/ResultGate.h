#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

class QObject;

namespace qb {

// The way back for work an object hands to other threads. The object holds the gate through a
// shared pointer that its jobs copy, and closes it first thing in its destructor. A job posts its
// results through the gate to run on the GUI thread: a post racing with the close either ends
// before the object goes on dying (its call is then dropped with the object's pending events) or
// finds the gate closed, so no call reaches a destroyed object. Runs are numbered so a job can
// tell that a newer request overtook it.
class ResultGate final
{
    Q_DISABLE_COPY_MOVE(ResultGate)
public:
    explicit ResultGate(QObject *receiver);

    // GUI thread: starts a newer run; the older ones are stale from now on.
    int newRun() { return ++m_run; }
    int currentRun() const { return m_run.load(); }
    // Any thread: the receiver lives and no newer run has started.
    bool isCurrent(int run) const;
    // Any thread: runs fn on the GUI thread later, unless the receiver is gone by then.
    void post(std::function<void()> fn);
    // GUI thread, from the receiver's destructor.
    void close();

private:
    mutable std::mutex m_mutex;
    QObject *m_receiver;
    std::atomic<int> m_run { 0 };
};

} // namespace qb
