#pragma once

#include "Clock.h"

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <functional>

namespace qb {

class Clock;
class DragProbe;
class InputMonitor;
struct InputEvent;

// Recognises a quick sideways back-and-forth of the pointer while the left button drags
// something between programs, and reports it once per press. Listens to the desktop's input
// monitor; knows nothing of shelves.
class ShakeDetector final
{
    Q_DISABLE_COPY_MOVE(ShakeDetector)
public:
    static constexpr Seconds kTimeWindow = 800ms; // how long a counted reversal stays counted
    static constexpr int kMinStep = 2; // smaller horizontal steps add up until they reach it

    ShakeDetector(InputMonitor &monitor, DragProbe &drag, Clock &clock);
    ~ShakeDetector();

    std::function<void(QPoint)> onShake;
    int reversalsNeeded = 3;
    int minSegment = 30;

    // Listens from now on; false when the monitor cannot run. Starting twice is harmless.
    bool start();
    // Stops listening and forgets a press under way.
    void stop();
    bool isActive() const;

    void handle(const InputEvent &event);

private:
    void press(int x);
    void dragged(int x, int y);
    void fire(int x, int y);

    InputMonitor &m_monitor;
    DragProbe &m_drag;
    Clock &m_clock;
    QMetaObject::Connection m_connection;
    bool m_isDown = false;
    bool m_fired = false;
    quint64 m_dragChangeAtDown = 0;
    int m_lastX = 0;
    int m_turnX = 0;
    int m_direction = 0;
    QList<Uptime> m_reversalTimes;
};

} // namespace qb
