/*
 * Decides, from pointer moves, which file-manager window or tab the overlay names. hoverMoved()
 * stores the point and queues one run; update() checks whether hovering is allowed, finds the
 * window under the point and has targetAt() choose the entry from the cached listing; setCurrent()
 * hands the result to the overlay model. Listings arrive later through refreshListing(), whose
 * answer replaces the cached entries and queues another run while the overlay is up.
 */
#include "HoverController.h"

#include "BrisknavState.h"
#include "Localized.h"
#include "Runtime.h"
#include "WindowList.h"

#include <QPointer>

namespace qb {

HoverController::HoverController(BrisknavState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_lastRun(kDistantPast)
    , m_entriesTime(kDistantPast)
{ }

void HoverController::hoverMoved(QPoint point, Qt::KeyboardModifiers modifiers)
{
    m_pendingPoint = point;
    m_pendingModifiers = modifiers;
    if (m_run.isActive())
        return; // the queued run takes the newest point
    // With the last run 10 ms ago the delay is 23 ms; with 50 ms it is zero, and the work still
    // goes through the scheduler.
    const Seconds delay = std::max(Seconds::zero(), kThrottle - age(m_lastRun));
    m_run.start(scheduler(), delay, this, [this] { runPending(); });
}

void HoverController::runPending()
{
    // Stamped before the work, so the throttle counts from the start of a run.
    m_lastRun = clock().uptime();
    if (m_pendingPoint)
        update(*m_pendingPoint, m_pendingModifiers);
}

void HoverController::hide()
{
    setCurrent(std::nullopt);
}

void HoverController::resetCache()
{
    // The entries stay, so the overlay can still name a folder until the new listing answers.
    m_cachedWindow.reset();
    m_entriesTime = kDistantPast;
}

QSet<quint64> HoverController::ownWindowNumbers() const
{
    if (m_model.ownWindow() >= 1)
        return {m_model.ownWindow()};
    return {};
}

Seconds HoverController::age(Uptime since) const
{
    return clock().uptime() - since;
}

void HoverController::update(QPoint point, Qt::KeyboardModifiers modifiers)
{
    // Alt gives the file manager its ordinary click, so nothing is laid over it.
    if (!m_state.hoverAllowed() || (modifiers & Qt::AltModifier)) {
        hide();
        return;
    }
    // Within the dialog's margin the pointer is the dialog's.
    const std::optional<QRect> area = ClickDecisions::dialogArea(m_state.dialogFrame());
    if (area && area->contains(point)) {
        hide();
        return;
    }
    FinderBridge::WindowProbe probe;
    probe.excluded = ownWindowNumbers();
    probe.allowCovered = m_state.coveredEnabled();
    quint64 window = 0;
    QRect frame;
    QString title;
    QString program;
    if (const std::optional<DesktopWindow> under
        = FinderBridge::fileManagerWindowAt(point, windowList().windows(), probe)) {
        window = under->id;
        frame = under->frame;
        title = under->title;
        program = under->program;
    } else if (isShown() && m_current->windowFrame.contains(point)) {
        // The overlay itself may be what the window list finds there.
        window = m_current->windowNumber;
        frame = m_current->windowFrame;
        title = m_cachedTitle;
        program = m_cachedProgram;
    } else {
        hide();
        return;
    }
    // A move or resize counts as a new window, because the entries are matched by frame.
    if (m_cachedWindow == window && FinderBridge::framesMatch(frame, m_cachedFrame)) {
        if (age(m_entriesTime) > kListingAge)
            refreshListing();
    } else {
        m_cachedWindow = window;
        m_cachedFrame = frame;
        refreshListing();
    }
    m_cachedTitle = title;
    // targetAt() reads the cached program, so it has to be stored before the call.
    m_cachedProgram = program;
    setCurrent(targetAt(point, window, frame, title));
}

std::optional<HoverTarget> HoverController::targetAt(QPoint point, quint64 window, const QRect &frame,
                                                     const QString &title)
{
    HoverTarget target;
    target.windowNumber = window;
    target.windowFrame = frame;
    const QList<FinderEntry> inside = FinderBridge::entriesInWindow(frame, m_cachedEntries, m_cachedProgram);
    // A tab that is not the shown one names its own folder; the shown tab counts as the window.
    for (const FinderEntry &entry : inside)
        if (entry.tabFrame && !entry.selectedTab && entry.tabFrame->contains(point)) {
            // Highlight and tab are both set here; for the shown tab only tab is set, so no tab is
            // highlighted there.
            target.highlight = entry.tabFrame;
            target.tab = entry.tabFrame;
            target.entry = entry;
            target.name = entry.name;
            return target;
        }
    // This answer comes too late for the current run, which goes on with the entries at hand.
    if (age(m_entriesTime) > kTabsAge)
        refreshListing();
    for (const FinderEntry &entry : inside)
        if (entry.tabFrame && entry.selectedTab) {
            target.entry = entry;
            if (entry.tabFrame->contains(point))
                target.tab = entry.tabFrame;
        }
    if (!target.entry)
        target.entry = FinderBridge::entryForWindow(title, frame, m_cachedEntries, m_cachedProgram);
    if (!target.entry && !title.isEmpty() && age(m_entriesTime) > kUnmatchedAge)
        refreshListing();
    target.name = target.entry ? target.entry->name
        : title.isEmpty()      ? localized(QStringLiteral("Trình quản lý file"))
                               : title;
    return target;
}

void HoverController::refreshListing()
{
    // The time of asking, not of the answer: a second age check in the same run then sees a fresh
    // time and does not ask again, and after a failed listing the wait starts from here.
    m_entriesTime = clock().uptime();
    if (m_listing)
        return;
    m_listing = true;
    // The guard keeps the callback from touching a controller destroyed before the answer.
    m_state.listing().list([guard = QPointer<HoverController>(this)](const FinderListOutcome &outcome) {
        if (!guard)
            return;
        guard->m_listing = false;
        if (!outcome)
            return; // the entries read before stay
        guard->m_cachedEntries = outcome->entries;
        // What the overlay names may have changed: look again at the newest point.
        if (guard->isShown() && guard->m_pendingPoint)
            guard->hoverMoved(*guard->m_pendingPoint, guard->m_pendingModifiers);
    });
}

void HoverController::setCurrent(const std::optional<HoverTarget> &target)
{
    if (!target) {
        const bool was = m_current.has_value();
        m_current.reset();
        m_model.hide();
        if (was)
            emit targetChanged();
        return;
    }
    const bool same = m_current == target;
    // Stored before the model is told, so a slot on its changed signal already finds the new
    // target in current().
    m_current = target;
    // Global to window coordinates: a tab at (110, 60) in a window at (100, 50) becomes (10, 10).
    const auto inWindow = [&](const std::optional<QRect> &frame) {
        return frame ? std::optional<QRect>(frame->translated(-target->windowFrame.topLeft())) : std::nullopt;
    };
    m_model.show(target->name, target->entry ? target->entry->path : QString(), inWindow(target->highlight),
                 target->windowFrame, target->entry && target->entry->isHiddenTab(), inWindow(target->tab));
    if (!same)
        emit targetChanged();
}

} // namespace qb

#include "moc_HoverController.cpp"
