/*
 * Paints a glossy square tile with a symbol, all its proportions derived from one size. The paint
 * function can be used with any painter, while the widget adds a margin for the shadow and centres
 * the tile inside it.
 */
#include "IconTile.h"

#include "Colors.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>
#include <cmath>

namespace qb {

IconTileMetrics iconTileMetrics(qreal size)
{
    // The values follow the field order of IconTileMetrics. A size of 50 gives a corner radius of
    // 14, a glyph of 24, a shadow radius of 7 and a shadow offset of 3.
    return {size, 0.28 * size, 0.48 * size, 0.14 * size, 0.06 * size};
}

void paintIconTile(QPainter &painter, const QRectF &tile, const QString &symbol, const QColor &color)
{
    const IconTileMetrics m = iconTileMetrics(tile.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRect(tile, m.cornerRadius);
    drawShadow(painter, shape, Colors::at(color, 0.38), m.shadowRadius, QPointF(0, m.shadowOffset));
    painter.fillPath(shape,
                     linearGradient(tile, Colors::at(color, 0.75), color, GradientDirection::topLeftToBottomRight));
    // The white highlight lies over the colour fill and must come before the glyph, which it would
    // otherwise tint.
    painter.fillPath(
        shape, linearGradient(tile, Colors::at(Qt::white, 0.35), Qt::transparent, GradientDirection::topToCentre));
    // The glyph's own small shadow, then the glyph.
    drawSymbol(painter, tile.translated(0, 1), symbol, m.glyphSize, QColor(0, 0, 0, 46), QFont::DemiBold);
    drawSymbol(painter, tile, symbol, m.glyphSize, Qt::white, QFont::DemiBold);
    painter.restore();
}

IconTile::IconTile(const QString &symbol, const QColor &color, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_size(size)
{
    // Rounded up so that a fractional tile size still fits. A size of 50 has a margin of 8 and
    // makes the widget 66 wide.
    const int side = int(std::ceil(size)) + 2 * shadowMargin();
    setFixedSize(side, side);
    // Mouse events pass through to whatever lies beneath the tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int IconTile::shadowMargin() const
{
    const IconTileMetrics m = iconTileMetrics(m_size);
    return int(std::ceil(m.shadowRadius * 0.6 + m.shadowOffset));
}

void IconTile::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal margin = shadowMargin();
    paintIconTile(painter, QRectF(margin, margin, m_size, m_size), m_symbol, m_color);
}

} // namespace qb

#include "moc_IconTile.cpp"
