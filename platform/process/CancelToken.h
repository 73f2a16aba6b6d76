#pragma once

#include <QtGlobal>
#include <atomic>

namespace qb {

// A flag one thread raises to stop a child process another thread is waiting on. It owns an
// event descriptor, so the waiting runner wakes at once instead of polling the flag.
class CancelToken final
{
    Q_DISABLE_COPY_MOVE(CancelToken)
public:
    CancelToken();
    ~CancelToken();

    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Becomes readable once cancel() was called; -1 when no descriptor could be had.
    int descriptor() const { return m_fd; }

private:
    std::atomic<bool> m_cancelled{false};
    int m_fd = -1;
};

} // namespace qb
