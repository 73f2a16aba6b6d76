/*
 * Turns pointer movement over the Dock into window previews. Motion events feed the observer, its
 * hover start asks the loader for the item's windows, and the answer is used only if that item is
 * still hovered; the panel then shows the cards and their pictures follow. Settings changes come
 * in through applySettings, which handles the Alt+Tab switcher and the previews separately.
 * setPanel does not apply the settings itself, so applySettings has to come after it for the
 * previews to start.
 */
#include "TallowinController.h"

#include "DockPanel.h"
#include "InputMonitor.h"
#include "Localized.h"
#include "PreviewPanelHost.h"
#include "Runtime.h"
#include "SwitcherTrigger.h"
#include "WindowList.h"

namespace qb {
namespace {

// The thumbnail size needs no entry here: listed() reads it afresh for each capture.
bool isPreviewSetting(AppSettings::Key key)
{
    using Key = AppSettings::Key;
    return key == Key::tlPreviewEnabled || key == Key::tlPeekEnabled || key == Key::tlHoverDelay
        || key == Key::tlSwitcherEnabled;
}

} // namespace

TallowinController::TallowinController(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    m_observer.onHoverStart = [this](const DockItemInfo &item) { hoverStarted(item); };
    m_observer.onHoverEnd = [this] {
        if (m_panel)
            m_panel->hide();
    };
    // Looks up the panel at each call, so it follows a later setPanel; no panel at all reads as no
    // frame.
    m_observer.panelFrameProvider
        = [this]() -> std::optional<QRect> { return m_panel ? m_panel->visibleFrame() : std::nullopt; };
    connect(&m_switcher, &WindowSwitcher::isRunningChanged, this, &TallowinController::isSwitcherRunningChanged);
    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        if (isPreviewSetting(key))
            applySettings();
    });
}

TallowinController::~TallowinController()
{
    // Stops everything while the members still exist. A panel that is still set gets a last
    // teardown here, so it must outlive the controller or be replaced by null first.
    stop();
}

void TallowinController::setPanel(PreviewPanelHost *panel)
{
    if (m_panel == panel)
        return;
    // The callbacks point at this controller; a replaced panel must no longer clear the shown
    // records or drive the watchdog.
    if (m_panel) {
        m_panel->onShown = nullptr;
        m_panel->onHidden = nullptr;
        m_panel->dockZones = nullptr;
    }
    m_panel = panel;
    if (!m_panel)
        return;
    m_panel->onShown = [this] {
        // Set before the watchdog starts, so that it counts from the moment of showing and not
        // from a time left by an earlier panel.
        m_observer.setLastInsideTime(clock().uptime());
        m_observer.startWatchdog();
    };
    m_panel->dockZones = [this] { return m_observer.zones(); };
    m_panel->onHidden = [this] {
        m_shown.clear();
        m_observer.stopWatchdog();
    };
}

QString TallowinController::blockedReason() const
{
    // The first service that is missing gives the reason, and the panel is checked last.
    for (const DesktopAvailability &service :
         {windowList().availability(), dockPanel().availability(), inputMonitor().availability()})
        if (!service.available)
            return service.reason;
    if (!m_panel)
        return localized(QStringLiteral("Chưa có bảng xem trước cửa sổ."));
    return {};
}

void TallowinController::applySettings()
{
    // A negative setting counts as no delay: -0.5 becomes 0.
    m_observer.hoverShowDelay = Seconds{std::max(0.0, m_settings.value<double>(AppSettings::Key::tlHoverDelay))};
    if (m_panel)
        m_panel->setPeekEnabled(m_settings.value<bool>(AppSettings::Key::tlPeekEnabled));
    // Must come before the early return below; the switcher does not depend on the previews being
    // wanted or possible.
    applySwitcher();
    const QString blocked = blockedReason();
    if (m_settings.value<bool>(AppSettings::Key::tlPreviewEnabled) && blocked.isEmpty()) {
        if (!m_running)
            start();
        return;
    }
    if (m_running)
        stopPreviews();
    // stopPreviews keeps the old reason; this puts the current one in its place.
    setRunning(false, blocked);
}

