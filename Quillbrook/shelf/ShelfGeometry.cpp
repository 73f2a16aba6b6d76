/*
 * Works out shelf window frames in plain rectangle arithmetic. Only screens() asks Qt for the real
 * layout; the other functions depend on their arguments alone. resetSize() ends in fitOnScreen(),
 * while frameCentredOn() may give a frame that reaches off the screen.
 */
#include "ShelfGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace qb::ShelfGeometry {

QList<Screen> screens()
{
    QList<Screen> out;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (QScreen *screen : all)
        out.append({screen->geometry(), screen->availableGeometry()});
    return out;
}

QRect frameCentredOn(const QPoint &point)
{
    // Centred on (1000, 500), a frame of 340 by 480 starts at (830, 260).
    return QRect(point - QPoint(kDefaultSize.width() / 2, kDefaultSize.height() / 2), kDefaultSize);
}

QRect fitOnScreen(const QRect &frame, const QList<Screen> &screens)
{
    if (screens.isEmpty())
        return frame;
    const QPoint centre = frame.center();
    QRect area = screens.first().available;
    for (const Screen &screen : screens) {
        if (screen.frame.contains(centre)) {
            area = screen.available;
            break;
        }
    }
    // Outer bounds last: right and top margins win over left and bottom ones.
    const int right = area.x() + area.width();
    // Computed by hand because QRect::right() and bottom() give one less than the true edge.
    const int bottom = area.y() + area.height();
    // On an area from 0 to 1920, a frame 340 wide at x 1700 moves to 1920 - 340 - 6 = 1574.
    const int x = std::min(right - frame.width() - kScreenMargin, std::max(frame.x(), area.x() + kScreenMargin));
    // The top bound is applied last: a frame 480 high in an area of 400 gets -86 from the bottom
    // bound, then 6 from the top one.
    const int y = std::max(area.y() + kScreenMargin, std::min(frame.y(), bottom - frame.height() - kScreenMargin));
    return QRect(QPoint(x, y), frame.size());
}

QRect resetSize(const QRect &frame, const QList<Screen> &screens)
{
    return fitOnScreen(QRect(frame.topLeft(), kDefaultSize), screens);
}

} // namespace qb::ShelfGeometry
