#pragma once

#include "InputMonitor.h"
#include "X11EventThread.h"

#include <QMutex>
#include <atomic>

namespace qb {

// Listens to the whole session through XInput2 raw events on the root window, which arrive also
// while another program holds a grab and never hold anything up. Raw events carry no position:
// the pointer is asked for once per batch of events.
//
// A pitfall worth knowing: pointer motion injected with XTest at absolute positions produces no
// raw motion; relative motion and real devices do.
class X11InputMonitor final : public InputMonitor
{
    Q_OBJECT
public:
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
    void flushMotion();
    InputState query();
    void select(bool on);
    void deliver(InputEvent event);

    int m_opcode;
    std::atomic<bool> m_running{false};
    bool m_motionPending = false;
    Qt::MouseButtons m_buttons;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
