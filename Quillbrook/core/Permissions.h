#pragma once

#include "Clock.h"
#include "MainThreadInbox.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <functional>

namespace qb {

struct PermissionState {
    bool accessibility = false;
    bool screenRecording = false;
    bool fullDiskAccess = false;
};

// Whether the program may script the file manager.
enum class AutomationStatus { granted, denied, notDetermined, finderNotRunning, unknown };
QString displayText(AutomationStatus status);

// The privacy areas the settings panes link to.
enum class PrivacyPane { accessibility, screenRecording, automation, fullDiskAccess };
QString rawValue(PrivacyPane pane);

// The program's permissions as the desktop reports them. Refreshes are skipped while a menu
// is open; observers hear only real changes.
class Permissions final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY accessibilityChanged)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY screenRecordingChanged)
    Q_PROPERTY(bool fullDiskAccess READ fullDiskAccess NOTIFY fullDiskAccessChanged)
    Q_PROPERTY(qb::AutomationStatus automation READ automation NOTIFY automationChanged)
public:
    static constexpr Seconds kAutomationCacheLifetime = 2s;
    // While the desktop's automation signature stays the same, a refresh asks the file managers
    // again only this long after the last answer.
    static constexpr Seconds kAutomationRecheck = 30s;

    static Permissions &shared();
    explicit Permissions(QObject *parent = nullptr);

    bool accessibility() const { return m_state.accessibility; }
    bool screenRecording() const { return m_state.screenRecording; }
    bool fullDiskAccess() const { return m_state.fullDiskAccess; }
    AutomationStatus automation() const { return m_automation; }

    // Where the three flags come from; by default the desktop layer.
    void setSource(std::function<PermissionState()> source) { m_source = std::move(source); }
    // GUI thread. Measures again and publishes what changed; then checks automation in the
    // background when what it depends on changed (see kAutomationRecheck).
    void refresh();
    void refreshAutomation(bool prompt);
    // Asks the user for automation of the file manager; opens the settings when refused.
    void requestAutomation();
    // Cached for 2 s; any thread. Never writes `automation`.
    bool canAutomateFinder();
    // The measurement itself; blocking, never on the GUI thread.
    static AutomationStatus automationStatus(bool prompt);
    static void openPrivacySettings(PrivacyPane pane);
    // What the desktop offers for an area: its settings to open, asking from here, a note.
    static bool hasPrivacySettings(PrivacyPane pane);
    static bool canRequest(PrivacyPane pane);
    static QString note(PrivacyPane pane);
    // Asks the desktop for the area, then measures again.
    void request(PrivacyPane pane);

    // Whether the desktop announces its changes (then refresh() runs on each announcement and
    // nothing needs to poll). followDesktop() listens to the installed desktop.
    bool announcesChanges() const { return m_announces; }
    void followDesktop();
    void setAnnouncesChanges(bool announces) { m_announces = announces; }

signals:
    void accessibilityChanged(bool);
    void screenRecordingChanged(bool);
    void fullDiskAccessChanged(bool);
    void automationChanged(qb::AutomationStatus);

private:
    void setAutomation(AutomationStatus status);

    std::function<PermissionState()> m_source;
    PermissionState m_state;
    AutomationStatus m_automation = AutomationStatus::unknown;
    bool m_announces = false;
    QString m_automationSignature;
    Uptime m_automationRefreshedAt = kDistantPast;
    QMutex m_automationCacheLock;
    Uptime m_automationCheckedAt = kDistantPast;
    bool m_automationCachedGranted = false;
    // Background checks report through this, so none reaches a destroyed Permissions.
    MainThreadInbox m_inbox;
};

} // namespace qb

Q_DECLARE_METATYPE(qb::AutomationStatus)
