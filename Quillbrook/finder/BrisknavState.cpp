#include "BrisknavState.h"

#include "ActivationWatcher.h"
#include "ClickGate.h"
#include "InputMonitor.h"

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

MouseDownFacts BrisknavState::clickFacts() const
{
    MouseDownFacts facts;
    facts.enabled = enabled();
    facts.axTrusted = m_axTrusted;
    facts.isNavigating = m_isNavigating;
    facts.dialogTracked = m_activeDialog.has_value();
    if (m_activeDialog) {
        facts.dialogPid = m_activeDialog->pid;
        facts.dialogAppName = m_activeDialog->appName;
    }
    facts.dialogFrame = m_dialogFrame;
    if (const std::optional<FrontProgram> front = frontProgram())
        facts.front = FrontApp{front->pid, front->program};
    facts.overlayShown = m_hover.isShown();
    facts.hover = m_hover.current();
    return facts;
}

bool BrisknavState::hoverAllowed() const
{
    const std::optional<FrontProgram> front = frontProgram();
    return ClickDecisions::hoverAllowed(enabled(), hoverEnabled(), m_axTrusted, m_isNavigating,
                                        m_activeDialog ? std::optional<qint64>(m_activeDialog->pid) : std::nullopt,
                                        front ? std::optional<qint64>(front->pid) : std::nullopt);
}

void BrisknavState::handleMouseMoved(QPoint point, Qt::KeyboardModifiers modifiers)
{
    if (ClickDecisions::followsPointer(m_activeDialog.has_value(), enabled(), hoverEnabled(), modifiers))
        m_hover.hoverMoved(point, modifiers);
    else
        m_hover.hide();
}

// Pointer moves are listened to only while the overlay may follow them. The monitor is shared
// with other features, so it is started here but never stopped: only our listening ends.
void BrisknavState::updatePointerFeed()
{
    const bool wanted = enabled() && hoverEnabled() && m_axTrusted && m_activeDialog;
    if (!wanted) {
        if (m_pointerFeed) {
            disconnect(m_pointerFeed);
            m_pointerFeed = {};
        }
        return;
    }
    if (!m_pointerFeed)
        m_pointerFeed = connect(&inputMonitor(), &InputMonitor::inputEvent, this, [this](const InputEvent &event) {
            if (event.type == InputEvent::Type::motion)
                handleMouseMoved(event.position, event.modifiers);
        });
    // Started again when another feature stopped it meanwhile.
    if (!inputMonitor().isRunning())
        (void)inputMonitor().start(); // without it the overlay stays hidden; clicks still work
}

// The file manager's windows are gated only while a dialog is tracked or a navigation runs, so
// at other times clicks reach them without waiting for us.
void BrisknavState::updateClickMonitor()
{
    const bool wanted = enabled() && m_axTrusted && (m_activeDialog || m_isNavigating);
    bool wasActive = m_tapActive;
    QString problem;
    if (!wanted) {
        m_clicks.stop();
    } else {
        m_clicks.setFacts(clickFacts());
        QList<DesktopWindowId> gated;
        if (windowList().availability().available)
            for (const DesktopWindow &window : windowList().windows())
                if (FinderBridge::isFileManager(window.program) && !window.minimized)
                    gated.append(window.id);
        if (!clickGate().availability().available)
            problem = clickGate().availability().reason;
        else if (const DesktopResult<void> result = m_clicks.watch(gated); !result)
            problem = result.error().message;
    }
    m_tapActive = m_clicks.isWatching();
    updatePointerFeed();
    if (wasActive != m_tapActive || problem != m_clickProblem) {
        m_clickProblem = problem;
        emit changed();
    }
}

void BrisknavState::applyClick(const GatedClick &click, const MouseDownVerdict &verdict)
{
    m_lastDownPoint = click.position;
    m_lastDownReason = verdict.reason;
    if (verdict.clickInfo)
        m_lastClickInfo = *verdict.clickInfo;
    if (verdict.hideOverlay)
        emit hoverHideRequested();
    if (verdict.message)
        setLastMessage(*verdict.message);
    const bool navigates
        = verdict.action == MouseDownAction::navigateToEntry || verdict.action == MouseDownAction::resolveHit;
    if (navigates && (!m_activeDialog || m_isNavigating)) {
        // The dialog went, or another navigation began, between the press and now.
        updateClickMonitor();
        emit changed();
        return;
    }
    if (verdict.action == MouseDownAction::navigateToEntry) {
        setNavigating(true);
        navigateDialog(*m_activeDialog, verdict.path, [this] { setNavigating(false); });
    } else if (verdict.action == MouseDownAction::resolveHit) {
        setNavigating(true);
        resolveClick(*m_activeDialog, click.window);
    }
    emit changed();
}

