/*
 * Keeps the selected pane in a shared object that is created on first use and never deleted.
 */
#include "SettingsRouter.h"

namespace qb {

SettingsRouter &SettingsRouter::shared()
{
    static SettingsRouter *instance = new SettingsRouter;
    return *instance;
}

SettingsRouter::SettingsRouter(QObject *parent)
    : QObject(parent)
{ }

void SettingsRouter::setPane(SettingsPane pane)
{
    // A slot that writes the same pane back stops here, without another signal.
    if (m_pane == pane)
        return;
    m_pane = pane;
    emit paneChanged(pane);
}

} // namespace qb

#include "moc_SettingsRouter.cpp"
