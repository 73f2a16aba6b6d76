#pragma once

#include "ClickDecisions.h"
#include "ClickGate.h"

#include <QMutex>
#include <QObject>
#include <functional>

namespace qb {

// Holds left-button presses on the file manager's windows while a dialog is tracked, through the
// desktop's click gate, and decides each at once from the facts the controller last gave: a taken
// press and its release never reach the file manager. The gate asks on its own thread while the
// pointer waits, so the decision reads only those facts; what follows runs on the GUI thread.
class ClickMonitor final : public QObject
{
    Q_OBJECT
public:
    // GUI thread, after each decision: the press and what was decided.
    using Decided = std::function<void(const GatedClick &, const MouseDownVerdict &)>;

    explicit ClickMonitor(Decided decided, QObject *parent = nullptr);
    ~ClickMonitor() override;

    // GUI thread. The facts of the next presses; the point, the modifiers and the hit are the press's.
    void setFacts(const MouseDownFacts &facts);
    // GUI thread. Gates these windows (the same list again changes nothing); an error names what
    // the desktop refused, while the windows it allowed stay gated.
    DesktopResult<void> watch(const QList<DesktopWindowId> &windows);
    void stop();
    bool isWatching() const { return m_watching; }

    // Any thread: decides a press on a gated window. A press taken to navigate makes the next
    // ones pass until the controller says the navigation ended.
    MouseDownVerdict decide(const GatedClick &click);

private:
    Decided m_decided;
    mutable QMutex m_lock;
    MouseDownFacts m_facts; // guarded by m_lock
    bool m_watching = false;
    QList<DesktopWindowId> m_windows;
    DesktopResult<void> m_lastResult;
};

} // namespace qb
