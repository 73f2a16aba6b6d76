#include "HandedOffCall.h"
#include "SanitizerBuild.h"

#include <QMetaObject>
#include <QObject>

#ifdef QB_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace qb {

void releaseHandOff(const void *key)
{
#ifdef QB_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(key));
#else
    (void)key;
#endif
}

void acquireHandOff(const void *key)
{
#ifdef QB_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(key));
#else
    (void)key;
#endif
}

void runOnThreadOfAndWait(QObject *context, const std::function<void()> &fn)
{
    int done = 0; // the key of the hand-off back
    QMetaObject::invokeMethod(
        context,
        HandedOffCall([&fn, &done] {
            fn();
            releaseHandOff(&done);
        }),
        Qt::BlockingQueuedConnection);
    acquireHandOff(&done);
}

HandedOffCall::HandedOffCall(std::function<void()> fn)
    : m_fn(std::move(fn))
{
}

// The object's own address is the key: the thread that runs it reads nothing of it before the
// acquire. Earlier moves (through the poster's temporaries) release places only the poster sees.
HandedOffCall::HandedOffCall(HandedOffCall &&other) noexcept
    : m_fn(std::move(other.m_fn))
{
    releaseHandOff(this);
}

HandedOffCall::HandedOffCall(const HandedOffCall &other)
    : m_fn(other.m_fn)
{
    releaseHandOff(this);
}

HandedOffCall::~HandedOffCall()
{
    acquireHandOff(this);
}

// Released again after the call: the thread that destroys the call may be the poster's, once
// it waited for it.
void HandedOffCall::operator()()
{
    acquireHandOff(this);
    if (m_fn)
        m_fn();
    releaseHandOff(this);
}

} // namespace qb
