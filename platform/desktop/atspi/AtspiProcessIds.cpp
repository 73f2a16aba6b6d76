// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiProcessIds.h"

#include <QByteArray>
#include <QHash>
#include <mutex>

namespace qb {
namespace {

constexpr int kMaxKept = 1024;

std::mutex g_mutex;
QHash<QByteArray, qint64> g_pids;

} // namespace

qint64 atspiProcessId(AtspiAccessible *accessible, GError **error)
{
    const AtspiApplication *app = accessible ? accessible->parent.app : nullptr;
    // Copied, as the key outlives the element. An empty name skips the table, or nameless elements
    // would share one id.
    const QByteArray busName = app && app->bus_name ? QByteArray(app->bus_name) : QByteArray();
    if (!busName.isEmpty()) {
        std::lock_guard guard(g_mutex);
        if (const auto kept = g_pids.constFind(busName); kept != g_pids.cend())
            return *kept;
    }
    GError *failure = nullptr;
    const qint64 pid = qint64(atspi_accessible_get_process_id(accessible, &failure));
    if (failure) {
        // Failures are not kept, so the next call asks again; this also frees the error when the
        // caller passed null.
        g_propagate_error(error, failure);
        return -1;
    }
    if (!busName.isEmpty()) {
        std::lock_guard guard(g_mutex);
        // Names of ended programs are not removed singly: at 1024 all go, and live ones are asked
        // for again.
        if (g_pids.size() >= kMaxKept)
            g_pids.clear();
        g_pids.insert(busName, pid);
    }
    return pid;
}

} // namespace qb
