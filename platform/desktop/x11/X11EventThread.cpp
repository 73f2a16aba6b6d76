#include "X11EventThread.h"

#include "HandedOffCall.h"
#include "ThreadName.h"

#include <QSemaphore>

#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qb {
namespace {

struct LiveThreads {
    QMutex lock;
    std::vector<X11EventThread *> threads;
};

LiveThreads &liveThreads()
{
    static LiveThreads live;
    return live;
}

// Qt ends the program with exit() on the GUI thread when its own connection breaks. The threads
// are stopped before the program's static objects go, so none of them works on one gone.
void stopLiveThreads()
{
    std::vector<X11EventThread *> threads;
    {
        QMutexLocker lock(&liveThreads().lock);
        threads = liveThreads().threads;
    }
    for (X11EventThread *thread : threads)
        thread->stop();
}

void addLiveThread(X11EventThread *thread)
{
    static const bool hooked = std::atexit(stopLiveThreads) == 0;
    Q_UNUSED(hooked);
    QMutexLocker lock(&liveThreads().lock);
    liveThreads().threads.push_back(thread);
}

void removeLiveThread(X11EventThread *thread)
{
    QMutexLocker lock(&liveThreads().lock);
    auto &threads = liveThreads().threads;
    threads.erase(std::remove(threads.begin(), threads.end(), thread), threads.end());
}

} // namespace

X11EventThread::X11EventThread(const QString &name, std::unique_ptr<X11Display> display, Handler handler,
                               std::function<void()> idle)
    : m_display(std::move(display))
    , m_handler(std::move(handler))
    , m_idle(std::move(idle))
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    liveThreads(); // made before the exit hook is set, so it outlives the hook's run
    m_thread = std::thread([this, name] {
        nameThisThread(name);
        loop();
    });
    addLiveThread(this);
}

X11EventThread::~X11EventThread()
{
    removeLiveThread(this);
    stop();
    ::close(m_wake);
}

void X11EventThread::stop()
{
    if (!m_thread.joinable())
        return;
    {
        QMutexLocker lock(&m_lock);
        m_stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
    m_thread.join();
}

void X11EventThread::post(std::function<void()> task)
{
    {
        QMutexLocker lock(&m_lock);
        m_tasks.push_back(std::move(task));
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
}

void X11EventThread::run(const std::function<void()> &task)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        task();
        return;
    }
    QSemaphore done;
    post([&] {
        task();
        releaseHandOff(&done);
        done.release();
    });
    done.acquire();
    acquireHandOff(&done);
}

void X11EventThread::setPeriodic(std::chrono::milliseconds interval, std::function<void()> task)
{
    m_periodic = std::move(task);
    m_periodicInterval = interval;
    m_periodicDue.setRemainingTime(interval);
}

int X11EventThread::msUntilPeriodic() const
{
    if (!m_periodic)
        return -1;
    return int(std::max<qint64>(0, m_periodicDue.remainingTime()));
}

void X11EventThread::drainEvents()
{
    Display *display = m_display->get();
    // A round trip made by `idle` reads the events that came meanwhile into Xlib's queue, where
    // poll() never sees them: they are handled before the thread sleeps.
    while (XPending(display)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            m_handler(event);
        }
        if (m_idle)
            m_idle();
    }
}

void X11EventThread::loop()
{
    Display *display = m_display->get();
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        std::vector<std::function<void()>> tasks;
        {
            QMutexLocker lock(&m_lock);
            if (m_stopping && m_tasks.empty())
                return;
            tasks.swap(m_tasks);
        }
        for (auto &task : tasks)
            task();
        // A broken connection has no events: the thread serves its tasks (calls on it return at
        // once) until it is stopped, and polls the wake-up alone.
        if (m_display->isLost()) {
            fds[0].fd = -1;
            if (::poll(fds + 1, 1, -1) > 0) {
                uint64_t count;
                [[maybe_unused]] ssize_t got = ::read(m_wake, &count, sizeof count);
            }
            continue;
        }
        drainEvents();
        if (m_periodic && m_periodicDue.hasExpired()) {
            m_periodicDue.setRemainingTime(m_periodicInterval);
            m_periodic();
            drainEvents();
        }
        XFlush(display);
        // Xlib's flush also reads what the server sent meanwhile into its queue, where poll()
        // never sees it: handled first, or it would wait for the next event or call.
        if (XEventsQueued(display, QueuedAlready) > 0)
            continue;
        if (::poll(fds, 2, msUntilPeriodic()) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t got = ::read(m_wake, &count, sizeof count);
        }
    }
}

} // namespace qb
