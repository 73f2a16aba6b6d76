/*
 * Gives the pane registry a factory for each of three panes, each making a new view without a
 * parent, and installs the result panel's window factory.
 */
#include "AppPanes.h"

#include "AboutSettingsView.h"
#include "ConvertHUDPanel.h"
#include "GeneralSettingsView.h"
#include "LanternSettingsView.h"
#include "PaneViewRegistry.h"

namespace qb {

void registerAppViews()
{
    PaneViewRegistry::registerView(SettingsPane::general, [] { return new GeneralSettingsView; });
    PaneViewRegistry::registerView(SettingsPane::lantern, [] { return new LanternSettingsView; });
    PaneViewRegistry::registerView(SettingsPane::about, [] { return new AboutSettingsView; });
    ConvertHUDPanel::install();
}

} // namespace qb
