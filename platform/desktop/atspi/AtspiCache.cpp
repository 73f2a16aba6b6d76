// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiCache.h"

#include "AtspiCall.h"

#include <QtGlobal>
#include <functional>

namespace qb::atspiCache {
namespace {

// A dropped object lets go of its parent, which may then be held by nothing but its table.
constexpr int kMaxRounds = 32;

// A read of the tables outside the lock races whichever thread holds it; it is a mistake of the
// caller's, told at once rather than as a rare crash far from it.
void requireLock(const char *function)
{
    if (!atspiLockHeld())
        qFatal("atspiCache::%s called without the AT-SPI lock (take an AtspiCall first)", function);
}

void forEachTable(const std::function<void(GHashTable *)> &visit)
{
    AtspiAccessible *desktop = atspiDesktop();
    if (!desktop)
        return;
    if (desktop->children) {
        for (guint i = 0; i < desktop->children->len; ++i) {
            auto *root = static_cast<AtspiAccessible *>(g_ptr_array_index(desktop->children, i));
            AtspiApplication *program = root ? ATSPI_OBJECT(root)->app : nullptr;
            if (program && program->hash)
                visit(program->hash);
        }
    }
    g_object_unref(desktop);
}

gboolean heldByTableAlone(gpointer /*path*/, gpointer object, gpointer /*unused*/)
{
    return g_atomic_int_get(&G_OBJECT(object)->ref_count) == 1;
}

} // namespace

int objectCount()
{
    requireLock("objectCount");
    int count = 0;
    forEachTable([&](GHashTable *table) { count += int(g_hash_table_size(table)); });
    return count;
}

int prune()
{
    requireLock("prune");
    int dropped = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        int now = 0;
        forEachTable([&](GHashTable *table) { now += int(g_hash_table_foreach_remove(table, heldByTableAlone, nullptr)); });
        dropped += now;
        if (now == 0)
            break;
    }
    return dropped;
}

} // namespace qb::atspiCache
