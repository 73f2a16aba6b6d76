#include "AppFeatures.h"

#include "AppIcon.h"
#include "AppPanes.h"
#include "AppSettings.h"
#include "AtspiElements.h"
#include "BundleInfo.h"
#include "CompressDialogController.h"
#include "CompressDialogHost.h"
#include "ConvertHUD.h"
#include "FeatureOverview.h"
#include "IconCache.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "Localized.h"
#include "MemoryRelief.h"
#include "PDFMergeWindowController.h"
#include "PaneViewRegistry.h"
#include "PasswordPromptDialog.h"
#include "Permissions.h"
#include "PlatformDesktop.h"
#include "PreviewPanel.h"
#include "SessionPermissions.h"
#include "SettingsWindowController.h"
#include "StatusItem.h"
#include "TallowinController.h"
#include "TallowinSettingsView.h"
#include "ThunarFileManager.h"
#include "UpdateChecker.h"
#include "UpdateWindowController.h"

namespace qb {

AppFeatures::AppFeatures(QObject *parent)
    : QObject(parent)
{
    installDesktop();
    // Windows, the panel, global input and key grabs: the X11 back end on an X11 session, and
    // otherwise services that say why they cannot run.
    m_desktop = PlatformDesktop::install();
    m_previews = std::make_unique<TallowinController>(AppSettings::shared());
    m_previewPanel = std::make_unique<PreviewPanel>(m_previews->loader(), AppSettings::shared());
    m_previews->setPanel(m_previewPanel.get());
    registerAppViews();
    PaneViewRegistry::registerView(SettingsPane::tallowin, [this] {
        return new TallowinSettingsView(AppSettings::shared(), *m_previews, Permissions::shared());
    });
    installFeatureOverview();
    installPurgeSteps();
    installPasswordPromptDialog(); // extraction asks for archive passwords with this dialog
    installCompressDialog();
    installUpdateWindow(appIcon()); // the update checker's phases are shown in this window
}

void AppFeatures::installCompressDialog()
{
    // The Donut opens the dialog (CompressDialogController::shared().show); its jobs report in
    // the shared result panel, where a running one can be cancelled.
    installCompressDialogWindow();
    CompressDialogController::shared().setResultPanel(
        {[](const QString &target, const QString &detail, std::function<void()> cancel) {
             ConvertHUD::shared().begin(1, target, detail, std::move(cancel));
         },
         [](const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int okCount, const QString &target) {
             ConvertHUD::shared().finish(outputs, failures, 0, okCount, target);
         }});
}

void AppFeatures::installDesktop()
{
    // Other programs' trees through AT-SPI, on X11 and under Wayland alike; each service says
    // why it is idle where the session cannot give it.
    static AtspiElements elements;
    static ThunarFileManager fileManager(elements);
    static SessionPermissions permissions(elements, [] { return IndexSettings::shared().roots(); });
    setDesktopElements(&elements);
    setFileManagerBridge(&fileManager);
    setDesktopPermissions(&permissions);
    Permissions::shared().followDesktop();
}

AppFeatures::~AppFeatures() = default;

void AppFeatures::installPurgeSteps()
{
    // In order: icon cache, index database memory, URL cache, hidden preview panel, result panel.
    MemoryRelief::setPurgeSteps({
        [] { IconCache::shared().removeAll(); },
        [] { IndexManager::shared().releaseMemory(); },
        [this] { m_previews->releaseHiddenPanel(); },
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
        m_statusItem->actions().openPDFMerge = [] { PDFMergeWindowController::shared().show(); };
        // A merge saved while its window closes reports through the result panel.
        PDFMergeWindowController::shared().setClosedWindowReport([](const QString &text, MergeMessageKind) {
            ConvertHUD::shared().showMessage(localized(QStringLiteral("Hợp nhất PDF")), text);
        });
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
    m_previews->applySettings();
}

void AppFeatures::reapplyTrustedFeatures()
{
    // In order: Dock previews, key tap, shake detector, Donut.
    m_previews->applySettings();
}

void AppFeatures::stopFeatures()
{
    // In order: Dock previews and switcher, Drop Shelf, Donut, compression dialog, result panel.
    m_previews->stop();
    CompressDialogController::shared().close();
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
