#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace qb {

// A rounded rectangle with smooth ("continuous") corners: the curve starts earlier than a
// circular arc and eases into the straight edge.
QPainterPath continuousRect(const QRectF &rect, qreal radius);
QPainterPath capsule(const QRectF &rect);

enum class GradientDirection { topToBottom, topLeftToBottomRight, topToCentre };
QBrush linearGradient(const QRectF &rect, const QColor &from, const QColor &to, GradientDirection direction);

// Draws `path` stroked `width` wide just inside its outline.
void strokeBorder(QPainter &painter, const QRectF &rect, qreal radius, qreal width, const QBrush &brush,
                  bool isCapsule = false);

// A soft shadow of `path`: blurred by `radius`, moved by `offset`, in `color`. The blurred images
// are kept for the next paint, per painting thread.
void drawShadow(QPainter &painter, const QPainterPath &path, const QColor &color, qreal radius, const QPointF &offset);
// Drops the calling thread's kept shadow images; the next paint makes them again.
void releaseShadowImages();
// Only the shadows no living widget drew last: those of closed windows. A hidden window that is
// kept keeps its own, so it shows again without blurring anew.
void releaseShadowImagesOfGoneWidgets();
// What the calling thread keeps of them, in KiB.
qsizetype keptShadowKiB();

} // namespace qb
