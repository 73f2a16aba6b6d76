/*
 * Holds the ring's arithmetic: a pointer offset becomes an angle and a distance, the angle becomes
 * a segment number, and the panel gets a place on the screen. The functions keep no state.
 */
#include "DonutGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {

DonutPolar donutPolar(QPointF offset)
{
    // The arguments are swapped from the usual atan2(y, x), which puts 0 at the top and makes
    // angles grow clockwise. Offset (-1, 0) gives -π/2, then 3π/2: nine o'clock.
    double angle = std::atan2(offset.x(), offset.y());
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    return {angle, std::hypot(offset.x(), offset.y())};
}

int segmentIndex(int count, double angle, double offset)
{
    const int n = std::max(count, 1);
    const double full = 2 * std::numbers::pi;
    const double step = full / n;
    double d = std::fmod(angle - offset, full);
    if (d < 0)
        d += full;
    // The half step centres segment 0 on the offset. With 4 segments and offset 0, 350° becomes
    // 395°, wraps to 35° and gives index 0; 50° becomes 95° and gives 1.
    const int i = int(std::fmod(d + step / 2, full) / step);
    // Guards against rounding that would yield n.
    return std::clamp(i, 0, n - 1);
}

QPoint donutPanelOrigin(QPoint pointer, QSize panel, const QList<QRect> &screens, std::optional<QRect> primary)
{
    QPoint origin(pointer.x() - panel.width() / 2, pointer.y() - panel.height() / 2);
    std::optional<QRect> screen = primary;
    for (const QRect &candidate : screens) {
        if (candidate.contains(pointer)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        return origin;
    const QRect bounds = screen->adjusted(DonutGeometry::kScreenMargin, DonutGeometry::kScreenMargin,
                                          -DonutGeometry::kScreenMargin, -DonutGeometry::kScreenMargin);
    // QRect's right() is one short of the edge; x + width is the edge itself.
    const int maxX = bounds.x() + bounds.width() - panel.width();
    const int maxY = bounds.y() + bounds.height() - panel.height();
    // The upper limit is applied last, so it wins when the panel is larger than the screen. On a
    // 1920-pixel-wide screen at 0, pointer x 100 gives -230, raised to 6.
    origin.setX(std::min(std::max(origin.x(), bounds.x()), maxX));
    origin.setY(std::min(std::max(origin.y(), bounds.y()), maxY));
    return origin;
}

} // namespace qb