// The clicked window's folder: the listing's entry named as the window and lying where it lies.
void BrisknavState::resolveClick(const ActiveDialog &dialog, DesktopWindowId window)
{
    FinderHit hit;
    hit.windowNumber = window;
    if (const std::optional<DesktopWindow> listed = windowList().windowWithId(window)) {
        hit.frame = listed->frame;
        hit.title = listed->title;
    }
    m_listing.list([this, dialog, hit, window](const FinderListOutcome &outcome) {
        std::optional<FinderBridgeError> error;
        QString path;
        if (!outcome) {
            error = outcome.error();
        } else {
            const std::optional<FinderEntry> entry
                = FinderBridge::entryForWindow(hit.title.value_or(QString()), hit.frame.toRect(), outcome->entries);
            if (!entry)
                error = FinderBridgeError::noMatch(hit.title.value_or(QString()));
            else if (entry->path.isEmpty())
                error = FinderBridgeError::notFolder(entry->name);
            else
                path = entry->path;
        }
        if (error) {
            m_lastClickInfo = ClickDecisions::failedInfo(hit, error->message());
            setLastMessage(error->text());
            windowList().activate(window); // the click did not reach it: bring it forward as it would
            setNavigating(false);
            emit changed();
            return;
        }
        m_lastClickInfo = ClickDecisions::resolvedInfo(hit, path);
        emit changed();
        navigateDialog(dialog, path, [this] { setNavigating(false); });
    });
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
    if (!m_axTrusted || !enabled()) {
        setActiveDialog(std::nullopt);
        return;
    }
    // Without a window list (Wayland, no X server) the front program is unknown: say why.
    if (const DesktopAvailability windows = windowList().availability(); !windows.available) {
        setNotice({windows.reason}); // asked again at every tick, so a new language follows
        setActiveDialog(std::nullopt);
        return;
    }
    const std::optional<FrontProgram> front = frontProgram();
    if (!front) {
        setActiveDialog(std::nullopt);
        return;
    }
    if (front->pid == m_ownPid) {
        const std::optional<OwnFileDialog> panel = m_ownPanels ? m_ownPanels() : std::nullopt;
        if (!panel) {
            setActiveDialog(std::nullopt);
            return;
        }
        ActiveDialog own;
        own.pid = m_ownPid;
        own.appName = appDisplayName();
        own.window = front->window;
        own.frame = panel->frame;
        own.ownPanel = panel;
        m_dialogFrame = panel->frame;
        setActiveDialog(own);
        m_lastDialogName = own.appName;
        return;
    }
    // The file manager's own dialogs are never tracked: its windows are what the user clicks.
    if (FinderBridge::isFileManager(front->program)) {
        setActiveDialog(std::nullopt);
        return;
    }
    if (m_activeDialog && m_activeDialog->pid != front->pid)
        setActiveDialog(std::nullopt);
    if (m_detectInFlight)
        return;
    m_detectInFlight = true;
    const bool extended = extendedDetection();
    m_detectQueue->async([detector = m_detector, front = *front, extended, sender = m_inbox.sender(), this] {
        DialogProbe probe;
        const AXElementRef application = desktopElements().application(front.pid, kDetectTimeout);
        if (!application)
            probe.noTree = true;
        else
            probe.dialog = detector->findDialog(application, extended);
        if (probe.dialog) {
            const std::optional<QPointF> position = axPosition(probe.dialog->window);
            const std::optional<QSizeF> size = axSize(probe.dialog->window);
            if (position && size)
                probe.frame = QRectF(*position, *size).toRect();
        }
        // `this` is reached only through the inbox, which goes with it.
        sender.post([this, front, probe] { applyDetection(front, probe); });
    });
}

