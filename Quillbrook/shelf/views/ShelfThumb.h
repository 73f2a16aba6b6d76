#pragma once

#include "ShelfItem.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace qb {

// Draws an entry's picture centred in `frame`: its thumbnail fitted and rounded when there is
// one, else the file's icon fitted.
void drawShelfThumb(QPainter &painter, const QRectF &frame, const ShelfItem &item, const QImage &thumb, qreal radius);

} // namespace qb
