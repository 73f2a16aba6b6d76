#include "BrisknavState.h"

#include "ActivationWatcher.h"

#include "BundleInfo.h"
#include "DesktopElements.h"
#include "DesktopPermissions.h"
#include "FinderBridge.h"
#include "Loc.h"
#include "Localized.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"
#include "Runtime.h"
#include "SerialQueue.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace qb {

BrisknavState &BrisknavState::shared()
{
    static BrisknavState *instance = new BrisknavState(AppSettings::shared());
    return *instance;
}

BrisknavState::BrisknavState(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_lastMessage{QStringLiteral("Sẵn sàng.")}
    , m_lastDialogName(localized(QStringLiteral("chưa từng nhận diện")))
    , m_lastClickInfo(localized(QStringLiteral("Chưa có cú click nào vào trình quản lý file khi đang mở hộp thoại.")))
    , m_lastDownReason(localized(QStringLiteral("Chưa có click nào.")))
    , m_ownPid(QCoreApplication::applicationPid())
    , m_clicks([this](const GatedClick &click, const MouseDownVerdict &verdict) { applyClick(click, verdict); })
    , m_detector(std::make_shared<DialogDetector>())
    , m_detectQueue(std::make_unique<SerialQueue>(detectQueueLabel))
{
    // Kept texts are read again in the new language.
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &BrisknavState::changed);
    connect(this, &BrisknavState::hoverHideRequested, &m_hover, &HoverController::hide);
    connect(this, &BrisknavState::hoverCacheResetRequested, &m_hover, &HoverController::resetCache);
    // A press on the file manager decides on what the overlay shows at that moment.
    connect(&m_hover, &HoverController::targetChanged, this, [this] {
        if (m_clicks.isWatching())
            m_clicks.setFacts(clickFacts());
    });
}

BrisknavState::~BrisknavState() = default;

bool BrisknavState::enabled() const
{
    return m_settings.value<bool>(AppSettings::Key::bkEnabled);
}

bool BrisknavState::extendedDetection() const
{
    return m_settings.value<bool>(AppSettings::Key::bkExtendedDetection);
}

bool BrisknavState::coveredEnabled() const
{
    return m_settings.value<bool>(AppSettings::Key::bkCoveredEnabled);
}

bool BrisknavState::hoverEnabled() const
{
    return m_settings.value<bool>(AppSettings::Key::bkHoverEnabled);
}

void BrisknavState::storeFlag(AppSettings::Key key, bool value)
{
    const bool before = m_settings.value<bool>(key);
    m_settings.setValue(key, value);
    if (before != value)
        emit changed();
}

void BrisknavState::setEnabled(bool on)
{
    storeFlag(AppSettings::Key::bkEnabled, on);
    if (!on) {
        emit hoverHideRequested();
        setActiveDialog(std::nullopt);
    }
    tick();
}

void BrisknavState::setExtendedDetection(bool on)
{
    storeFlag(AppSettings::Key::bkExtendedDetection, on);
}

void BrisknavState::setCoveredEnabled(bool on)
{
    storeFlag(AppSettings::Key::bkCoveredEnabled, on);
    emit hoverHideRequested();
}

void BrisknavState::setHoverEnabled(bool on)
{
    storeFlag(AppSettings::Key::bkHoverEnabled, on);
    if (!on)
        emit hoverHideRequested();
}

void BrisknavState::setOwnPanelSource(std::function<std::optional<OwnFileDialog>()> source)
{
    m_ownPanels = std::move(source);
}

void BrisknavState::startPolling()
{
    if (m_following)
        return;
    m_following = true;
    setAxTrusted(desktopPermissions().accessibilityTrusted());
    // A focus change is looked at as it happens: a dialog is a window of its own, so one that
    // opens or closes moves the focus. Accessibility switched on or off is announced too.
    connect(&activationWatcher(), &ActivationWatcher::activeWindowChanged, this, &BrisknavState::tick,
            Qt::UniqueConnection);
    connect(&Permissions::shared(), &Permissions::accessibilityChanged, this, &BrisknavState::tick,
            Qt::UniqueConnection);
    m_focusAnnounced = activationWatcher().availability().available && activationWatcher().start().ok();
    updatePoll();
}

