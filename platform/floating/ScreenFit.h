#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace qb::ScreenFit {

// `frame` shrunk to fit `available` where it is larger, then moved the least distance that puts
// it wholly inside.
QRect fitted(QRect frame, const QRect &available);

// `size` shrunk to fit `available`, centred there.
QRect centred(QSize size, const QRect &available);

// The available area (work area minus panels) of the screen under `point`; the primary screen's
// when no screen holds the point.
QRect availableAreaAt(QPoint point);

} // namespace qb::ScreenFit
