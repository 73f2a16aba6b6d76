#pragma once

#include "DesktopAvailability.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace qb {

// One window's button on the desktop's panel (the taskbar), naming the window it stands for.
struct TaskbarButton {
    DesktopWindowId window = 0;
    qint64 pid = 0;
    QString program;
    QString title;
    QRect frame; // the button on screen, global coordinates
};

// The desktop's panel, which plays the part of the Dock: where it lies and which taskbar button is
// under a point. Any thread; talks only to the display server.
class DockPanel
{
public:
    virtual ~DockPanel() = default;
    virtual DesktopAvailability availability() const = 0;
    // The frames of the panels on screen, global coordinates; empty when the desktop has none.
    virtual QList<QRect> zones() = 0;
    // The taskbar button under the point, when a panel shows one there.
    virtual std::optional<TaskbarButton> buttonAt(QPoint point) = 0;

    bool inDockZone(QPoint point);
};

DockPanel &dockPanel();

} // namespace qb
