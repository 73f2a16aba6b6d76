#pragma once

#include <QString>
#include <chrono>
#include <mutex>

namespace qb {

// libatspi keeps process-wide state (its bus connection, its cache of other programs' objects,
// its time-out), so every call into it holds this lock, with the caller's time-out set for the
// calls it makes. The first call connects to the accessibility bus.
class AtspiCall final
{
public:
    enum class Wait {
        untilFree,
        // A caller that holds something up while it asks (a key press waiting for its answer)
        // waits for the lock no longer than its time-out.
        atMostTimeout,
    };
    explicit AtspiCall(std::chrono::milliseconds timeout, Wait wait = Wait::untilFree);
    ~AtspiCall();
    AtspiCall(const AtspiCall &) = delete;
    AtspiCall &operator=(const AtspiCall &) = delete;

    // False when the lock was not had in time (Wait::atMostTimeout); no call may be made then.
    bool locked() const { return m_lock.owns_lock(); }
    // False when the accessibility bus cannot be reached (see atspiUnavailableReason), or when
    // the lock was not had.
    bool connected() const { return m_connected; }

private:
    std::unique_lock<std::recursive_timed_mutex> m_lock;
    bool m_connected = false;
};

// Why the accessibility bus cannot be reached, "" when it can.
QString atspiUnavailableReason();

} // namespace qb
