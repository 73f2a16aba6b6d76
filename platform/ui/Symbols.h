#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QUrl>

class QPainter;

namespace qb {

// A symbol drawn like a glyph: `points` is the font size it is drawn at, the weight
// thickens the strokes. Unknown symbols draw nothing.
QPixmap symbolPixmap(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight = QFont::Normal,
                     qreal dpr = 1.0);
void drawSymbol(QPainter &painter, const QRectF &frame, const QString &symbol, qreal points, const QColor &color,
                QFont::Weight weight = QFont::Normal);

// Rich text shows the symbol where an <img> names this address (its size set there too). The
// program hands the text the drawn picture: no image is encoded or decoded on the way, so no
// image plugin is loaded for it.
QUrl symbolImageUrl(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight = QFont::Normal);

} // namespace qb
