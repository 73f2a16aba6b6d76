#pragma once

#include <QList>
#include <QRect>
#include <QSizeF>
#include <optional>

namespace qb {

// Where the preview draws its pages: one under another, each centred across, with a margin
// around them all and a gap between two. At a zoom, a page is its size in points times the
// screen's pixels per point times the zoom; without one, each page is fitted whole inside the
// view. Pure arithmetic on sizes known beforehand, so a long document is laid out at once.
class PreviewPageLayout final
{
public:
    static constexpr int margin = 6;
    static constexpr int spacing = 8;

    PreviewPageLayout() = default;
    PreviewPageLayout(const QList<QSizeF> &pointSizes, QSize viewport, double pixelsPerPoint,
                      std::optional<double> zoom);

    int pageCount() const { return int(m_rects.size()); }
    QRect pageRect(int index) const { return m_rects.at(index); }
    // The whole column with its margins, never narrower or lower than the view.
    QSize contentSize() const { return m_content; }
    // The scale the page is shown at: the zoom, or the fitted scale of that page.
    double scaleOf(int index) const;
    // The first page whose bottom lies below `y` (the last when none does); -1 without pages.
    int pageAt(int y) const;

    // The scale that fits a page of `points` whole inside `viewport` (margins left out).
    static double fittedScale(QSizeF points, QSize viewport, double pixelsPerPoint);

private:
    QList<QRect> m_rects;
    QList<double> m_scales;
    QSize m_content;
};

} // namespace qb
