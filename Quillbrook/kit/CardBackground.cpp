/*
 * Paints a shadowed card in layered fills, both for callers that bring their own painter and as a
 * widget's background. The widget insets the card from its edges and uses the same insets as
 * content margins, so a child layout stays on the card and the shadow has room.
 */
#include "CardBackground.h"

#include "Colors.h"
#include "Material.h"
#include "Shapes.h"

#include <QPainter>

namespace qb {

void paintCardBackground(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRect(rect, radius);
    drawShadow(painter, shape, QColor(0, 0, 0, 18), 10, QPointF(0, 4));
    painter.fillPath(shape, materialFill(Material::ultraThin));
    painter.fillPath(shape, Colors::at(Colors::controlBackground(), 0.78));
    strokeBorder(painter, rect, radius, 1,
                 linearGradient(rect, Colors::at(Qt::white, 0.28), Colors::at(Colors::primary(), 0.07),
                                GradientDirection::topToBottom));
    painter.restore();
}

CardBackground::CardBackground(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setContentsMargins(kShadowMargin, kShadowMargin / 2, kShadowMargin, kShadowMargin + 2);
}

QRectF CardBackground::cardRect() const
{
    // Must match the margins set in the constructor. A 200 × 100 widget gets a card at (8, 4) that
    // measures 184 × 86.
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin / 2, -kShadowMargin, -(kShadowMargin + 2));
}

void CardBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardBackground(painter, cardRect(), m_radius);
}

} // namespace qb

#include "moc_CardBackground.cpp"
