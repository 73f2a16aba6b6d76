/*
 * Builds a segment's outline from angles that run clockwise from 12 o'clock, with sweep() and
 * steps() giving path() the arc and its subdivision.
 */
#include "DonutSegmentShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {
namespace {
constexpr double kGap = 0.028;
constexpr double kPiece = 0.02;
} // namespace

QPointF donutPoint(QPointF centre, double angle, double radius)
{
    return {centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle)};
}

double DonutSegmentShape::sweep() const
{
    // A count of 0 is treated as 1, which also keeps the division below defined.
    const int n = count >= 2 ? count : 1;
    const double span = 2 * std::numbers::pi / n;
    const double gap = count >= 2 ? kGap : 0;
    return span - 2 * gap;
}

int DonutSegmentShape::steps() const
{
    // Twelve segments sweep about 0.468 rad each, which gives 23 pieces.
    return std::max(int(sweep() / kPiece), 6);
}

QPainterPath DonutSegmentShape::path(QPointF centre) const
{
    const int n = count >= 2 ? count : 1;
    const double span = 2 * std::numbers::pi / n;
    // Half a span back, so that segment 0 is centred on 12 o'clock when the offset is 0.
    const double start = index * span + offset - span / 2 + (count >= 2 ? kGap : 0);
    const double arc = sweep();
    const int pieces = steps();
    QPainterPath path(donutPoint(centre, start, outer));
    for (int i = 1; i <= pieces; ++i)
        path.lineTo(donutPoint(centre, start + i * arc / pieces, outer));
    // Backwards along the inner arc, so the outline closes without crossing itself.
    for (int j = pieces; j >= 0; --j)
        path.lineTo(donutPoint(centre, start + j * arc / pieces, inner));
    path.closeSubpath();
    return path;
}

} // namespace qb
