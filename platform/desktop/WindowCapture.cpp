/*
 * Fits a window's size under a side limit, keeping its proportions.
 */
#include "WindowCapture.h"

#include <algorithm>

namespace qb {

QSize thumbnailSize(QSize size, int maxSide)
{
    const int width = std::max(1, size.width());
    const int height = std::max(1, size.height());
    const double scale = std::min(1.0, std::max(1, maxSide) / double(std::max(width, height)));
    // 1024 × 2 under 256 scales to 256 × 0.5, which truncates to 0 and is raised to 1.
    return {std::max(1, int(width * scale)), std::max(1, int(height * scale))};
}

} // namespace qb
