#include "ResultGate.h"

#include "MainThread.h"

namespace qb {

ResultGate::ResultGate(QObject *receiver)
    : m_receiver(receiver)
{
}

bool ResultGate::isCurrent(int run) const
{
    const std::lock_guard lock(m_mutex);
    return m_receiver && m_run.load() == run;
}

void ResultGate::post(std::function<void()> fn)
{
    // Held while posting, so close() waits until the call is queued on a receiver that lives.
    const std::lock_guard lock(m_mutex);
    if (m_receiver)
        postToMain(m_receiver, std::move(fn));
}

void ResultGate::close()
{
    const std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

} // namespace qb
