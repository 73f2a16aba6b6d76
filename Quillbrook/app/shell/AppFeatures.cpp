#include "AppFeatures.h"

#include "AppPanes.h"
#include "AppSettings.h"
#include "BundleInfo.h"
#include "ConvertHUD.h"
#include "FeatureOverview.h"
#include "IconCache.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "MemoryRelief.h"
#include "PasswordPromptDialog.h"
#include "Permissions.h"
#include "PlatformDesktop.h"
#include "SettingsWindowController.h"
#include "SimDesktop.h"
#include "StatusItem.h"
#include "UpdateChecker.h"

namespace qb {

AppFeatures::AppFeatures(QObject *parent)
    : QObject(parent)
{
    // No desktop back end exists on Linux yet: the simulated desktop starts empty, so the
    // features that need one stay idle.
    static SimDesktop desktop;
    setDesktopPermissions(&desktop);
    // Windows, the panel, global input and key grabs: the X11 back end on an X11 session, and
    // otherwise services that say why they cannot run.
    m_desktop = PlatformDesktop::install();
    registerAppViews();
    installFeatureOverview();
    installPurgeSteps();
    installPasswordPromptDialog(); // extraction asks for archive passwords with this dialog
}

AppFeatures::~AppFeatures() = default;

void AppFeatures::installPurgeSteps()
{
    // In order: icon cache, index database memory, URL cache, hidden preview panel, result panel.
    MemoryRelief::setPurgeSteps({
        [] { IconCache::shared().removeAll(); },
        [] { IndexManager::shared().releaseMemory(); },
        [] { ConvertHUD::shared().hide(); },
    });
}

void AppFeatures::installFeatureOverview()
{
    // Each feature adds what it knows as it becomes part of the program.
    FeatureOverview::setSource([] {
        FeatureStatus status;
        status.indexing = IndexManager::shared().isIndexing();
        status.indexedFiles = IndexManager::shared().fileCount();
        status.accessibility = Permissions::shared().accessibility();
        status.previewExtensionEmbedded = !builtInPlugInURLs().isEmpty();
        status.dropShelfEnabled = AppSettings::shared().value<bool>(AppSettings::Key::dsEnabled);
        status.donutEnabled = AppSettings::shared().value<bool>(AppSettings::Key::dnEnabled);
        return status;
    });
}

void AppFeatures::setupStatusItem()
{
    if (!m_statusItem) {
        m_statusItem = new StatusItem(this);
        connect(m_statusItem, &StatusItem::settingsRequested, this, [this] { showSettings(); });
    }
    m_statusItem->refresh();
}

void AppFeatures::refreshStatusItem()
{
    if (m_statusItem)
        m_statusItem->refresh();
}

void AppFeatures::startFeatures()
{
    // In order: key tap, index watcher/sync/periodic sync, Dock previews, dialog navigation,
    // Drop Shelf, Donut. Each subsystem adds its call here.
    if (const QList<QUrl> roots = IndexSettings::shared().rootURLs(); !roots.isEmpty()) {
        IndexManager &index = IndexManager::shared();
        index.startWatcher(roots);
        index.sync(roots);
        index.schedulePeriodicSync();
    }
}

void AppFeatures::reapplyTrustedFeatures()
{
    // In order: Dock previews, key tap, shake detector, Donut.
}

void AppFeatures::stopFeatures()
{
    // In order: Dock previews and switcher, Drop Shelf, Donut, result panel.
    ConvertHUD::shared().hide();
}

void AppFeatures::startUpdateChecker()
{
    UpdateChecker::shared().start();
}

void AppFeatures::showSettings()
{
    SettingsWindowController::shared().show();
}

} // namespace qb
