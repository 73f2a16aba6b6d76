#pragma once

#include "ClickDecisions.h"
#include "FinderBridge.h"
#include "OverlayModel.h"
#include "Scheduler.h"

#include <QObject>
#include <QPoint>
#include <QSet>
#include <optional>

namespace qb {

class BrisknavState;

// Lays the overlay over the file manager's window under the pointer while a dialog is tracked,
// naming the folder (or the tab under the pointer) a click there would move the dialog to.
// Pointer moves only store the point: the work runs at most once per kThrottle on the GUI
// thread, always with the newest point, and never waits on the file manager: windows and tabs come
// from the file manager's listing, refreshed in the background when it is old and kept between
// runs. GUI thread.
class HoverController final : public QObject
{
    Q_OBJECT
public:
    static constexpr Seconds kThrottle = 33ms;
    static constexpr Seconds kListingAge = 3s; // refreshed on one window when older
    static constexpr Seconds kTabsAge = 500ms; // over a window, not a tab: tabs and titles kept fresh
    static constexpr Seconds kUnmatchedAge = 1.5s; // a window missing from the listing asks again

    explicit HoverController(BrisknavState &state, QObject *parent = nullptr);

    void hoverMoved(QPoint point, Qt::KeyboardModifiers modifiers);
    void hide();
    // Forgets the window under the pointer and makes the listing old: the next run reads afresh.
    void resetCache();

    // What the overlay shows; none while hidden.
    const std::optional<HoverTarget> &current() const { return m_current; }
    bool isShown() const { return m_model.isShown() && m_current.has_value(); }
    QSet<quint64> ownWindowNumbers() const;
    OverlayModel &model() { return m_model; }

signals:
    // The overlay was shown, hidden or changed what it names.
    void targetChanged();

private:
    void runPending();
    void update(QPoint point, Qt::KeyboardModifiers modifiers);
    std::optional<HoverTarget> targetAt(QPoint point, quint64 window, const QRect &frame, const QString &title);
    void refreshListing();
    Seconds age(Uptime since) const;
    void setCurrent(const std::optional<HoverTarget> &target);

    BrisknavState &m_state;
    OverlayModel m_model;
    std::optional<QPoint> m_pendingPoint;
    Qt::KeyboardModifiers m_pendingModifiers;
    ScheduledTask m_run;
    Uptime m_lastRun;
    std::optional<HoverTarget> m_current;
    std::optional<quint64> m_cachedWindow;
    QRect m_cachedFrame;
    QString m_cachedTitle;
    QString m_cachedProgram; // the class of the window's program
    QList<FinderEntry> m_cachedEntries;
    Uptime m_entriesTime;
    bool m_listing = false; // a listing is under way
};

} // namespace qb
