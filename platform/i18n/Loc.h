#pragma once

#include "AppLanguage.h"
#include "CurrentLanguage.h"
#include "Localized.h"

#include <QObject>

namespace qb {

// The interface language of this process, observed by views that redraw when it changes.
class Loc final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qb::AppLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    static Loc &shared();

    AppLanguage language() const { return m_language; }
    // GUI thread only. Every assignment tells the observers; a real change also saves the
    // choice and then announces it process-wide (the main program only).
    void setLanguage(AppLanguage language);

signals:
    // Emitted on every assignment, the current value included.
    void languageChanged(qb::AppLanguage language);
    // Emitted once the language really changed and was saved: owners of texts built ahead of
    // time rebuild them.
    void appLanguageChanged();

private:
    Loc();
    Q_DISABLE_COPY_MOVE(Loc)

    AppLanguage m_language;
};

} // namespace qb
