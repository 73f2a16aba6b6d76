#pragma once

#include "X11Display.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qb {

// Runs one connection's events and calls on a thread of its own, so no other thread ever touches
// that connection and the GUI thread never waits for the X server's events.
class X11EventThread final
{
public:
    using Handler = std::function<void(XEvent &event)>;

    // `handler` runs for every event; `idle` (optional) after each batch of events. `name` is the
    // thread's name in `top` and /proc.
    X11EventThread(const QString &name, std::unique_ptr<X11Display> display, Handler handler,
                   std::function<void()> idle = {});
    ~X11EventThread();
    X11EventThread(const X11EventThread &) = delete;
    X11EventThread &operator=(const X11EventThread &) = delete;

    // Ends the thread and waits for it; later calls do nothing. An owner whose handler reaches
    // the thread through its own pointer stops it before that pointer is reset: `reset()` clears
    // the pointer first, while the last events may still be handled.
    void stop();

    X11Display &display() { return *m_display; }
    // Runs `task` on the thread, later.
    void post(std::function<void()> task);
    // Runs `task` on the thread and waits for it (at once when called there).
    void run(const std::function<void()> &task);
    // On the thread only: runs `task` there every `interval` from now on, until set again or
    // cleared with an empty task. The thread otherwise sleeps until an event or a post.
    void setPeriodic(std::chrono::milliseconds interval, std::function<void()> task);

private:
    void loop();
    void drainEvents();
    int msUntilPeriodic() const; // -1: none due


    std::unique_ptr<X11Display> m_display;
    Handler m_handler;
    std::function<void()> m_idle;
    int m_wake = -1;
    QMutex m_lock;
    std::vector<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::function<void()> m_periodic; // the thread's own, as the two below
    std::chrono::milliseconds m_periodicInterval{0};
    QDeadlineTimer m_periodicDue;
    std::thread m_thread;
};

} // namespace qb
