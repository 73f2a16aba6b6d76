#pragma once

#include "InputMonitor.h"
#include "X11EventThread.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <atomic>

namespace qb {

// Listens to the whole session through XInput2 raw events on the root window, which arrive also
// while another program holds a grab and never hold anything up. Raw events carry no position:
// the pointer is asked for once per batch of events. The motions of a relative device (a mouse,
// a touchpad) carry their steps, so the way the pointer went is traced back from where it ended
// and each motion of the batch is reported (a quick shake keeps its turns); an absolute device's
// batch is one motion, where the pointer ended up.
//
// A pitfall worth knowing: pointer motion injected with XTest at absolute positions (as remote
// desktop servers do) and pointer warps produce no raw motion; relative motion and real devices
// do. While the left button is held, the pointer is therefore also asked where it is every
// kHeldSampleInterval, and a position no event reported is reported as a motion.
class X11InputMonitor final : public InputMonitor
{
    Q_OBJECT
public:
    // The positions a pointer that ended at `end` passed through, one per step, oldest first: the
    // last is `end`. Consecutive equal positions are reported once.
    static QList<QPoint> trail(QPoint end, const QList<QPointF> &steps);

    static std::unique_ptr<X11InputMonitor> open(std::unique_ptr<X11Display> display, QString *reason);
    ~X11InputMonitor() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    DesktopResult<void> start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    InputState currentState() override;

private:
    X11InputMonitor(std::unique_ptr<X11Display> display, int opcode);
    void handle(XEvent &event);
    // Reports the motions of the batch; `mayWait`: unless more events are already queued.
    void flushMotion(bool mayWait);
    InputState query();
    void select(bool on);
    void deliver(InputEvent event);
    bool isRelative(int device);
    void followHeldButton(bool listening);

    int m_opcode;
    std::atomic<bool> m_running{false};
    std::atomic<quint64> m_run{0}; // counts the starts; events carry the one they were seen in
    bool m_motionPending = false;
    static constexpr qsizetype kMaxHeldSteps = 64; // steps held back at most for a queue that keeps filling
    QList<QPointF> m_steps; // the relative steps of the batch under way
    QHash<int, bool> m_relativeDevices; // by device id: whether its motions come as steps
    Qt::MouseButtons m_buttons;
    QPoint m_lastPosition; // the last position reported or asked for
    static constexpr std::chrono::milliseconds kHeldSampleInterval{16};
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
