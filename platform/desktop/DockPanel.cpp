/*
 * Tests a point against the panels' frames, read anew at each call; no panels gives false.
 */
#include "DockPanel.h"

namespace qb {

bool DockPanel::inDockZone(QPoint point)
{
    const QList<QRect> frames = zones();
    return std::any_of(frames.cbegin(), frames.cend(), [&](const QRect &zone) { return zone.contains(point); });
}

} // namespace qb
