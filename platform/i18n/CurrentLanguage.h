#pragma once

#include "AppLanguage.h"

#include <QStringList>

namespace qb {

class DefaultsStore;

// Which executable this copy of the lookup serves. The preview extension only reads the
// language: it never saves nor announces one.
enum class LocRole : quint8 { program, extension };

// Call at the top of main, before the first lookup; the main program needs no call.
void setLocRole(LocRole role);
LocRole locRole();

// The settings key holding "vi" or "en".
inline constexpr char appLanguageKey[] = "app.language";

// The language a process starts in, the same rule for the main program and the extension (which
// reads the program's settings), so both always speak one language: the stored "vi" or "en";
// otherwise Vietnamese, whatever the system's language.
AppLanguage resolveInitialLanguage(LocRole role);
AppLanguage resolveInitialLanguage(LocRole role, const DefaultsStore &store, const QStringList &preferredLanguages);

// Vietnamese when the first preferred interface language begins with "vi", otherwise English.
AppLanguage systemLanguage();
AppLanguage systemLanguage(const QStringList &preferredLanguages);

// The process-wide language every lookup reads, safe from any thread. Resolved once, on first
// use; afterwards written only by Loc::setLanguage.
AppLanguage currentLanguage();

namespace detail {
void storeCurrentLanguage(AppLanguage language);
}

} // namespace qb
