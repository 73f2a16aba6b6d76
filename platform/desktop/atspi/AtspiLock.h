#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace qb {

// A recursive lock handed over in the order it was asked for. A long walk over another program's
// tree takes it once per request; a short question asked meanwhile (a key press waiting to know
// where the focus is) is served at the walk's next request instead of after the whole walk, which
// a plain mutex does not promise: the thread that just released it usually takes it again first.
class AtspiLock final
{
public:
    using Clock = std::chrono::steady_clock;

    // The holder asking again gets it at once. No deadline waits until it is free; false when
    // the deadline passed first.
    bool lock(std::optional<Clock::time_point> deadline = std::nullopt);
    void unlock();

    // Threads waiting for it now.
    int waiting() const;
    // True when the calling thread holds it once: its next unlock lets it go.
    bool heldOnce() const;
    // True when the calling thread holds it, however many times.
    bool held() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_owner;
    int m_depth = 0;
    std::deque<std::uint64_t> m_queue;
    std::uint64_t m_nextTicket = 0;
};

} // namespace qb
