#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace qb {

// Where the preview panel goes: beside its taskbar button, on the side facing away from the
// panel the button sits in, kept inside the screen. Global coordinates, origin top-left.
namespace PreviewPlacement {

inline constexpr int kMinWidth = 260;
inline constexpr int kMinHeight = 150;
inline constexpr int kGap = 4; // between the button and the panel
inline constexpr int kScreenMargin = 8;
inline constexpr int kWidthMargin = 24; // a panel is at most the free width less this

// The panel's size for content of `fitting` size on a screen whose free area is `available`.
QSize panelSize(QSize fitting, const QRect &available);

// The panel's top-left corner. `zone` is the desktop panel holding the button (none: the panel
// is hidden or unknown, and the button is treated as on a bottom panel); `screen` and
// `available` are the screen's whole and free areas.
QPoint panelOrigin(const QRect &button, const QRect &zone, const QRect &screen, const QRect &available, QSize size);

// The zone holding the button's centre, a null rectangle when none does.
QRect zoneOf(const QRect &button, const QList<QRect> &zones);

} // namespace PreviewPlacement

} // namespace qb
