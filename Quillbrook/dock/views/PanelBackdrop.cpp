/*
 * Paints from back to front: the shadow rings first, then the body over their middle, and the
 * light rim last.
 */
#include "PanelBackdrop.h"

#include <QPainter>
#include <QPalette>

namespace qb {

void paintPanelBackdrop(QPainter &painter, const QRectF &body, qreal radius, const QPalette &palette,
                        const PanelShadow &shadow)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is drawn as widening faint rings below the body.
    painter.setPen(Qt::NoPen);
    // The rings overlap, so the shadow darkens towards the body: a spread of 12 draws six of them,
    // from 12 pixels out down to 2.
    for (int ring = shadow.spread; ring > 0; ring -= 2) {
        painter.setBrush(QColor(0, 0, 0, shadow.ringAlpha));
        painter.drawRoundedRect(body.adjusted(-ring, -ring + shadow.drop, ring, ring + shadow.drop), radius + ring,
                                radius + ring);
    }
    QColor fill = palette.color(QPalette::Window);
    fill.setAlpha(242);
    painter.setBrush(fill);
    painter.drawRoundedRect(body, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
    // Inset by half the pen's width, so the one-pixel line stays inside the body's edge.
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace qb
