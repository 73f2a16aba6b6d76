/*
 * Keeps the process-wide language in an atomic that is filled from the settings store on first
 * use. Reads and writes both pass through the same once flag, so the initial lookup runs ahead of
 * either and is not repeated.
 */
#include "CurrentLanguage.h"

#include "DefaultsStore.h"

#include <QLocale>
#include <atomic>
#include <mutex>

namespace qb {
namespace {
std::atomic<LocRole> g_role{LocRole::program};
std::atomic<AppLanguage> g_current{AppLanguage::vi};
std::once_flag g_resolved;

static_assert(std::atomic<AppLanguage>::is_always_lock_free);

void resolveOnce()
{
    std::call_once(g_resolved, [] { g_current.store(resolveInitialLanguage(locRole())); });
}
} // namespace

void setLocRole(LocRole role)
{
    g_role.store(role);
}

LocRole locRole()
{
    return g_role.load();
}

AppLanguage resolveInitialLanguage(LocRole role)
{
    return resolveInitialLanguage(role, DefaultsStore::standard(), QLocale::system().uiLanguages());
}

AppLanguage resolveInitialLanguage(LocRole role, const DefaultsStore &store, const QStringList &preferredLanguages)
{
    if (const std::optional<QString> stored = store.stringIfPresent(QLatin1String(appLanguageKey))) {
        // A stored text that is neither code is treated like a missing one and falls through to
        // Vietnamese.
        if (const std::optional<AppLanguage> language = appLanguageFromRaw(*stored))
            return *language;
    }
    // The previewer speaks as the program does: it reads the program's choice, and with none
    // it starts in the program's own first language, whatever the system prefers.
    Q_UNUSED(role);
    Q_UNUSED(preferredLanguages);
    return AppLanguage::vi;
}

AppLanguage systemLanguage()
{
    return systemLanguage(QLocale::system().uiLanguages());
}

AppLanguage systemLanguage(const QStringList &preferredLanguages)
{
    // An empty list counts as English; lowering the case lets "VI-VN" match as well as "vi".
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first().toLower();
    return first.startsWith(QLatin1String("vi")) ? AppLanguage::vi : AppLanguage::en;
}

AppLanguage currentLanguage()
{
    resolveOnce();
    // Relaxed order is enough because readers need only this one value, with no other data
    // published alongside it.
    return g_current.load(std::memory_order_relaxed);
}

namespace detail {
void storeCurrentLanguage(AppLanguage language)
{
    // Uses up the once flag before storing; otherwise a later first read would run the initial
    // lookup and overwrite the language just set.
    resolveOnce();
    g_current.store(language);
}
} // namespace detail

} // namespace qb