// The poll finds dialogs on desktops that announce no focus changes, and keeps a tracked
// dialog's place and state current; otherwise nothing wakes the program while it waits.
void BrisknavState::updatePoll()
{
    const bool wanted = m_following && (!m_focusAnnounced || m_activeDialog);
    if (wanted == m_poll.isActive())
        return;
    if (wanted)
        m_poll.startRepeating(
            scheduler(), kPollInterval, this, [this] { tick(); }, kPollTolerance);
    else
        m_poll.cancel();
}

void BrisknavState::tick()
{
    if (isMenuTrackingPaused())
        return;
    // One look at the front window serves every decision of the tick.
    m_tickFront = frontProgram();
    const auto done = qScopeGuard([this] { m_tickFront.reset(); });
    setAxTrusted(desktopPermissions().accessibilityTrusted());
    detectDialog();
    updateClickMonitor();
}

void BrisknavState::setNavigating(bool navigating)
{
    m_isNavigating = navigating;
    updateClickMonitor();
}

std::optional<BrisknavState::FrontProgram> BrisknavState::frontProgram() const
{
    if (m_tickFront)
        return *m_tickFront;
    WindowList &windows = windowList();
    if (!windows.availability().available)
        return std::nullopt;
    const DesktopWindowId active = windows.activeWindow();
    if (!active)
        return std::nullopt;
    const std::optional<DesktopWindow> window = windows.windowWithId(active);
    if (!window || window->pid <= 0)
        return std::nullopt;
    return FrontProgram{window->pid,
                        window->program.isEmpty() ? localized(QStringLiteral("Ứng dụng")) : window->program,
                        window->program, window->id};
}

void BrisknavState::detectDialog()
{
    if (m_isNavigating)
        return; // the tracked dialog stays as it is for the whole navigation
    const std::optional<FrontProgram> front = detectableFront();
    if (!front) {
        setActiveDialog(std::nullopt);
        return;
    }
    if (front->pid == m_ownPid) {
        trackOwnPanel(*front);
        return;
    }
    // The file manager's own dialogs are never tracked: its windows are what the user clicks.
    if (FinderBridge::isFileManager(front->program)) {
        setActiveDialog(std::nullopt);
        return;
    }
    if (m_activeDialog && m_activeDialog->pid != front->pid)
        setActiveDialog(std::nullopt);
    probeFront(*front);
}

// The front program whose dialog may be looked for, when accessibility, the setting and the
// window list allow a look at all.
std::optional<BrisknavState::FrontProgram> BrisknavState::detectableFront()
{
    if (!m_axTrusted || !enabled())
        return std::nullopt;
    // Without a window list (Wayland, no X server) the front program is unknown: say why.
    if (const DesktopAvailability windows = windowList().availability(); !windows.available) {
        setNotice({windows.reason}); // asked again at every tick, so a new language follows
        return std::nullopt;
    }
    return frontProgram();
}

void BrisknavState::trackOwnPanel(const FrontProgram &front)
{
    const std::optional<OwnFileDialog> panel = m_ownPanels ? m_ownPanels() : std::nullopt;
    if (!panel) {
        setActiveDialog(std::nullopt);
        return;
    }
    ActiveDialog own;
    own.pid = m_ownPid;
    own.appName = appDisplayName();
    own.window = front.window;
    own.frame = panel->frame;
    own.ownPanel = panel;
    m_dialogFrame = panel->frame;
    setActiveDialog(own);
    m_lastDialogName = own.appName;
}

// Reads the program's interface tree on the detection queue; one read runs at a time.
void BrisknavState::probeFront(const FrontProgram &front)
{
    if (m_detectInFlight)
        return;
    m_detectInFlight = true;
    const bool extended = extendedDetection();
    m_detectQueue->async([detector = m_detector, front, extended, sender = m_inbox.sender(), this] {
        const DialogProbe probe = probeDialog(*detector, front.pid, extended);
        // `this` is reached only through the inbox, which goes with it.
        sender.post([this, front, probe] { applyDetection(front, probe); });
    });
}

BrisknavState::DialogProbe BrisknavState::probeDialog(DialogDetector &detector, qint64 pid, bool extended)
{
    DialogProbe probe;
    bool hasTree = false;
    probe.dialog = detector.findDialogOf(pid, kDetectTimeout, extended, hasTree);
    probe.noTree = !hasTree;
    if (probe.dialog)
        if (const std::optional<QRectF> frame = axFrame(probe.dialog->window))
            probe.frame = frame->toRect();
    return probe;
}

