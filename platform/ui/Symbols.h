#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QPainter;

namespace qb {

// A symbol drawn like a glyph: `points` is the font size it is drawn at, the weight
// thickens the strokes. Unknown symbols draw nothing.
QPixmap symbolPixmap(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight = QFont::Normal,
                     qreal dpr = 1.0);
void drawSymbol(QPainter &painter, const QRectF &frame, const QString &symbol, qreal points, const QColor &color,
                QFont::Weight weight = QFont::Normal);

} // namespace qb