void TallowinController::applySwitcher()
{
    // Only a key refused by start() is retried on a timer. A missing window list or trigger gives
    // a reason but waits for the next applySettings.
    LocalizedText reason;
    bool refused = false;
    if (!m_settings.value<bool>(AppSettings::Key::tlSwitcherEnabled)) {
        m_switcher.stop();
    } else if (const DesktopAvailability windows = windowList().availability(); !windows.available) {
        m_switcher.stop();
        reason = {windows.reason};
    } else if (const DesktopAvailability trigger = switcherTrigger().availability(); !trigger.available) {
        m_switcher.stop();
        reason = {trigger.reason};
    } else if (!m_switcher.start().ok()) {
        // The desktop could take keys but not this one: another program holds it. It is asked
        // again, at once when the window manager reloads its settings.
        reason = {QStringLiteral(
            "Trình quản lý cửa sổ đang giữ Alt+Tab. Bỏ gán phím này trong cài đặt của nó: bộ chuyển tự chạy trong vài giây khi phím được trả.")};
        refused = true;
    }
    // Reached when the switcher runs, is turned off or lacks a service: in each case nothing is
    // left to retry.
    if (!refused) {
        m_switcherRetry.cancel();
        m_reloadRetry.cancel();
    } else if (!m_switcherRetry.isActive()) {
        // Started only when idle, so a repeated refusal does not begin the interval anew. The
        // unique connection keeps later refusals from connecting the reload signal twice.
        m_switcherRetry.startRepeating(scheduler(), kSwitcherRetryInterval, this, [this] { applySwitcher(); });
        connect(&switcherTrigger(), &SwitcherTrigger::windowManagerReloaded, this,
                &TallowinController::windowManagerReloaded, Qt::UniqueConnection);
    }
    if (m_switcherUnavailable == reason)
        return;
    // The reason has no signal of its own, so a change of it alone is announced through the
    // running signal.
    m_switcherUnavailable = reason;
    emit isSwitcherRunningChanged();
}

// The user may have freed the chord in the window manager's settings: tried again at once rather
// than at the next slow retry.
void TallowinController::windowManagerReloaded()
{
    // The connection stays after the switcher has started, so a reload with no refusal pending is
    // ignored here.
    if (m_switcherRetry.isActive())
        m_reloadRetry.start(scheduler(), kReloadSettle, this, [this] { applySwitcher(); });
}

void TallowinController::start()
{
    // Drops the observer's earlier run and any old connection, so that one event is not handled
    // twice.
    m_observer.stop();
    disconnect(m_input);
    m_input = connect(&inputMonitor(), &InputMonitor::inputEvent, this, &TallowinController::pointerEvent);
    const DesktopResult<void> started = inputMonitor().start();
    if (!started.ok()) {
        disconnect(m_input);
        // Left false so that stopPreviews does not stop a monitor this controller failed to start.
        m_startedInput = false;
        setRunning(false, started.error().message);
        return;
    }
    m_startedInput = true;
    setRunning(true, {});
}

void TallowinController::stop()
{
    // The retries go first: one firing later would start the switcher again.
    m_switcherRetry.cancel();
    m_reloadRetry.cancel();
    m_switcher.stop();
    stopPreviews();
}

void TallowinController::stopPreviews()
{
    disconnect(m_input);
    // Reading and clearing the flag in one step pairs each successful start with one stop, however
    // often this runs.
    if (std::exchange(m_startedInput, false))
        inputMonitor().stop();
    m_observer.stop();
    // Outdates a listing still on its way, which would otherwise pass the check in hoverStarted.
    ++m_listing;
    if (m_panel)
        m_panel->teardown();
    m_shown.clear();
    setRunning(false, m_unavailable);
}

void TallowinController::setRunning(bool running, const QString &reason)
{
    if (m_running == running && m_unavailable == reason)
        return;
    m_running = running;
    m_unavailable = reason;
    emit isRunningChanged();
}

