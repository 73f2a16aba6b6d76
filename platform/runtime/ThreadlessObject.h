#pragma once

#include <QObject>
#include <QThread>
#include <memory>

namespace qb {

// A Qt object used only through direct calls (no events, timers or queued signals), whose last
// holder may be on any thread. Once set up on the thread that made it, it belongs to no thread;
// whichever thread deletes it takes it in first, since Qt deletes an object on its own thread.
struct ThreadlessDelete {
    void operator()(QObject *object) const
    {
        if (object && !object->thread())
            object->moveToThread(QThread::currentThread());
        delete object;
    }
};

template<class T> using ThreadlessPtr = std::unique_ptr<T, ThreadlessDelete>;

// Takes a parentless object, ready for use, away from the calling thread, which must be its own.
template<class T> ThreadlessPtr<T> makeThreadless(std::unique_ptr<T> object)
{
    object->moveToThread(nullptr);
    return ThreadlessPtr<T>(object.release());
}

} // namespace qb
