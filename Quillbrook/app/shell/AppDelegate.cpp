#include "AppDelegate.h"

#include "FeatureHub.h"
#include "Loc.h"
#include "MainThread.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"

namespace qb {

AppDelegate::AppDelegate(FeatureHub &features, Permissions &permissions, MenuTrackingGate &gate,
                         Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_features(features)
    , m_permissions(permissions)
    , m_gate(gate)
    , m_scheduler(scheduler)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The program has no main window and no taskbar entry: nothing to do for that here.
    m_permissions.refresh();
    m_lastAXState = m_permissions.accessibility();
    m_features.setupStatusItem();
    // Menu tracking reaches menuTrackingBegan/Ended through the application's event filter.
    connect(&Loc::shared(), &Loc::languageChanged, this, &AppDelegate::refreshStatusItem);
    m_features.startFeatures();
    startPermissionTimer();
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
