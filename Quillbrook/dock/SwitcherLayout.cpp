/*
 * Computes card sizes, column counts and the centred frame for the switcher.
 */
#include "SwitcherLayout.h"

#include <algorithm>

namespace qb {

QSize SwitcherLayout::cardSize(TLThumbSize size)
{
    switch (size) {
    case TLThumbSize::small: return {160, 100};
    case TLThumbSize::medium: return {200, 128};
    case TLThumbSize::large: return {260, 166};
    }
    return {200, 128};
}

int SwitcherLayout::columns(qsizetype windowCount)
{
    // No windows still gives one column.
    return int(std::clamp<qsizetype>(windowCount, 1, kMaxColumns));
}

int SwitcherLayout::fittingColumns(qsizetype windowCount, QSize cardSize)
{
    // n columns need n widths and n - 1 gaps; adding one gap to the room makes the division exact.
    const int room = (kMaxContentWidth - 2 * kGridPadding + kGridSpacing) / (columnWidth(cardSize) + kGridSpacing);
    return std::min(columns(windowCount), std::max(room, 1));
}

QRect SwitcherLayout::panelFrame(QSize fitting, const QRect &screen)
{
    const QRect area = screen.isValid() ? screen : kFallbackScreen;
    // A panel larger than the screen overhangs it equally on both sides.
    const QSize size = fitting.expandedTo(kMinimumPanel);
    const int x = area.x() + (area.width() - size.width()) / 2;
    const int y = area.y() + (area.height() - size.height()) / 2;
    return {QPoint(x, y), size};
}

} // namespace qb
