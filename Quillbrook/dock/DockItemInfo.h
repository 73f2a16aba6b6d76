#pragma once

#include "DesktopAvailability.h"

#include <QRect>
#include <QString>

namespace qb {

// The taskbar button under the pointer, as the dock observer found it. Linux panels show one
// button per window, so the button's window is the hover's identity; the program it belongs to
// (its pid, or its class where the window names no pid) is whose windows are previewed.
struct DockItemInfo {
    QString bundleIdentifier; // the program's class name ("Thunar"); empty when it gives none
    QString appName;
    qint64 pid = 0; // 0 when the window names no process
    QRect iconFrame; // the button on screen, global coordinates, origin top-left
    DesktopWindowId window = 0; // the window the button stands for

    // The same button of the same window: pid, window and frame all equal; names take no part.
    bool operator==(const DockItemInfo &other) const;
    bool operator!=(const DockItemInfo &other) const { return !(*this == other); }
};

} // namespace qb
