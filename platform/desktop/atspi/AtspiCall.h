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
    explicit AtspiCall(std::chrono::milliseconds timeout);
    ~AtspiCall();
    AtspiCall(const AtspiCall &) = delete;
    AtspiCall &operator=(const AtspiCall &) = delete;

    // False when the accessibility bus cannot be reached (see atspiUnavailableReason).
    bool connected() const { return m_connected; }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_connected = false;
};

// Why the accessibility bus cannot be reached, "" when it can.
QString atspiUnavailableReason();

} // namespace qb
