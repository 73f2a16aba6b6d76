#include "AppPanes.h"

#include "AboutSettingsView.h"
#include "ConvertHUDPanel.h"
#include "PaneViewRegistry.h"

namespace qb {

void registerAppViews()
{
    PaneViewRegistry::registerView(SettingsPane::about, [] { return new AboutSettingsView; });
    ConvertHUDPanel::install();
}

} // namespace qb
