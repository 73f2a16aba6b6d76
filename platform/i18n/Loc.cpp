/*
 * Holds the observable copy of the interface language and passes real changes on to the
 * process-wide value and the settings.
 */
#include "Loc.h"

#include "DefaultsStore.h"

namespace qb {

Loc::Loc()
    : m_language(currentLanguage())
{ }

Loc &Loc::shared()
{
    static Loc *instance = new Loc;
    return *instance;
}

void Loc::setLanguage(AppLanguage language)
{
    const bool changed = language != m_language;
    if (changed) {
        m_language = language;
        // Must precede the signal, so that observers looking texts up in their slots get the new
        // language.
        detail::storeCurrentLanguage(language);
    }
    emit languageChanged(language);
    if (!changed || locRole() == LocRole::extension)
        return;
    DefaultsStore::standard().setString(QLatin1String(appLanguageKey), rawValue(language));
    emit appLanguageChanged();
}

} // namespace qb

#include "moc_Loc.cpp"
