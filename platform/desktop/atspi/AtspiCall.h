#pragma once

#include <QString>
#include <chrono>
#include <memory>

typedef struct _AtspiAccessible AtspiAccessible;

namespace qb {

// libatspi keeps process-wide state (its bus connection, its cache of other programs' objects,
// its time-out), so every call into it holds this lock, with the caller's time-out set for the
// calls it makes. The first call connects to the accessibility bus.
//
// Every connection libatspi opens, to the bus or straight to a program, is dispatched on a main
// context of its own that only its calls iterate: on glib's default context the GUI thread's
// event loop would run libatspi's handlers over its shared caches while a worker's call holds
// the lock.
//
// Hold it for one request (or a few that belong together), never around a walk over a tree: the
// lock goes to waiting callers in the order they came, so a short question asked during a long
// walk is answered at the walk's next request.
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
    bool locked() const { return m_locked; }
    // False when the accessibility bus cannot be reached (see atspiUnavailableReason), or when
    // the lock was not had.
    bool connected() const { return m_connected; }

private:
    bool m_locked = false;
    bool m_connected = false;
    int m_outerTimeout = -1;
    Wait m_wait;
};

// Drops a reference to an object of another program's tree under the lock; libatspi's table of
// that program's objects lets go of it at the next prune (AtspiCache.h). Never waits: while another thread has the lock, the
// reference is dropped when that thread (or, if it just let go, the next caller) lets go.
struct AtspiRelease {
    void operator()(AtspiAccessible *accessible) const;
};
using AtspiRef = std::unique_ptr<AtspiAccessible, AtspiRelease>;

// The desktop, parent of every program's application, with a reference; under an AtspiCall in
// place of atspi_get_desktop. None while the registry of programs has not answered yet: when
// libatspi's first question for the list of programs goes unanswered, it unrefs an object it never
// got (a critical warning).
AtspiAccessible *atspiDesktop();

// Whether the calling thread holds the lock every call into libatspi takes.
bool atspiLockHeld();

// Why the accessibility bus cannot be reached, "" when it can.
QString atspiUnavailableReason();

} // namespace qb
