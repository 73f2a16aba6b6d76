/*
 * Keeps a copy of the desktop's permission flags and signals the ones that changed. refresh()
 * reads three flags directly, then has a worker ask the file managers about automation, whose
 * answer comes back through the inbox to setAutomation(). canAutomateFinder() stands apart from
 * that path: it has its own short-lived cache behind a mutex, so other threads can ask without
 * touching the GUI thread's state. The pane functions turn the enum into a string and hand it to
 * the desktop layer.
 */
#include "Permissions.h"

#include "DesktopPermissions.h"
#include "Loc.h"
#include "MenuTrackingGate.h"
#include "Runtime.h"
#include "WorkerPool.h"

namespace qb {

QString displayText(AutomationStatus status)
{
    // No default label, so a compiler can warn when a new status has no text here; unknown shares
    // the text below with values outside the enum.
    switch (status) {
    case AutomationStatus::granted: return localized(QStringLiteral("Đã cho phép"));
    case AutomationStatus::denied: return localized(QStringLiteral("Bị từ chối"));
    case AutomationStatus::notDetermined: return localized(QStringLiteral("Chưa hỏi quyền"));
    case AutomationStatus::finderNotRunning: return localized(QStringLiteral("Trình quản lý file chưa chạy"));
    case AutomationStatus::unknown: break;
    }
    return localized(QStringLiteral("Không xác định"));
}

// These strings are the keys handed to the desktop layer, so renaming one changes what it is asked
// for.
QString rawValue(PrivacyPane pane)
{
    switch (pane) {
    case PrivacyPane::accessibility: return QStringLiteral("accessibility");
    case PrivacyPane::screenRecording: return QStringLiteral("screenRecording");
    case PrivacyPane::automation: return QStringLiteral("automation");
    case PrivacyPane::fullDiskAccess: return QStringLiteral("fullDiskAccess");
    }
    return QString();
}

Permissions &Permissions::shared()
{
    // Created on first use and never deleted, so it stays valid during static destruction. If a
    // menu is open at that moment, refresh() measures nothing and the flags keep their false
    // defaults until a later one.
    static Permissions *instance = [] {
        auto *permissions = new Permissions;
        permissions->refresh();
        return permissions;
    }();
    return *instance;
}

Permissions::Permissions(QObject *parent)
    : QObject(parent)
    , m_source([] {
        // Looked up at each measurement rather than captured once.
        DesktopPermissions &desktop = desktopPermissions();
        return PermissionState{desktop.accessibilityTrusted(), desktop.screenCaptureAllowed(),
                               desktop.fullDiskAccess()};
    })
{ }

void Permissions::refresh()
{
    // Returning here also leaves the signature and its time alone, so the next refresh still sees
    // any change.
    if (isMenuTrackingPaused() || !m_source)
        return;
    const PermissionState next = m_source();
    // All three flags are stored before the first signal, so a slot that reads another flag gets
    // the new value too.
    const PermissionState old = std::exchange(m_state, next);
    if (old.accessibility != next.accessibility)
        emit accessibilityChanged(next.accessibility);
    if (old.screenRecording != next.screenRecording)
        emit screenRecordingChanged(next.screenRecording);
    if (old.fullDiskAccess != next.fullDiskAccess)
        emit fullDiskAccessChanged(next.fullDiskAccess);
    // Asking the file managers wakes a worker and each of them; the settings window refreshes
    // every 2 s, and the answer changes only with what the signature follows.
    const QString signature = desktopPermissions().automationSignature();
    const Uptime now = clock().uptime();
    // The first refresh passes, since the stored signature starts empty and a new one is either
    // empty or different. Afterwards an unchanged signature asked about 10 s ago is skipped, and
    // one asked about 30 s ago is asked again.
    if (signature.isEmpty() || signature != m_automationSignature
        || now - m_automationRefreshedAt >= kAutomationRecheck) {
        // Recorded before the answer arrives, so refreshes during a slow check do not start
        // another for the same non-empty signature.
        m_automationSignature = signature;
        m_automationRefreshedAt = now;
        refreshAutomation(false);
    }
}

AutomationStatus Permissions::automationStatus(bool prompt)
{
    switch (desktopPermissions().fileManagerAutomation(prompt)) {
    case DesktopAutomationAnswer::granted: return AutomationStatus::granted;
    case DesktopAutomationAnswer::denied: return AutomationStatus::denied;
    case DesktopAutomationAnswer::notDetermined: return AutomationStatus::notDetermined;
    case DesktopAutomationAnswer::targetNotRunning: return AutomationStatus::finderNotRunning;
    case DesktopAutomationAnswer::unknown: break;
    }
    return AutomationStatus::unknown;
}

void Permissions::setAutomation(AutomationStatus status)
{
    // The new status is in place before the signal goes out, and an equal one is silent.
    if (std::exchange(m_automation, status) != status)
        emit automationChanged(status);
}

void Permissions::refreshAutomation(bool prompt)
{
    // The worker uses the static measurement and its own copy of the sender; members are touched
    // in the posted call, not on the worker.
    runInBackground([this, inbox = m_inbox.sender(), prompt] {
        const AutomationStatus status = automationStatus(prompt);
        inbox.post([this, status] { setAutomation(status); });
    });
}

void Permissions::requestAutomation()
{
    runInBackground([this, inbox = m_inbox.sender()] {
        const AutomationStatus status = automationStatus(true);
        inbox.post([this, status] {
            setAutomation(status);
            {
                // Expires the cached answer, so canAutomateFinder() measures again instead of
                // repeating one from before the user replied.
                QMutexLocker lock(&m_automationCacheLock);
                m_automationCheckedAt = kDistantPast;
            }
            // Every status but granted opens the settings, including a file manager that is not
            // running.
            if (status != AutomationStatus::granted)
                openPrivacySettings(PrivacyPane::automation);
        });
    });
}

bool Permissions::canAutomateFinder()
{
    // Held during the blocking question too, so threads that arrive together wait for one answer
    // and share it. An answer exactly 2 s old is still used.
    QMutexLocker lock(&m_automationCacheLock);
    const Uptime now = clock().uptime();
    if (now - m_automationCheckedAt > kAutomationCacheLifetime) {
        m_automationCachedGranted = automationStatus(false) == AutomationStatus::granted;
        m_automationCheckedAt = now;
    }
    return m_automationCachedGranted;
}

void Permissions::openPrivacySettings(PrivacyPane pane)
{
    desktopPermissions().openPrivacySettings(rawValue(pane));
}

bool Permissions::hasPrivacySettings(PrivacyPane pane)
{
    return desktopPermissions().hasPrivacySettings(rawValue(pane));
}

bool Permissions::canRequest(PrivacyPane pane)
{
    return desktopPermissions().canRequest(rawValue(pane));
}

QString Permissions::note(PrivacyPane pane)
{
    return desktopPermissions().note(rawValue(pane));
}

void Permissions::request(PrivacyPane pane)
{
    // Automation is answered later on a worker, which publishes the result itself, so the refresh
    // below is left to the other panes.
    if (pane == PrivacyPane::automation) {
        requestAutomation();
        return;
    }
    desktopPermissions().request(rawValue(pane));
    refresh();
}

void Permissions::followDesktop()
{
    DesktopPermissions &desktop = desktopPermissions();
    m_announces = desktop.announcesChanges();
    if (m_announces)
        desktop.setChangeHandler([this] { refresh(); });
}

} // namespace qb

#include "moc_Permissions.cpp"
