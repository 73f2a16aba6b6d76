#pragma once

#include "Scheduler.h"
#include "Throttle.h"

#include <QObject>

namespace qb {

class FeatureHub;
class IndexManager;
class MenuTrackingGate;
class Permissions;

// The program's frame: the launch, reopen and quit sequences, the permission timer and the
// status-item refresh that waits while a menu is open.
class AppDelegate final : public QObject
{
    Q_OBJECT
public:
    AppDelegate(FeatureHub &features, Permissions &permissions, MenuTrackingGate &gate, Scheduler &scheduler,
                QObject *parent = nullptr);

    // The index whose state the status item shows; observed from the launch on. None in tests
    // of the frame alone.
    void setIndexManager(IndexManager *index) { m_index = index; }

    void applicationDidFinishLaunching();
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    void refreshStatusItem();
    void permissionTick();
    void menuTrackingBegan();
    void menuTrackingEnded();

    bool isPermissionTimerRunning() const { return m_permissionTimer.isActive(); }
    bool statusRefreshPending() const { return m_statusRefreshPending; }

    static constexpr Seconds kPermissionInterval = 2s;
    // The status item's file count changes at most this often while the index grows.
    static constexpr Seconds kFileCountInterval = 1s;

signals:
    void launchFinished();

private:
    void followPermissions();
    void startPermissionTimer();
    void installIndexObservers();

    FeatureHub &m_features;
    Permissions &m_permissions;
    MenuTrackingGate &m_gate;
    Scheduler &m_scheduler;
    ScheduledTask m_permissionTimer;
    bool m_lastAXState = false;
    bool m_statusRefreshPending = false;
    bool m_terminated = false;
    IndexManager *m_index = nullptr;
    bool m_lastIndexing = false;
    Throttle m_fileCountThrottle;
};

} // namespace qb
