// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiCall.h"

#include "Loc.h"

namespace qb {
namespace {

std::recursive_timed_mutex &atspiMutex()
{
    static std::recursive_timed_mutex mutex;
    return mutex;
}

// Connects once. Its messages are dispatched on a main context of its own, which nothing
// iterates but libatspi's own calls under the lock: left on the default context, the GUI
// thread's event loop would handle them in parallel with a worker's call.
bool connectOnce()
{
    static const bool connected = [] {
        if (atspi_init() > 1)
            return false;
        atspi_set_main_context(g_main_context_new());
        return atspi_get_a11y_bus() != nullptr;
    }();
    return connected;
}

} // namespace

AtspiCall::AtspiCall(std::chrono::milliseconds timeout, Wait wait)
    : m_lock(atspiMutex(), std::defer_lock)
{
    if (wait == Wait::untilFree)
        m_lock.lock();
    else if (!m_lock.try_lock_for(timeout))
        return;
    m_connected = connectOnce();
    if (m_connected)
        atspi_set_timeout(int(timeout.count()), int(timeout.count()));
}

AtspiCall::~AtspiCall() = default;

QString atspiUnavailableReason()
{
    AtspiCall call(std::chrono::milliseconds(500));
    if (call.connected())
        return {};
    return localized(QStringLiteral("Không kết nối được bus trợ năng (AT-SPI) của phiên"));
}

} // namespace qb
