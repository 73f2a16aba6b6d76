#include "AppFeatures.h"

#include "AppIcon.h"
#include "AppPanes.h"
#include "AppSettings.h"
#include "AtspiElements.h"
#include "ContentViewFileManager.h"
#include "FileManagerRouter.h"
#include "NautilusFileManager.h"
#include "BrisknavSettingsView.h"
#include "BrisknavState.h"
#include "BundleInfo.h"
#include "CompressDialogController.h"
#include "CompressDialogHost.h"
#include "ConvertHUD.h"
#include "DefaultsStore.h"
#include "DesktopElements.h"
#include "DonutController.h"
#include "DonutPanel.h"
#include "DonutSettingsView.h"
#include "DropShelfController.h"
#include "Engines.h"
#include "EventTapManager.h"
#include "ExtInfo.h"
#include "FeatureOverview.h"
#include "FinderContext.h"
#include "FloatingWindow.h"
#include "IconCache.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "KeyInterceptor.h"
#include "Localized.h"
#include "MemoryRelief.h"
#include "NavigationCoverPanel.h"
#include "PDFMergeWindowController.h"
#include "PaneViewRegistry.h"
#include "PasswordPromptDialog.h"
#include "Permissions.h"
#include "PlatformDesktop.h"
#include "PreviewPanel.h"
#include "QuickSearchSettingsModel.h"
#include "QuickSearchSettingsView.h"
#include "SearchController.h"
#include "SearchPanelHost.h"
#include "SessionKind.h"
#include "SessionPermissions.h"
#include "SettingsWindowController.h"
#include "Shapes.h"
#include "ShelfGeometry.h"
#include "ShelfPanel.h"
#include "StatusItem.h"
#include "SwitcherPanel.h"
#include "TallowinController.h"
#include "TallowinSettingsView.h"
#include "ThunarFileManager.h"
#include "UpdateChecker.h"
#include "UpdateWindowController.h"
#include "WindowList.h"

#include <QMimeData>
#include <QPixmapCache>
#include <QProcess>
#include <QSystemTrayIcon>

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
    m_switcherPanel = std::make_unique<SwitcherPanel>(m_previews->switcher().state());
    m_previews->switcher().setPanel(m_switcherPanel.get());
    registerAppViews();
    PaneViewRegistry::registerView(SettingsPane::tallowin, [this] {
        return new TallowinSettingsView(AppSettings::shared(), *m_previews, Permissions::shared());
    });
    installFeatureOverview();
    installPurgeSteps();
    installPasswordPromptDialog(); // extraction asks for archive passwords with this dialog
    installCompressDialog();
    installDonut();
    installDropShelf();
    installUpdateWindow(appIcon()); // the update checker's phases are shown in this window
    installDialogNavigationViews(BrisknavState::shared());
    registerBrisknavPane();
    installQuickSearch();
}

void AppFeatures::installQuickSearch()
{
    // The file manager is reached through the desktop's bridge installed above.
    m_finder = std::make_unique<FinderContext>();
    m_quickSearch = std::make_unique<SearchController>(AppSettings::shared(), IndexManager::shared(), *m_finder);
    installSearchPanel(*m_quickSearch, {IndexManager::shared(), IndexSettings::shared(), DefaultsStore::standard(), [] {
                                            SettingsWindowController::shared().show(SettingsPane::quickSearch);
                                        }});
    // Typing in the file manager opens the panel; the switch only decides that, the tap keeps
    // routing keys for a panel shown from there either way.
    EventTapManager::Services tapServices{keyInterceptor(), windowList(), desktopElements()};
    tapServices.trusted = [] { return Permissions::shared().accessibility(); };
    tapServices.activation = &activationWatcher();
    m_keyTap = std::make_unique<EventTapManager>(tapServices);
    m_keyTap->setController(m_quickSearch.get());
    AppSettings &settings = AppSettings::shared();
    m_keyTap->setTypeTriggerEnabled(settings.value<bool>(AppSettings::Key::qsTypeInFinder));
    QObject::connect(&settings, &AppSettings::changed, m_keyTap.get(), [this, &settings](AppSettings::Key key) {
        if (key == AppSettings::Key::qsTypeInFinder)
            m_keyTap->setTypeTriggerEnabled(settings.value<bool>(key));
    });
    m_keyTap->start();
    PaneViewRegistry::registerView(SettingsPane::quickSearch, [] {
        return new QuickSearchSettingsView(new QuickSearchSettingsModel(
            AppSettings::shared(), IndexManager::shared(), IndexSettings::shared(), DefaultsStore::standard()));
    });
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
         [](const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int okCount, const QString &target,
            const QList<LiveText> &notes) {
             ConvertHUD::shared().finish(outputs, failures, 0, okCount, target, notes);
         }});
}

