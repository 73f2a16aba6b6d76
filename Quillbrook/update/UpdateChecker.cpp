/*
 * Decides when to ask for a newer release and turns each answer into the phase the window shows.
 * Timers, wakes and activation pass through automaticCheck, while the user's request goes straight
 * to checkForUpdates; the answers of both arrive in onManifest. Whether the user is waiting is
 * held in m_checkUserInitiated and decides if a failure or "up to date" is shown or stays silent.
 * The store keeps the time of the last answered check and the skipped version.
 */
#include "UpdateChecker.h"

#include "BundleInfo.h"
#include "DefaultsStore.h"
#include "HttpClient.h"
#include "Loc.h"
#include "ProgramSwap.h"
#include "Runtime.h"
#include "UpdateSettings.h"
#include "VersionRules.h"
#include "WakeMonitor.h"
#include "WorkerPool.h"

#include <QGuiApplication>
#include <algorithm>

namespace qb {

UpdateChecker &UpdateChecker::shared()
{
    // Created on first use and never deleted, so no destructor runs during exit.
    static UpdateChecker *instance = new UpdateChecker(DefaultsStore::standard(), HttpClient::shared());
    return *instance;
}

UpdateChecker::UpdateChecker(DefaultsStore &store, HttpClient &http, QObject *parent)
    : UpdateChecker(store, http, UpdateInstallerSetup::standard(), parent)
{ }

UpdateChecker::UpdateChecker(DefaultsStore &store, HttpClient &http, UpdateInstallerSetup installerSetup,
                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_http(http)
    , m_installer(new UpdateInstaller(
          http, std::move(installerSetup), [this](const Phase &phase) { setPhase(phase); }, this))
{ }

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::start()
{
    // The exchange returns the old value, so a second call leaves before adding another timer or
    // connection.
    if (std::exchange(m_autoStarted, true))
        return;
    // Copies and backups that an earlier update left beside the install.
    if (const auto &installRoot = m_installer->setup().installRoot) {
        // The path is captured by value, so the background job does not touch this object.
        if (const std::optional<QString> root = installRoot())
            runInBackground([root = *root] { ProgramSwap::removeLeftovers(root); });
    }
    scheduler().after(kFirstCheckDelay, this, [this] { automaticCheck(); });
    // Each tick only asks the gate. A check falls due 24 h after the last answered one, and the
    // next tick then starts it.
    m_autoTimer.startRepeating(
        scheduler(), kCheckInterval, this, [this] { automaticCheck(); }, kCheckTolerance);
    m_wakeMonitor = new WakeMonitor(this);
    connect(m_wakeMonitor, &WakeMonitor::didWake, this, &UpdateChecker::systemDidWake);
    // The cast gives null in a program without a GUI application, which then has no activation
    // trigger.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    }
}

void UpdateChecker::systemDidWake()
{
    scheduler().after(kWakeDelay, this, [this] { automaticCheck(); });
}

void UpdateChecker::applicationDidBecomeActive()
{
    // Uptime is used so that changing the wall clock neither shortens nor extends the wait.
    if (clock().uptime() < m_activationRetryAt)
        return;
    automaticCheck();
}

double UpdateChecker::nowSeconds() const
{
    return double(clock().now().toMSecsSinceEpoch()) / 1000.0;
}

void UpdateChecker::automaticCheck()
{
    // A silent check would replace the phase the user is looking at.
    if (m_window->isWindowOpen() || m_phase.isBusy())
        return;
    // Without a stored time this is 0, far in the past, so the first check is due at once.
    const double last = m_store.doubleValue(lastCheckKey, 0);
    const double now = nowSeconds();
    // A last check in the future means the clock was set back: the check is due.
    if (now < last || Seconds{now - last} > kMinimumCheckSpacing)
        checkForUpdates(false);
}

void UpdateChecker::checkForUpdates(bool userInitiated)
{
    if (m_phase.isBusy()) {
        // The user asked while a silent check runs: that check now answers the user.
        if (userInitiated && m_phase.kind() == Phase::Kind::checking)
            m_checkUserInitiated = true;
        return;
    }
    m_checkUserInitiated = userInitiated;
    // Set before the fetch, so a request made from a phaseChanged slot already finds the checker
    // busy.
    setPhase(Phase::checking());
    // If check 1 is overtaken by check 2, its late answer carries token 1, no longer equals
    // m_checkToken and is dropped.
    const quint64 token = ++m_checkToken;
    fetchManifest(m_http, UpdateSettings::manifestURL(m_store), this,
                  [this, token](const ManifestResult &result) { onManifest(token, result); });
}

void UpdateChecker::noteFailure()
{
    // Failures in a row give 5, 10, 20 and 40 minutes; the fifth would give 80 and is cut to the
    // hourly interval. The limit of 4 also keeps the shift small.
    const int doublings = std::min(m_failuresInARow++, 4);
    const Seconds delay = std::min(kRetryDelay * double(1 << doublings), kCheckInterval);
    m_activationRetryAt = clock().uptime() + delay;
}

void UpdateChecker::checkFromMenu()
{
    showWindow();
    checkNow();
}

void UpdateChecker::onManifest(quint64 token, const ManifestResult &result)
{
    if (token != m_checkToken)
        return;
    // Read when the answer arrives, not when the check starts, because the user may have joined a
    // silent check meanwhile.
    const bool userInitiated = std::exchange(m_checkUserInitiated, false);
    if (const auto *error = std::get_if<UpdateError>(&result)) {
        // The last check time is not stored on failure, so the check stays due for the next tick
        // or wake.
        noteFailure();
        if (userInitiated)
            setPhase(
                Phase::failed(localizedFormat(QStringLiteral("Không kiểm tra được cập nhật: %@"), {error->message})));
        else
            setPhase(Phase::idle());
        return;
    }
    const ReleaseInfo &release = std::get<ReleaseInfo>(result);
    m_failuresInARow = 0;
    m_activationRetryAt = kDistantPast;
    // Stored for any valid answer, even one that offers nothing new.
    m_store.setDouble(lastCheckKey, nowSeconds());
    if (!isNewerVersion(release.version, appVersion())) {
        setPhase(userInitiated ? Phase::upToDate() : Phase::idle());
        return;
    }
    // Only the exact version is skipped: after skipping 1.4, a silent check still offers 1.5, and
    // a check by the user offers 1.4 again.
    if (!userInitiated && m_store.stringIfPresent(skippedKey) == release.version) {
        setPhase(Phase::idle());
        return;
    }
    // The phase comes first, so the window opens on the offer.
    setPhase(Phase::available(release));
    showWindow();
}

void UpdateChecker::showWindow()
{
    m_window->presentWindow();
}

void UpdateChecker::closeWindow()
{
    m_window->dismissWindow();
    // Read after dismissWindow, so a phase change made during that call counts.
    const auto kind = m_phase.kind();
    if (kind == Phase::Kind::available || kind == Phase::Kind::failed || kind == Phase::Kind::upToDate)
        setPhase(Phase::idle());
}

void UpdateChecker::windowWillClose()
{
    const auto kind = m_phase.kind();
    // Unlike closeWindow, this also ends the checking phase. A download or install keeps its
    // phase, since the installer goes on driving it.
    if (kind == Phase::Kind::available || kind == Phase::Kind::failed || kind == Phase::Kind::checking
        || kind == Phase::Kind::upToDate)
        setPhase(Phase::idle());
}

void UpdateChecker::skipVersion(const ReleaseInfo &release)
{
    // One key holds one version, so a later skip replaces the earlier one.
    m_store.setString(skippedKey, release.version);
    closeWindow();
}

void UpdateChecker::installUpdate(const ReleaseInfo &release)
{
    // Once the phase has moved on, a second click starts no second install.
    if (m_phase.kind() != Phase::Kind::available)
        return;
    m_installer->install(release, UpdateSettings::downloadURL(m_store));
}

void UpdateChecker::setWindowPresenter(UpdateWindowPresenter *presenter)
{
    // m_window is never null, so its callers need no test.
    m_window = presenter ? presenter : &m_noWindow;
}

void UpdateChecker::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    // Stored before the signal, so slots that read phase() see the new value.
    m_phase = phase;
    emit phaseChanged(m_phase);
}

} // namespace qb

#include "moc_UpdateChecker.cpp"
