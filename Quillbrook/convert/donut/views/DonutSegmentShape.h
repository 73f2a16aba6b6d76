#pragma once

#include <QPainterPath>
#include <QPointF>

namespace qb {

// The outline of one ring segment: both arcs as polylines of pieces of at most 0.02 rad (at
// least 6), with a 0.028 rad gap at each side; a ring of one segment is a full annulus.
struct DonutSegmentShape {
    int index = 0;
    int count = 1;
    double inner = 0;
    double outer = 0;
    double offset = 0; // radians added to every segment's centre angle

    // Pieces per arc.
    int steps() const;
    double sweep() const;
    QPainterPath path(QPointF centre) const;
};

// The point at angle a (0 at 12 o'clock, clockwise on screen) and radius r around a centre.
QPointF donutPoint(QPointF centre, double angle, double radius);

} // namespace qb