void AppFeatures::installDonut()
{
    // Made after the desktop back end, whose input monitor and drag probe the trigger keeps.
    DonutPanel::install();
    DonutController &donut = DonutController::shared();
    donut.setResultPanel(
        {[](int count, const LiveText &target, const QString &detail, std::function<void()> cancel) {
             ConvertHUD::shared().begin(count, target, detail, std::move(cancel));
         },
         [] { return ConvertHUD::shared().reporter(); },
         [](const ConvertOutcome &outcome, const LiveText &target) {
             QList<QUrl> outputs;
             for (const QString &path : outcome.outputs)
                 outputs.append(QUrl::fromLocalFile(path));
             ConvertHUD::shared().finish(outputs, outcome.failures, outcome.trashed, outcome.okCount, target,
                                         outcome.notes);
         },
         [](const LiveText &title, const LiveText &detail) { ConvertHUD::shared().showMessage(title, detail); }});
    PaneViewRegistry::registerView(SettingsPane::donut, [] {
        return new DonutSettingsView(AppSettings::shared(), DonutController::shared(), Engines::shared());
    });
}

void AppFeatures::installDropShelf()
{
    ShelfServices services = desktopShelfServices();
    services.preview = [](const QString &path) {
        // The preview plug-in's window: a folder's or an archive's tree, any other file's preview.
        for (const QString &plugIn : builtInPlugInURLs()) {
            if (const std::optional<ExtInfo> info = ExtInfo::fromPlugIn(plugIn)) {
                // Its window comes up above the shelf, which steps back while the plug-in runs.
                // Left without a parent, the plug-in outlives the program as before.
                auto *process = new QProcess;
                process->setProgram(info->executable);
                process->setArguments({path});
                QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
                QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart)
                        process->deleteLater();
                });
                FloatingWindow::stepBackWhileOpen(process);
                process->start();
                return;
            }
        }
    };
    services.mergePDFs = [](const QStringList &paths) { PDFMergeWindowController::shared().show(paths); };
    DropShelfController::shared().setServices(services);
    installShelfViews(DropShelfController::shared());
}

void AppFeatures::installDesktop()
{
    // Other programs' trees through AT-SPI, on X11 and under Wayland alike; each service says
    // why it is idle where the session cannot give it.
    static AtspiElements elements;
    // Each file manager is read by a back end of its own; the router follows the one in front.
    static ThunarFileManager thunar(elements);
    static ContentViewFileManager nemo(ContentViewFileManager::nemo(), elements);
    static ContentViewFileManager caja(ContentViewFileManager::caja(), elements);
    static NautilusFileManager nautilus(elements);
    static FileManagerRouter fileManager({{thunar.program().windowClass, &thunar},
                                          {nemo.program().windowClass, &nemo},
                                          {caja.program().windowClass, &caja},
                                          {nautilus.program().windowClass, &nautilus}});
    static SessionPermissions permissions(elements, [] { return IndexSettings::shared().roots(); });
    setDesktopElements(&elements);
    setFileManagerBridge(&fileManager);
    setDesktopPermissions(&permissions);
    Permissions::shared().followDesktop();
}

AppFeatures::~AppFeatures() = default;

void AppFeatures::installPurgeSteps()
{
    // Shadows alone reach 16 MiB once the settings panes have been drawn. File icons stay: the
    // hidden search panel, kept for a quick reopen, lists with them.
    MemoryRelief::setWindowCacheSteps({
        [] { releaseShadowImagesOfGoneWidgets(); },
        [] { QPixmapCache::clear(); },
    });
    // In order: icon cache, shadow images, index database memory, hidden preview panel, result
    // panel.
    MemoryRelief::setPurgeSteps({
        [] { IconCache::shared().removeAll(); },
        [] { releaseShadowImages(); },
        [] { IndexManager::shared().releaseMemory(); },
        [this] { m_previews->releaseHiddenPanel(); },
        [] { ConvertHUD::shared().hide(); },
    });
}

