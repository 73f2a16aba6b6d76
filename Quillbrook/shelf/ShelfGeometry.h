#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace qb {

// Where shelf windows go. Global coordinates, origin top-left, y growing downwards.
namespace ShelfGeometry {

inline constexpr QSize kDefaultSize{340, 480};
inline constexpr QSize kMinimumSize{300, 320};
inline constexpr int kScreenMargin = 6;

struct Screen {
    QRect frame;
    QRect available; // without panels
};

// The screens as Qt sees them, first the primary one.
QList<Screen> screens();
// A new shelf's frame: the default size centred on `point`.
QRect frameCentredOn(const QPoint &point);
// `frame` moved (never resized) inside the available area of the screen holding its centre, or
// else the first screen, 6 points from every edge; a frame too large keeps its top and right
// margins. Unchanged without screens.
QRect fitOnScreen(const QRect &frame, const QList<Screen> &screens);
// The default size with `frame`'s top-left corner kept (switching modes), then fitted.
QRect resetSize(const QRect &frame, const QList<Screen> &screens);

} // namespace ShelfGeometry
} // namespace qb