void BrisknavState::applyDetection(const FrontProgram &probed, const DialogProbe &probe)
{
    m_detectInFlight = false;
    if (!m_axTrusted || !enabled() || m_isNavigating)
        return;
    // An answer that arrives after the user switched programs is dropped; the next tick asks.
    const std::optional<FrontProgram> front = frontProgram();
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

void BrisknavState::setDiagnostics(const QString &report)
{
    if (m_diagnostics == report)
        return;
    m_diagnostics = report;
    emit changed();
}

void BrisknavState::setFinderGroups(const QList<FinderGroup> &groups)
{
    if (m_finderGroups == groups)
        return;
    m_finderGroups = groups;
    emit changed();
}

void BrisknavState::refreshFinderGroups()
{
    m_listing.list([this](const FinderListOutcome &outcome) {
        if (!outcome) {
            setFinderGroups({});
            setLastMessage(outcome.error().text());
        } else {
            setFinderGroups(FinderBridge::groupByFrame(outcome->entries));
            if (outcome->reportedCount >= 1 && outcome->entries.isEmpty())
                setLastMessage(
                    {QStringLiteral(
                         "Trình quản lý file báo %@ cửa sổ nhưng không đọc được. Bấm “Chẩn đoán trình quản lý file”."),
                     {QString::number(outcome->reportedCount)},
                     outcome->reportedCount});
        }
        Permissions::shared().refreshAutomation(false);
    });
}

void BrisknavState::checkFinderPermission()
{
    m_listing.list([this](const FinderListOutcome &outcome) {
        if (!outcome) {
            setLastMessage(outcome.error().text());
        } else {
            setFinderGroups(FinderBridge::groupByFrame(outcome->entries));
            // Nothing to read because nothing runs is no success.
            if (outcome->reportedCount == 0 && !fileManagerPid())
                setLastMessage({QStringLiteral("Trình quản lý file chưa chạy")});
            else
                setLastMessage(
                    {QStringLiteral("Quyền trình quản lý file OK – báo %@ cửa sổ/tab, đọc được %@."),
                     {QString::number(outcome->reportedCount), QString::number(outcome->entries.size())},
                     outcome->reportedCount});
        }
        Permissions::shared().refreshAutomation(false);
    });
}

qint64 BrisknavState::fileManagerPid() const
{
    for (const DesktopWindow &window : windowList().windows())
        if (FinderBridge::isFileManager(window.program) && window.pid > 0)
            return window.pid;
    return 0;
}

QStringList BrisknavState::diagnosticLines() const
{
    QStringList lines;
    const qint64 fileManager = fileManagerPid();
    lines << QStringLiteral("Trình quản lý file đang chạy: ")
            + (fileManager ? QStringLiteral("có (pid %1)").arg(fileManager) : QStringLiteral("KHÔNG"));
    lines << QStringLiteral("Bus trợ năng: ")
            + (desktopPermissions().accessibilityTrusted() ? QStringLiteral("bật") : QStringLiteral("TẮT"));
    const DesktopAvailability windows = windowList().availability();
    lines << QStringLiteral("Danh sách cửa sổ: ") + (windows.available ? QStringLiteral("có") : windows.reason);
    lines << QStringLiteral("Hộp thoại đang theo dõi: ")
            + (m_activeDialog ? m_activeDialog->appName : QStringLiteral("không có"));
    lines << QStringLiteral("Hộp thoại nhận diện gần nhất: ") + m_lastDialogName;
    lines << QStringLiteral("Theo dõi click chuột: ")
            + (m_tapActive ? QStringLiteral("đang chạy") : QStringLiteral("KHÔNG chạy"))
            + (m_clickProblem.isEmpty() ? QString() : QStringLiteral(" (") + m_clickProblem + QStringLiteral(")"));
    lines << m_lastClickInfo;
    lines << QStringLiteral("Click chuột gần nhất: ") + m_lastDownReason;
    if (const QString notice = m_notice.text(); !notice.isEmpty())
        lines << notice;
    return lines;
}

void BrisknavState::runDiagnostics()
{
    QStringList lines = diagnosticLines();
    m_listing.list([this, lines](const FinderListOutcome &outcome) mutable {
        lines << QStringLiteral("--- Cửa sổ trình quản lý file ---");
        if (!outcome) {
            lines << QStringLiteral("Danh sách LỖI: ") + outcome.error().message();
        } else if (outcome->reportedCount == 0 && !fileManagerPid()) {
            lines << QStringLiteral("Danh sách: trình quản lý file chưa chạy.");
        } else {
            lines << QStringLiteral("Danh sách OK – trình quản lý file báo %1 cửa sổ/tab, đọc được %2.")
                         .arg(outcome->reportedCount)
                         .arg(outcome->entries.size());
            for (const FinderEntry &entry : outcome->entries) {
                QString line
                    = QStringLiteral("#%1 “%2” → %3")
                          .arg(entry.index)
                          .arg(entry.name, entry.path.isEmpty() ? QStringLiteral("(không có path)") : entry.path);
                if (entry.frame)
                    line += QStringLiteral(" khung %1,%2,%3,%4")
                                .arg(entry.frame->left())
                                .arg(entry.frame->top())
                                .arg(entry.frame->right() + 1)
                                .arg(entry.frame->bottom() + 1);
                if (!entry.error.isEmpty())
                    line += QStringLiteral(" | LỖI: ") + entry.error;
                lines << line;
            }
            setFinderGroups(FinderBridge::groupByFrame(outcome->entries));
        }
        setDiagnostics(lines.join(QLatin1Char('\n')));
    });
}

} // namespace qb
