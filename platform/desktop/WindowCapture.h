#pragma once

#include "DesktopAvailability.h"

#include <QImage>
#include <QSize>
#include <optional>

namespace qb {

// Still images of other programs' windows, also while they are covered.
class WindowCapture
{
public:
    virtual ~WindowCapture() = default;
    virtual DesktopAvailability availability() const = 0;
    // The window's content at most maxSide pixels on its longer side, never enlarged. A window that
    // cannot be captured now (minimized, not yet shown) gives the last image taken of it; none when
    // there never was one or the window is gone. Any thread.
    virtual std::optional<QImage> capture(DesktopWindowId window, int maxSide) = 0;
};

// The size a window of `size` is captured at under `maxSide`: scaled down to fit, never up, and at
// least 1 × 1.
QSize thumbnailSize(QSize size, int maxSide);

WindowCapture &windowCapture();

} // namespace qb
