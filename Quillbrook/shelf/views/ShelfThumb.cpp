/*
 * Fits an entry's thumbnail, or its cached icon, into a frame without distorting it.
 */
#include "ShelfThumb.h"

#include "IconCache.h"

#include <QPainter>
#include <QPainterPath>

namespace qb {

void drawShelfThumb(QPainter &painter, const QRectF &frame, const ShelfItem &item, const QImage &thumb, qreal radius)
{
    // Keeps the clip and the render hint from leaking into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!thumb.isNull()) {
        QSizeF size = QSizeF(thumb.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(frame.center());
        QPainterPath clip;
        // Rounds the fitted picture, not the frame: a 400 by 200 image in a 96 square is clipped
        // to 96 by 48.
        clip.addRoundedRect(target, radius, radius);
        painter.setClipPath(clip);
        painter.drawImage(target, thumb);
    } else {
        const QPixmap icon = IconCache::shared().icon(item.path(), item.isDirectory, false);
        QRectF target(QPointF(), QSizeF(icon.size()).scaled(frame.size(), Qt::KeepAspectRatio));
        target.moveCenter(frame.center());
        painter.drawPixmap(target, icon, icon.rect());
    }
    painter.restore();
}

} // namespace qb
