#pragma once

#include "DockItemInfo.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SerialQueue;

// Decides when the pointer rests on a taskbar button of the desktop's panel and when it has left
// both the panel and the preview panel. Driven by pointer moves and, while the preview panel
// shows, by a watchdog. The panel is asked which button lies under the pointer on a queue of its
// own, so a pointer move never waits on the display server. All times are the clock's uptime.
class DockObserver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DockObserver)
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.dock.hittest");
    static constexpr Seconds kDefaultHoverShowDelay = 180ms;
    // Showing another button's previews while the panel is already up.
    static constexpr Seconds kSwitchDelay = 60ms;
    // How long the pointer may be away from the panel and the preview panel before the hover ends.
    static constexpr Seconds kHideGrace = 300ms;
    static constexpr Seconds kHitTestInterval = 50ms;
    static constexpr Seconds kWatchdogInterval = 100ms;
    static constexpr Seconds kWatchdogTolerance = 30ms;
    // Pixels around a panel that still count as on it.
    static constexpr int kZoneMargin = 6;
    // With no panel on screen (hidden, sliding in), the band along the bottom, left and right
    // edges where one is looked for.
    static constexpr int kDockZone = 140;

    explicit DockObserver(QObject *parent = nullptr);
    ~DockObserver() override;

    std::function<void(const DockItemInfo &)> onHoverStart;
    std::function<void()> onHoverEnd;
    // The preview panel's frame while it shows, none otherwise.
    std::function<std::optional<QRect>()> panelFrameProvider;
    Seconds hoverShowDelay = kDefaultHoverShowDelay;

    std::optional<DockItemInfo> hoveredDockItem() const { return m_hovered; }
    void setHoveredDockItem(const std::optional<DockItemInfo> &item) { m_hovered = item; }
    Uptime lastInsideTime() const { return m_lastInsideTime; }
    void setLastInsideTime(Uptime uptime) { m_lastInsideTime = uptime; }
    bool hasPendingShow() const { return m_showTask.isActive(); }
    bool isWatching() const { return m_watchdog.isActive(); }

    // One pointer move, global coordinates.
    void mouseMoved(QPoint position);
    void scheduleShow(const DockItemInfo &item);
    void cancelPendingShow();
    void startWatchdog();
    // Also cancels the pending show and forgets the hovered button.
    void stopWatchdog();
    void watchdogTick();
    // Back to idle without announcing the end of a hover; hit tests still on their way are dropped.
    void stop();

    // Whether the point lies on or next to one of the panels, or, when no panel is on screen, in
    // the band along the bottom, left or right edge of its screen.
    static bool isInDockZone(QPoint point, const QList<QRect> &zones, const QList<QRect> &screens);
    // Waits for hit tests on their way and delivers their results (tests).
    void drain();
    // The desktop's panels as the last hit test found them.
    const QList<QRect> &zones() const { return m_zones; }

private:
    struct Hit {
        QList<QRect> zones;
        std::optional<DockItemInfo> item;
    };
    static Hit hitTest(QPoint point, const QList<QRect> &screens);
    static QList<QRect> screenFrames();
    void requestHitTest(QPoint point);
    void hitTested(const Hit &hit);
    bool panelContains(QPoint point) const;

    std::optional<DockItemInfo> m_hovered;
    Uptime m_lastHitTest = kDistantPast;
    Uptime m_lastInsideTime{};
    QPoint m_pointer;
    QList<QRect> m_zones; // as the last hit test found them
    bool m_hitInFlight = false;
    std::optional<QPoint> m_nextHit;
    quint64 m_generation = 0; // hit tests of an earlier generation are dropped
    ScheduledTask m_showTask;
    ScheduledTask m_watchdog;
    MainThreadInbox m_inbox;
    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
