/*
 * Turns pointer moves into hover start and end calls. A move is throttled, then hit-tested on the
 * serial queue; the result returns through the inbox to hitTested(), which remembers the button
 * and schedules the delayed show. Once the preview panel is up, the watchdog compares the pointer
 * with the panel and the zones of the last hit test and ends the hover after the grace time.
 * Members are changed outside the queue's work, which gets copies of what it needs.
 */
#include "DockObserver.h"

#include "DockPanel.h"
#include "InputMonitor.h"
#include "MenuTrackingGate.h"
#include "Runtime.h"
#include "SerialQueue.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace qb {

DockObserver::DockObserver(QObject *parent)
    : QObject(parent)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

DockObserver::~DockObserver() = default;

bool DockObserver::isInDockZone(QPoint point, const QList<QRect> &zones, const QList<QRect> &screens)
{
    if (!zones.isEmpty())
        return std::any_of(zones.cbegin(), zones.cend(), [&](const QRect &zone) {
            // A zone whose top is y = 1040 accepts points from y = 1034.
            return zone.adjusted(-kZoneMargin, -kZoneMargin, kZoneMargin, kZoneMargin).contains(point);
        });
    for (const QRect &screen : screens) {
        if (!screen.contains(point))
            continue;
        // QRect::bottom() is the last row inside: on a 1080-pixel screen starting at 0 it is 1079,
        // so the band begins at y = 939. The top edge has no band.
        return screen.bottom() - point.y() <= kDockZone || point.x() - screen.left() <= kDockZone
            || screen.right() - point.x() <= kDockZone;
    }
    return false;
}

QList<QRect> DockObserver::screenFrames()
{
    QList<QRect> frames;
    for (const QScreen *screen : QGuiApplication::screens())
        frames.append(screen->geometry());
    return frames;
}

DockObserver::Hit DockObserver::hitTest(QPoint point, const QList<QRect> &screens)
{
    DockPanel &panel = dockPanel();
    Hit hit{panel.zones(), std::nullopt};
    if (!isInDockZone(point, hit.zones, screens))
        return hit;
    if (const std::optional<TaskbarButton> button = panel.buttonAt(point))
        hit.item = DockItemInfo{button->program, button->program, button->pid, button->frame, button->window};
    return hit;
}

bool DockObserver::panelContains(QPoint point) const
{
    const std::optional<QRect> frame = panelFrameProvider ? panelFrameProvider() : std::nullopt;
    return frame && frame->contains(point);
}

void DockObserver::mouseMoved(QPoint position)
{
    if (isMenuTrackingPaused())
        return;
    // Stored before the throttle, so the watchdog knows the latest position even when no hit test
    // follows.
    m_pointer = position;
    const Uptime now = clock().uptime();
    if (now - m_lastHitTest < kHitTestInterval)
        return;
    m_lastHitTest = now;
    // Over the preview panel no hit test runs, since one finding no button would forget the
    // hovered item.
    if (panelContains(position)) {
        m_lastInsideTime = now;
        return;
    }
    requestHitTest(position);
}

void DockObserver::requestHitTest(QPoint point)
{
    // One hit test at a time; while one runs only the latest point waits for its turn.
    if (m_hitInFlight) {
        m_nextHit = point;
        return;
    }
    m_hitInFlight = true;
    // The screens are read here, before the work leaves the GUI thread, and the generation is
    // copied so that a later stop() can be noticed.
    m_queue->async([this, point, screens = screenFrames(), generation = m_generation, sender = m_inbox.sender()] {
        const Hit hit = hitTest(point, screens);
        sender.post([this, hit, generation] {
            // Cleared even for a dropped result; otherwise no hit test could start after stop().
            // It must also come before the waiting point is requested, which would only be queued
            // again.
            m_hitInFlight = false;
            if (generation == m_generation)
                hitTested(hit);
            if (const std::optional<QPoint> next = std::exchange(m_nextHit, std::nullopt))
                requestHitTest(*next);
        });
    });
}

void DockObserver::hitTested(const Hit &hit)
{
    m_zones = hit.zones;
    if (!hit.item) {
        // Off the panel's buttons: the preview panel, when shown, is left to the watchdog.
        cancelPendingShow();
        return;
    }
    m_lastInsideTime = clock().uptime();
    // The button's window is the hover's identity: another button of the same program shows
    // that program's windows again, from the new button.
    if (m_hovered && m_hovered->window == hit.item->window)
        return;
    m_hovered = hit.item;
    scheduleShow(*hit.item);
}

void DockObserver::scheduleShow(const DockItemInfo &item)
{
    m_showTask.cancel();
    const bool panelShown = panelFrameProvider && panelFrameProvider();
    // 180 ms by default for a first show, 60 ms when the panel is already up. The hovered window
    // is compared again when the time is up, as it may have been replaced meanwhile.
    m_showTask.start(scheduler(), panelShown ? kSwitchDelay : hoverShowDelay, this, [this, item] {
        if (m_hovered && m_hovered->window == item.window && onHoverStart)
            onHoverStart(item);
    });
}

void DockObserver::cancelPendingShow()
{
    m_showTask.cancel();
    // Forgetting the button lets a return to it count as a new hover.
    m_hovered.reset();
}

void DockObserver::startWatchdog()
{
    if (m_watchdog.isActive())
        return;
    m_watchdog.startRepeating(
        scheduler(), kWatchdogInterval, this, [this] { watchdogTick(); }, kWatchdogTolerance);
}

void DockObserver::stopWatchdog()
{
    m_watchdog.cancel();
    cancelPendingShow();
}

void DockObserver::watchdogTick()
{
    if (isMenuTrackingPaused())
        return;
    if (!panelFrameProvider || !panelFrameProvider()) {
        stopWatchdog();
        return;
    }
    // Where the pointer is now: some motion (absolute devices, warps) reaches no listener.
    if (inputMonitor().availability().available)
        m_pointer = inputMonitor().currentState().position;
    const Uptime now = clock().uptime();
    // Being near the desktop's panel counts only while a button is hovered; on an empty part of it
    // the grace time runs.
    if (panelContains(m_pointer) || (m_hovered && isInDockZone(m_pointer, m_zones, screenFrames()))) {
        m_lastInsideTime = now;
        return;
    }
    // The time is not reset here, so onHoverEnd can be called on each tick until the panel's frame
    // is gone.
    if (now - m_lastInsideTime > kHideGrace && onHoverEnd)
        onHoverEnd();
}

void DockObserver::stop()
{
    // The running hit test cannot be recalled; its result arrives with the old number and is
    // ignored.
    ++m_generation;
    m_nextHit.reset();
    m_watchdog.cancel();
    cancelPendingShow();
}

void DockObserver::drain()
{
    // A delivered result may ask for the next point: keep going until nothing is on its way.
    do {
        // The queue goes first, so that its results are already posted when the events are
        // delivered.
        m_queue->drain();
        QCoreApplication::sendPostedEvents();
    } while (m_hitInFlight);
}

} // namespace qb

#include "moc_DockObserver.cpp"
