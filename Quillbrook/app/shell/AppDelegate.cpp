#include "AppDelegate.h"

#include "FeatureHub.h"
#include "IndexManager.h"
#include "Loc.h"
#include "MainThread.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"

namespace qb {

AppDelegate::AppDelegate(FeatureHub &features, Permissions &permissions, MenuTrackingGate &gate, Scheduler &scheduler,
                         QObject *parent)
    : QObject(parent)
    , m_features(features)
    , m_permissions(permissions)
    , m_gate(gate)
    , m_scheduler(scheduler)
    , m_fileCountThrottle(scheduler, kFileCountInterval, this, [this] { refreshStatusItem(); })
{ }

void AppDelegate::applicationDidFinishLaunching()
{
    // The program has no main window and no taskbar entry: nothing to do for that here.
    m_permissions.refresh();
    m_lastAXState = m_permissions.accessibility();
    m_features.setupStatusItem();
    // Menu tracking reaches menuTrackingBegan/Ended through the application's event filter.
    connect(&Loc::shared(), &Loc::languageChanged, this, &AppDelegate::refreshStatusItem);
    installIndexObservers();
    m_features.startFeatures();
    followPermissions();
    postToMain([this] { m_features.startUpdateChecker(); });
    emit launchFinished();
}

bool AppDelegate::applicationShouldHandleReopen()
{
    m_features.showSettings();
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    if (std::exchange(m_terminated, true))
        return;
    m_features.stopFeatures();
}

void AppDelegate::refreshStatusItem()
{
    if (m_gate.isPaused()) {
        m_statusRefreshPending = true;
        return;
    }
    m_features.refreshStatusItem();
}

void AppDelegate::installIndexObservers()
{
    if (!m_index)
        return;
    // Both start from the current value. Indexing: every real change refreshes at once.
    m_lastIndexing = m_index->isIndexing();
    refreshStatusItem();
    connect(m_index, &IndexManager::isIndexingChanged, this, [this](bool indexing) {
        if (std::exchange(m_lastIndexing, indexing) != indexing)
            refreshStatusItem();
    });
    // The count moves fast during a scan: at most one refresh a second, for its latest value.
    m_fileCountThrottle.push();
    connect(m_index, &IndexManager::fileCountChanged, this, [this] { m_fileCountThrottle.push(); });
}

void AppDelegate::followPermissions()
{
    if (!m_permissions.announcesChanges()) {
        startPermissionTimer();
        return;
    }
    // The desktop tells of each change, so nothing wakes the program to ask.
    connect(&m_permissions, &Permissions::accessibilityChanged, this, [this](bool granted) {
        if (granted && !m_lastAXState)
            m_features.reapplyTrustedFeatures();
        m_lastAXState = granted;
    });
}

void AppDelegate::startPermissionTimer()
{
    m_permissionTimer.startRepeating(m_scheduler, kPermissionInterval, this, [this] { permissionTick(); });
}

void AppDelegate::permissionTick()
{
    if (m_gate.isPaused())
        return;
    m_permissions.refresh();
    if (m_permissions.accessibility() && !m_lastAXState)
        m_features.reapplyTrustedFeatures();
    m_lastAXState = m_permissions.accessibility();
    if (m_permissions.accessibility() && m_permissions.screenRecording())
        m_permissionTimer.cancel();
}

void AppDelegate::menuTrackingBegan()
{
    m_gate.began();
}

void AppDelegate::menuTrackingEnded()
{
    m_gate.ended();
    if (std::exchange(m_statusRefreshPending, false))
        m_features.refreshStatusItem();
    permissionTick();
}

} // namespace qb

#include "moc_AppDelegate.cpp"
