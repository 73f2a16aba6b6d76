#pragma once

#include "Clock.h"
#include "ConvertAction.h"
#include "DesktopAvailability.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace qb {

class DragProbe;
class InputMonitor;
struct InputEvent;

// Decides when the Donut opens: the left button goes down, another program starts a drag that
// carries files while it is held, and Shift or Alt is held during the drag (Shift keeps the
// originals, Alt replaces them; Shift wins when both are held). The modifier may be pressed
// after the drag began, which matters for Alt: with Alt held at the press, window managers move
// the window instead. Listens only: no event is held up or changed. GUI thread.
class DonutTrigger final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DonutTrigger)
public:
    // The drag is looked at no more often than this.
    static constexpr Seconds kCheckInterval = 80ms;

    DonutTrigger(InputMonitor &monitor, DragProbe &probe, QObject *parent = nullptr);
    ~DonutTrigger() override;

    // Once per press, with the dragged files in the drag's order.
    std::function<void(const QList<QUrl> &urls, DonutMode mode)> onFire;
    // After firing, when the held modifier selects the other mode.
    std::function<void(DonutMode mode)> onModeChange;
    // The button-up that ends a press during which the trigger fired.
    std::function<void()> onEnd;

    // Listens from now on; fails with the desktop's reason (Wayland, no back end).
    DesktopResult<void> start();
    // Stops listening; a fired drag under way ends without `onEnd`.
    void stop();
    bool isActive() const;
    // Why the trigger cannot listen in this session, or available.
    DesktopAvailability availability() const;
    DonutMode currentMode() const { return m_currentMode; }

    void handle(const InputEvent &event);

private:
    void dragged(const InputEvent &event);

    InputMonitor &m_monitor;
    DragProbe &m_probe;
    QMetaObject::Connection m_connection;
    DonutMode m_currentMode = DonutMode::keepOriginal;
    bool m_isDown = false;
    bool m_fired = false;
    quint64 m_changeAtDown = 0;
    Uptime m_lastCheck = kDistantPast;
};

// The mode the held modifiers select, if any: Shift keeps, else Alt replaces.
std::optional<DonutMode> donutModeFor(Qt::KeyboardModifiers modifiers);

} // namespace qb
