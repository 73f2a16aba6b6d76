/*
 * Splits the pointer's horizontal movement into runs and calls onShake when enough turns between
 * long runs come in quick succession. Events from InputMonitor reach handle(): a left press resets
 * the state of the gesture, motion with the left button held goes to dragged(), and fire() asks
 * DragProbe whether a drag really began. Because the state is reset only at a press, motion
 * without a press seen first is ignored.
 */
#include "ShakeDetector.h"

#include "Clock.h"
#include "DragProbe.h"
#include "InputMonitor.h"

#include <cstdlib>

namespace qb {

ShakeDetector::ShakeDetector(InputMonitor &monitor, DragProbe &drag, Clock &clock)
    : m_monitor(monitor)
    , m_drag(drag)
    , m_clock(clock)
{
    m_reversalTimes.reserve(8);
}

ShakeDetector::~ShakeDetector()
{
    QObject::disconnect(m_connection);
}

bool ShakeDetector::start()
{
    // A second connection would handle each event twice, so an existing one is kept.
    if (!m_connection)
        m_connection = QObject::connect(&m_monitor, &InputMonitor::inputEvent, &m_monitor,
                                        [this](const InputEvent &event) { handle(event); });
    // Listening is set up before the monitor starts; on failure stop() takes it down again, so
    // isActive() stays false.
    if (!m_monitor.availability().available || !m_monitor.start()) {
        stop();
        return false;
    }
    return true;
}

void ShakeDetector::stop()
{
    // The monitor is shared with other features: only our listening ends.
    QObject::disconnect(m_connection);
    m_connection = {};
    m_isDown = false;
}

bool ShakeDetector::isActive() const
{
    return bool(m_connection) && m_monitor.isRunning();
}

void ShakeDetector::handle(const InputEvent &event)
{
    switch (event.type) {
    case InputEvent::Type::buttonPress:
        if (event.button == 1)
            press(event.position.x());
        break;
    case InputEvent::Type::buttonRelease:
        if (event.button == 1)
            m_isDown = false;
        break;
    case InputEvent::Type::motion:
        if (event.buttons.testFlag(Qt::LeftButton))
            dragged(event.position.x(), event.position.y());
        break;
    default: break;
    }
}

void ShakeDetector::press(int x)
{
    m_isDown = true;
    m_fired = false;
    // Compared in fire() to tell a drag begun since this press from an earlier one.
    m_dragChangeAtDown = m_drag.changeCount();
    m_lastX = m_turnX = x;
    m_direction = 0;
    m_reversalTimes.clear();
}

void ShakeDetector::dragged(int x, int y)
{
    if (!m_isDown || m_fired)
        return;
    const int dx = x - m_lastX;
    // m_lastX stays put here: from 100, a move to 101 is ignored and the next one to 102 counts as
    // a step of 2.
    if (std::abs(dx) < kMinStep)
        return;
    const int direction = dx > 0 ? 1 : -1;
    if (m_direction == 0 || direction == m_direction) {
        if (m_direction == 0)
            m_turnX = m_lastX;
        m_direction = direction;
        m_lastX = x;
        return;
    }
    // The pointer turned at m_lastX; the run that ended counts when it was long enough.
    const bool longRun = std::abs(m_lastX - m_turnX) >= minSegment;
    // A short run moves the turning point too but adds no reversal. With minSegment 30, a path
    // 100, 140, 120, 150 counts the turn at 140 (run of 40) but not the one at 120 (run of 20).
    m_direction = direction;
    m_turnX = m_lastX;
    m_lastX = x;
    if (!longRun)
        return;
    const Uptime now = m_clock.uptime();
    m_reversalTimes.append(now);
    // Reversals at 0, 500 and 900 ms leave only two at the third, as the first is then older than
    // 800 ms.
    m_reversalTimes.removeIf([now](Uptime t) { return now - t > kTimeWindow; });
    if (m_reversalTimes.size() >= reversalsNeeded)
        fire(x, y);
}

void ShakeDetector::fire(int x, int y)
{
    // A window move or a text selection shakes too: only a drag begun since the press counts.
    if (m_drag.changeCount() == m_dragChangeAtDown || !m_drag.dragInProgress())
        return;
    // Set only once the drag is confirmed; until then the times are kept, and a later turn in the
    // same press can try again.
    m_fired = true;
    m_reversalTimes.clear();
    if (onShake)
        onShake(QPoint(x, y));
}

} // namespace qb
