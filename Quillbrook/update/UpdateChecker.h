#pragma once

#include "Manifest.h"
#include "Scheduler.h"
#include "UpdateInstaller.h"
#include "UpdatePhase.h"
#include "UpdateWindowPresenter.h"

#include <QObject>

namespace qb {

class DefaultsStore;
class HttpClient;
class WakeMonitor;

// The controller of self-update: its phase is what the update window shows. It checks the
// release manifest on a schedule (5 s after start, hourly, 20 s after a wake, on activation;
// each at most once a day and only while the window is closed) and when the user asks. A
// program that is activated often would otherwise ask again at every activation while the
// network is down, so activation holds back after a failed check (kRetryDelay).
class UpdateChecker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateChecker)
    Q_PROPERTY(qb::UpdatePhase phase READ phase NOTIFY phaseChanged)
public:
    using Phase = UpdatePhase;

    static inline const QString lastCheckKey = QStringLiteral("UpdateChecker.lastCheck");
    static inline const QString skippedKey = QStringLiteral("UpdateChecker.skippedVersion");
    static constexpr Seconds kFirstCheckDelay = 5s;
    static constexpr Seconds kCheckInterval = 1h;
    static constexpr Seconds kCheckTolerance = 5min;
    static constexpr Seconds kWakeDelay = 20s;
    static constexpr Seconds kMinimumCheckSpacing = 24h;
    // After a failed check (offline, say), becoming active tries again only after this long,
    // doubled with each failure in a row up to the hourly interval; the hourly timer and a wake
    // still try as before.
    static constexpr Seconds kRetryDelay = 5min;

    static UpdateChecker &shared();
    UpdateChecker(DefaultsStore &store, HttpClient &http, QObject *parent = nullptr);
    // Tests: an installer with their own key, install folder, restart and quit.
    UpdateChecker(DefaultsStore &store, HttpClient &http, UpdateInstallerSetup installerSetup,
                  QObject *parent = nullptr);
    ~UpdateChecker() override;

    const Phase &phase() const { return m_phase; }

    // Starts the automatic schedule; only the first call does anything.
    void start();
    // The gate of every automatic trigger: may start a silent check.
    void automaticCheck();
    // One check; silent unless the user asked. Asked for while a silent check runs, it makes
    // that check report to the user; asked for during a download or install, it is dropped.
    void checkForUpdates(bool userInitiated);
    void checkNow() { checkForUpdates(true); }
    // What the status menu's "Kiểm tra cập nhật…" does: opens the window, then checks.
    void checkFromMenu();

    void showWindow();
    // Closes the window from one of its buttons.
    void closeWindow();
    // The window's "Bỏ qua bản này": automatic checks stay silent about this version.
    void skipVersion(const ReleaseInfo &release);
    // The window's "Cài đặt bản cập nhật": installs the offered release (UpdateInstaller); only
    // in the available phase.
    void installUpdate(const ReleaseInfo &release);
    // The window reports that the user closed it by other means than its buttons.
    void windowWillClose();
    // The window that shows the phase; nullptr goes back to none.
    void setWindowPresenter(UpdateWindowPresenter *presenter);

    // Triggers: a wake runs the gate 20 s later, becoming active runs it at once.
    void systemDidWake();
    void applicationDidBecomeActive();

    // For the installer, which drives the same phase.
    void setPhase(const Phase &phase);

signals:
    void phaseChanged(const qb::UpdatePhase &phase);

private:
    void onManifest(quint64 token, const ManifestResult &result);
    void noteFailure();
    double nowSeconds() const;

    DefaultsStore &m_store;
    HttpClient &m_http;
    Phase m_phase;
    bool m_autoStarted = false;
    bool m_checkUserInitiated = false;
    // Only the latest check may set the phase: one overtaken after the window closed is dropped.
    quint64 m_checkToken = 0;
    int m_failuresInARow = 0;
    Uptime m_activationRetryAt = kDistantPast; // uptime before which activation starts no check
    ScheduledTask m_autoTimer;
    WakeMonitor *m_wakeMonitor = nullptr;
    UpdateInstaller *m_installer = nullptr;
    NoUpdateWindow m_noWindow;
    UpdateWindowPresenter *m_window = &m_noWindow;
};

} // namespace qb
