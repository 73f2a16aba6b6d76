#pragma once

#include "ArchiveFormat.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>

namespace qb {

// The ring's measures, in pixels of the 660 × 660 panel. Angles are radians, 0 at 12 o'clock,
// growing clockwise; segment k of n is centred at the ring's offset plus k × 2π ∕ n.
namespace DonutGeometry {
inline constexpr int kPanelSize = 660;
inline constexpr double kInnerHitMin = 80;
inline constexpr double kInnerHitMax = 230; // the outer ring wins at exactly this radius
inline constexpr double kOuterHitMax = 324;
// An open outer ring stays open while the pointer crosses the gap between the rings.
inline constexpr double kKeepOpenMin = 214;
inline constexpr double kKeepOpenMax = 236;
inline constexpr int kScreenMargin = 6;
// Drawn bands, inside the hit bands.
inline constexpr double kInnerRadius = 82;
inline constexpr double kInnerOuterRadius = 214;
inline constexpr double kRingInnerRadius = 236;
inline constexpr double kRingOuterRadius = 304;
inline constexpr double kHoverGrowth = 10;
} // namespace DonutGeometry

// A point's angle and distance from the centre, given its offset with y growing upwards.
struct DonutPolar {
    double angle = 0; // [0, 2π)
    double radius = 0;
};
DonutPolar donutPolar(QPointF offset);

// The segment of a ring of n (at least 1) whose span holds the angle; the gaps drawn between
// segments belong to the nearer one.
int segmentIndex(int count, double angle, double offset);

// A target under the pointer: a segment of the inner ring or a format of the outer ring.
struct DonutHit {
    enum class Kind { segment, ring };
    Kind kind = Kind::segment;
    int index = 0;
    bool operator==(const DonutHit &) const = default;
};

// What a drop does: convert with a segment's preset, or open the compression dialog (with a
// format of the outer ring preselected, or none from the compress segment).
struct DonutDrop {
    enum class Kind { none, convert, compress };
    Kind kind = Kind::none;
    int index = -1;
    std::optional<ArchiveFormat> format;
    bool operator==(const DonutDrop &) const = default;
};

// The top-left corner of a panel centred on the pointer and kept 6 pixels inside the screen
// holding the pointer (else the primary screen; with none, not clamped). A panel larger than
// the screen keeps its bottom-right inside.
QPoint donutPanelOrigin(QPoint pointer, QSize panel, const QList<QRect> &screens, std::optional<QRect> primary);

} // namespace qb