void AppFeatures::installFeatureOverview()
{
    // Each feature adds what it knows as it becomes part of the program.
    FeatureOverview::setSource([this] {
        FeatureStatus status;
        status.dockPreviewsRunning = m_previews->isRunning();
        status.switcherRunning = m_previews->isSwitcherRunning();
        status.donutActive = DonutController::shared().isActive();
        status.indexing = IndexManager::shared().isIndexing();
        status.indexedFiles = IndexManager::shared().fileCount();
        status.accessibility = Permissions::shared().accessibility();
        status.previewExtensionEmbedded = !builtInPlugInURLs().isEmpty();
        status.dropShelfEnabled = AppSettings::shared().value<bool>(AppSettings::Key::dsEnabled);
        status.openShelves = DropShelfController::shared().openCount();
        status.shakeActive = DropShelfController::shared().shakeActive();
        status.donutEnabled = AppSettings::shared().value<bool>(AppSettings::Key::dnEnabled);
        status.dialogNavigationEnabled = BrisknavState::shared().enabled();
        if (const QString app = BrisknavState::shared().dialogAppName(); !app.isEmpty())
            status.trackedDialogApp = app;
        status.session = sessionKind();
        return status;
    });
}

void AppFeatures::setupStatusItem()
{
    if (!m_statusItem) {
        m_statusItem = new StatusItem(this);
        connect(m_statusItem, &StatusItem::settingsRequested, this, [this] { showSettings(); });
        m_statusItem->actions().openPDFMerge = [] { PDFMergeWindowController::shared().show(); };
        m_statusItem->actions().toggleQuickSearch = [this] {
            if (m_quickSearch->isVisible())
                m_quickSearch->hide();
            else
                m_quickSearch->show(false);
        };
        m_statusItem->actions().newShelf = [] { DropShelfController::shared().openShelf(); };
        m_statusItem->actions().closeShelves = [] { DropShelfController::shared().closeAllShelves(); };
        m_statusItem->actions().openShelfCount = [] { return DropShelfController::shared().openCount(); };
        m_statusItem->dropTarget().setShelfOpener([this](const QMimeData &data) {
            // A new shelf just below the tray icon, then the drop goes into it.
            const QRect icon = m_statusItem->trayIcon()->geometry();
            const QPoint point(icon.center().x(), icon.bottom() + 8 + ShelfGeometry::kDefaultSize.height() / 2);
            DropShelfController &shelves = DropShelfController::shared();
            return shelves.ingest(data, shelves.openShelf(point));
        });
        // A merge saved while its window closes reports through the result panel.
        PDFMergeWindowController::shared().setClosedWindowReport([](const QString &text, MergeMessageKind) {
            ConvertHUD::shared().showMessage(LocalizedText{QStringLiteral("Hợp nhất PDF")}, text);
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
    DonutController::shared().apply();
    BrisknavState::shared().startPolling();
    startDropShelf();
}

void AppFeatures::startDropShelf()
{
    DropShelfController &shelves = DropShelfController::shared();
    shelves.start();
    // The shake follows its settings as soon as they change.
    connect(&AppSettings::shared(), &AppSettings::changed, &shelves, [](AppSettings::Key key) {
        using Key = AppSettings::Key;
        if (key == Key::dsEnabled || key == Key::dsShakeEnabled || key == Key::dsShakeSensitivity)
            DropShelfController::shared().applyShakeSettings();
    });
}

void AppFeatures::reapplyTrustedFeatures()
{
    // In order: Dock previews, key tap, shake detector, Donut.
    m_previews->applySettings();
    m_keyTap->start();
    DropShelfController::shared().applyShakeSettings();
    DonutController::shared().apply();
}

void AppFeatures::stopFeatures()
{
    // In order: Dock previews and switcher, Drop Shelf, Donut, compression dialog, result panel.
    m_previews->stop();
    DropShelfController::shared().shutdown();
    DonutController::shared().trigger().stop();
    DonutController::shared().hide();
    m_quickSearch->hide();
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

#include "moc_AppFeatures.cpp"
