/*
 * Turns page sizes in points into pixel rectangles stacked in one column. The constructor works in
 * two passes, as no page can be centred before the widest one is known; the lookups afterwards
 * just read the stored lists.
 */
#include "PreviewPageLayout.h"

#include <algorithm>
#include <cmath>

namespace qb {

double PreviewPageLayout::fittedScale(QSizeF points, QSize viewport, double pixelsPerPoint)
{
    const QSize room = viewport - QSize(2 * margin, 2 * margin);
    // An empty page or a pixel density of zero would make the divisions below divide by zero, so
    // such input gets scale 1.
    if (points.isEmpty() || room.isEmpty() || pixelsPerPoint <= 0)
        return 1.0;
    return std::min(room.width() / (points.width() * pixelsPerPoint),
                    room.height() / (points.height() * pixelsPerPoint));
}

PreviewPageLayout::PreviewPageLayout(const QList<QSizeF> &pointSizes, QSize viewport, double pixelsPerPoint,
                                     std::optional<double> zoom)
{
    m_rects.reserve(pointSizes.size());
    m_scales.reserve(pointSizes.size());
    QList<QSize> sizes;
    sizes.reserve(pointSizes.size());
    int widest = 0;
    for (const QSizeF &points : pointSizes) {
        const double scale = zoom ? *zoom : fittedScale(points, viewport, pixelsPerPoint);
        const QSize size(std::max(1, int(std::lround(points.width() * pixelsPerPoint * scale))),
                         std::max(1, int(std::lround(points.height() * pixelsPerPoint * scale))));
        m_scales.append(scale);
        sizes.append(size);
        widest = std::max(widest, size.width());
    }
    const int width = std::max(viewport.width(), widest + 2 * margin);
    int y = margin;
    for (const QSize &size : std::as_const(sizes)) {
        m_rects.append(QRect(QPoint((width - size.width()) / 2, y), size));
        y += size.height() + spacing;
    }
    // The loop leaves y one gap past the last page; that gap is swapped for the bottom margin. One
    // page 100 high gives y = 6 + 100 + 8 = 114 and a height of 112.
    const int height = sizes.isEmpty() ? 0 : y - spacing + margin;
    m_content = QSize(width, std::max(viewport.height(), height));
}

double PreviewPageLayout::scaleOf(int index) const
{
    return index >= 0 && index < m_scales.size() ? m_scales.at(index) : 1.0;
}

int PreviewPageLayout::pageAt(int y) const
{
    if (m_rects.isEmpty())
        return -1;
    // Bottoms grow down the column, as the binary search requires. A first page 100 high has its
    // bottom at 105, so y = 106 already yields the next page.
    const auto below
        = std::partition_point(m_rects.cbegin(), m_rects.cend(), [y](const QRect &rect) { return rect.bottom() < y; });
    return below == m_rects.cend() ? int(m_rects.size()) - 1 : int(below - m_rects.cbegin());
}

} // namespace qb
