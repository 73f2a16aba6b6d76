#pragma once

#include <QRectF>

class QPainter;
class QPalette;

namespace qb {

// How far a floating panel's shadow spreads and how far down it falls.
struct PanelShadow {
    int spread = 12;
    int drop = 8;
    int ringAlpha = 6;
};

// The rounded, nearly opaque body of a floating panel with its soft shadow and light rim.
void paintPanelBackdrop(QPainter &painter, const QRectF &body, qreal radius, const QPalette &palette,
                        const PanelShadow &shadow);

} // namespace qb