void BrisknavState::applyDetection(const FrontProgram &probed, const DialogProbe &probe)
{
    m_detectInFlight = false;
    if (!m_axTrusted || !enabled() || m_isNavigating)
        return;
    // An answer that arrives after the user switched programs is dropped; the next tick asks.
    // The front window looked at here serves everything the answer sets off.
    m_tickFront = frontProgram();
    const auto done = qScopeGuard([this] { m_tickFront.reset(); });
    const std::optional<FrontProgram> front = *m_tickFront;
    if (!front || front->pid != probed.pid)
        return;
    const QString unreadable = QStringLiteral(
        "“%@” không cho đọc giao diện nên không thấy được hộp thoại của nó. Chương trình Qt mở trước khi bật trợ năng cần được mở lại.");
    setNotice(probe.noTree ? LocalizedText{unreadable, {probed.name}} : LocalizedText{});
    if (!probe.dialog) {
        setActiveDialog(std::nullopt);
        return;
    }
    ActiveDialog dialog;
    dialog.pid = probed.pid;
    dialog.dialog = *probe.dialog;
    dialog.appName = probed.name;
    dialog.window = probed.window;
    dialog.frame = probe.frame;
    m_dialogFrame = probe.frame;
    setActiveDialog(dialog);
    m_lastDialogName = probed.name;
}

void BrisknavState::setActiveDialog(std::optional<ActiveDialog> dialog)
{
    if (dialog && !m_activeDialog)
        emit hoverCacheResetRequested();
    if (!dialog) {
        if (m_activeDialog)
            emit hoverHideRequested();
        m_dialogFrame.reset();
    }
    if (m_activeDialog && !m_activeDialog->ownPanel
        && (!dialog || !axEqual(dialog->dialog.window, m_activeDialog->dialog.window)))
        m_navigator.forgetDialog();
    const QString before = dialogAppName();
    m_activeDialog = std::move(dialog);
    updatePoll();
    updateClickMonitor();
    if (dialogAppName() != before)
        emit changed();
}

void BrisknavState::switchDialog(const FinderEntry &entry)
{
    if (!m_activeDialog) {
        setLastMessage({QStringLiteral("Chưa có hộp thoại Open/Save nào đang mở.")});
        return;
    }
    if (entry.path.isEmpty()) {
        setLastMessage(FinderBridgeError::notFolder(entry.name).text());
        return;
    }
    if (m_isNavigating)
        return;
    setNavigating(true);
    navigateDialog(*m_activeDialog, entry.path, [this] { setNavigating(false); });
}

void BrisknavState::navigateDialog(const ActiveDialog &dialog, const QString &path, std::function<void()> finished)
{
    const LocalizedText moved{QStringLiteral("Đã chuyển %@ tới: %@"), {dialog.appName, path}};
    if (dialog.ownPanel) {
        dialog.ownPanel->showFolder(path);
        setLastMessage(moved);
        finished();
        return;
    }
    m_navigator.navigate(path, dialog, [this, dialog, path, moved, finished](NavigationResult result) {
        switch (result) {
        case NavigationResult::moved: setLastMessage(moved); break;
        case NavigationResult::blocked:
            setLastMessage({QStringLiteral("Một hộp thông báo của %@ đang chặn hộp thoại."), {dialog.appName}});
            break;
        case NavigationResult::refused: setLastMessage(FinderBridgeError::notFolder(path).text()); break;
        case NavigationResult::notMoved:
        case NavigationResult::noField:
            setLastMessage({QStringLiteral("Không mở được ô “Đi tới thư mục” (Ctrl+L) trong %@."), {dialog.appName}});
            break;
        }
        finished();
    });
}

void BrisknavState::drainDetection()
{
    m_detectQueue->drain();
}

void BrisknavState::setLastMessage(const LocalizedText &message)
{
    if (m_lastMessage == message)
        return;
    m_lastMessage = message;
    emit changed();
}

void BrisknavState::setNotice(const LocalizedText &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit changed();
}

void BrisknavState::setAxTrusted(bool trusted)
{
    if (m_axTrusted == trusted)
        return;
    m_axTrusted = trusted;
    emit changed();
}


} // namespace qb

#include "moc_BrisknavState.cpp"
