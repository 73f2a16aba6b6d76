#include "BrisknavState.h"

#include "ClickGate.h"
#include "FinderBridge.h"
#include "InputMonitor.h"
#include "Runtime.h"
#include "WindowList.h"

namespace qb {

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
    const bool navigates = verdict.action == MouseDownAction::navigateToEntry
        || verdict.action == MouseDownAction::resolveHit || verdict.action == MouseDownAction::showTab;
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
        resolveClick(*m_activeDialog, click.window, clock().uptime() + kResolveWait);
    } else if (verdict.action == MouseDownAction::showTab && verdict.tab) {
        setNavigating(true);
        followShownTab(*m_activeDialog, *verdict.tab, clock().uptime() + kTabShowWait);
    }
    emit changed();
}

// The clicked window's folder: the listing's entry named as the window and lying where it lies.
// A listing that could not be read or does not hold the window is read again until the deadline:
// a file manager busy with a big folder answers late, and no answer is no reason to drop the click.
void BrisknavState::resolveClick(const ActiveDialog &dialog, DesktopWindowId window, Uptime deadline)
{
    FinderHit hit;
    hit.windowNumber = window;
    QString program;
    if (const std::optional<DesktopWindow> listed = windowList().windowWithId(window)) {
        hit.frame = listed->frame;
        hit.title = listed->title;
        program = listed->program;
    }
    m_listing.list([this, dialog, hit, window, program, deadline](const FinderListOutcome &outcome) {
        std::optional<FinderBridgeError> error;
        QString path;
        bool unanswered = !outcome;
        if (!outcome) {
            error = outcome.error();
        } else {
            const std::optional<FinderEntry> entry
                = FinderBridge::entryForWindow(hit.title.value_or(QString()), hit.frame.toRect(),
                                               outcome->entries, program);
            unanswered = !entry;
            if (!entry)
                error = FinderBridgeError::noMatch(hit.title.value_or(QString()));
            else if (entry->path.isEmpty())
                error = FinderBridgeError::notFolder(entry->name);
            else
                path = entry->path;
        }
        if (unanswered && clock().uptime() < deadline && windowList().windowWithId(window)) {
            m_resolveWait.start(scheduler(), kResolvePoll, this,
                                [this, dialog, window, deadline] { resolveClick(dialog, window, deadline); });
            return;
        }
        // Still busy at the end of the wait: what it said of the window a while ago holds, as
        // long as the window still lies there under the same title.
        if (unanswered)
            if (const std::optional<FinderEntry> told = FinderBridge::entryNamedForWindow(
                    hit.title.value_or(QString()), hit.frame.toRect(), m_listing.recentEntries(), program);
                told && !told->path.isEmpty()) {
                error.reset();
                path = told->path;
            }
        if (error) {
            m_lastClickInfo = ClickDecisions::failedInfo(hit, error->message());
            setLastMessage(error->text());
            // The click did not reach it: bring it forward as it would. A refusal changes nothing here.
            static_cast<void>(windowList().activate(window));
            setNavigating(false);
            emit changed();
            return;
        }
        m_lastClickInfo = ClickDecisions::resolvedInfo(hit, path);
        emit changed();
        navigateDialog(dialog, path, [this] { setNavigating(false); });
    });
}

// The click went on to the file manager, which shows the tab it reached: the tab's folder is read
// once it is shown there, and the dialog moved to it.
void BrisknavState::followShownTab(const ActiveDialog &dialog, const FinderEntry &tab, Uptime deadline)
{
    m_listing.list([this, dialog, tab, deadline](const FinderListOutcome &outcome) {
        const QPoint button = tab.tabFrame.value_or(QRect()).center();
        if (outcome)
            for (const FinderEntry &entry : outcome->entries)
                if (entry.selectedTab && !entry.path.isEmpty() && entry.tabFrame && entry.tabFrame->contains(button)) {
                    emit hoverCacheResetRequested(); // the window shows another tab now
                    navigateDialog(dialog, entry.path, [this] { setNavigating(false); });
                    return;
                }
        if (clock().uptime() >= deadline) {
            setLastMessage({QStringLiteral(
                                "Thẻ “%@” đang ẩn và chưa mở ra được: hãy mở thẻ này trong trình quản lý file rồi click lại."),
                            {tab.name}});
            setNavigating(false);
            emit changed();
            return;
        }
        m_tabWait.start(scheduler(), kTabShowPoll, this, [this, dialog, tab, deadline] {
            followShownTab(dialog, tab, deadline);
        });
    });
}

} // namespace qb
