/*
 * Threads queue numbered tickets and sleep until the depth is zero and theirs is first; the holder
 * only raises the depth. The mutex guards this bookkeeping and stays free while the lock is held.
 */
#include "AtspiLock.h"

#include <algorithm>

namespace qb {

bool AtspiLock::lock(std::optional<Clock::time_point> deadline)
{
    std::unique_lock guard(m_mutex);
    if (m_depth > 0 && m_owner == std::this_thread::get_id()) {
        ++m_depth;
        return true;
    }
    const std::uint64_t ticket = m_nextTicket++;
    m_queue.push_back(ticket);
    const auto myTurn = [&] { return m_depth == 0 && m_queue.front() == ticket; };
    if (!deadline) {
        m_changed.wait(guard, myTurn);
    } else if (!m_changed.wait_until(guard, *deadline, myTurn)) {
        // The wait may run out mid-queue; left there, this ticket would reach the front and block
        // everyone behind.
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), ticket));
        m_changed.notify_all(); // the one behind may be first now
        return false;
    }
    m_queue.pop_front();
    m_owner = std::this_thread::get_id();
    m_depth = 1;
    return true;
}

void AtspiLock::unlock()
{
    std::lock_guard guard(m_mutex);
    if (--m_depth > 0)
        return;
    m_owner = {};
    // Wakes all, since a single wake-up could reach a thread whose ticket is not first.
    m_changed.notify_all();
}

bool AtspiLock::heldOnce() const
{
    std::lock_guard guard(m_mutex);
    return m_depth == 1 && m_owner == std::this_thread::get_id();
}

bool AtspiLock::held() const
{
    std::lock_guard guard(m_mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

int AtspiLock::waiting() const
{
    std::lock_guard guard(m_mutex);
    return int(m_queue.size());
}

} // namespace qb