void TallowinController::releaseHiddenPanel()
{
    m_switcher.releaseHiddenPanel();
    if (m_panel && !m_panel->visibleFrame())
        m_panel->teardown();
}

void TallowinController::pointerEvent(const InputEvent &event)
{
    if (event.type == InputEvent::Type::motion)
        m_observer.mouseMoved(event.position);
}

void TallowinController::hoverStarted(const DockItemInfo &item)
{
    // The number ties a result to its hover: if one item takes 1 and the next takes 2, a late
    // result carrying 1 is dropped. The two results of a file manager share one number, so both
    // get through.
    const quint64 listing = ++m_listing;
    m_loader.list(item, [this, item, listing](const DesktopResult<WindowRecords> &result) {
        if (listing == m_listing)
            listed(item, result);
    });
}

// A new card of a window an earlier card showed keeps that card's picture, or the one still on
// its way: the earlier card is kept until then, since a second capture of the window would come
// only after the first.
bool TallowinController::takePictureOf(const std::shared_ptr<WindowInfo> &record, const WindowRecords &before)
{
    for (const std::shared_ptr<WindowInfo> &old : before) {
        // A record without a window id, such as a tab that is not selected, has nothing to match
        // by, and an earlier minimized card was never sent for capture.
        if (!record->windowID() || record->windowID() != old->windowID() || old->isMinimized())
            continue;
        if (!old->image().isNull()) {
            record->setImage(old->image());
            return true;
        }
        // The list keeps the old card alive, as the lambda holds only raw pointers. The connection
        // ends when either card is destroyed, so neither pointer is used after that.
        m_picturing.append(old);
        connect(old.get(), &WindowInfo::imageChanged, record.get(),
                [record = record.get(), old = old.get()] { record->setImage(old->image()); });
        return true;
    }
    return false;
}

// Order counts. Unselected tabs all carry window id 0, so the owner window and the title have to
// tell them apart.
bool TallowinController::sameCards(const WindowRecords &shown, const WindowRecords &listed)
{
    if (shown.size() != listed.size())
        return false;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i]->windowID() != listed[i]->windowID() || shown[i]->ownerWindow() != listed[i]->ownerWindow()
            || shown[i]->title() != listed[i]->title())
            return false;
    return true;
}

void TallowinController::listed(const DockItemInfo &item, const DesktopResult<WindowRecords> &listing)
{
    // The pointer left the button while its windows were being listed.
    const std::optional<DockItemInfo> hovered = m_observer.hoveredDockItem();
    if (!m_panel || !hovered || hovered->window != item.window)
        return;
    if (listing.ok() && !listing.value().isEmpty()) {
        // The file manager's tabs come after its windows: the cards already shown stay when the
        // tabs change nothing; otherwise the new cards keep the pictures already taken.
        const bool showing = m_panel->visibleFrame().has_value() && !m_shown.isEmpty();
        if (showing && sameCards(m_shown, listing.value()))
            return;
        const WindowRecords before = showing ? m_shown : WindowRecords{};
        m_shown = listing.value();
        // Earlier cards may still owe their pictures while the panel stays up; they are let go
        // once a listing starts with no cards showing.
        if (before.isEmpty())
            m_picturing.clear();
        WindowRecords toPicture;
        for (const std::shared_ptr<WindowInfo> &record : std::as_const(m_shown))
            if (!takePictureOf(record, before))
                toPicture.append(record);
        // The cards appear before any capture is queued; pictures reach them later through
        // setImage.
        m_panel->show(item, m_shown);
        m_loader.loadThumbnails(toPicture, WindowManager::thumbnailSide(m_settings.tlThumbSize()));
        return;
    }
    if (m_panel->visibleFrame())
        m_panel->hide();
    // Needed even when no panel was visible, as then nothing is hidden that could stop it.
    m_observer.stopWatchdog();
    // Nothing to show: the button stays the hovered one, so moving along it lists nothing again.
    // A list that could not be read is tried again at the next move.
    if (listing.ok())
        m_observer.setHoveredDockItem(item);
}

} // namespace qb

#include "moc_TallowinController.cpp"
