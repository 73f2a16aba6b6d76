#include "AppIcon.h"

#include "Colors.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>

namespace qb {

QPixmap appIconPixmap(int size, qreal dpr, const QString &symbol)
{
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = size * 0.06;
    const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
    const QPainterPath shape = continuousRect(tile, tile.width() * 0.23);
    painter.fillPath(shape,
                     linearGradient(tile, QColor(0x4f, 0xa3, 0xff), Colors::system(SystemColor::indigo),
                                    GradientDirection::topLeftToBottomRight));
    painter.fillPath(shape,
                     linearGradient(tile, Colors::at(Qt::white, 0.3), Qt::transparent, GradientDirection::topToCentre));
    drawSymbol(painter, tile, symbol, tile.width() * 0.5, Qt::white, QFont::DemiBold);
    return pixmap;
}

QIcon appIcon()
{
    // Drawn once: on X11 every new icon set on a window leaves its converted pixmaps behind
    // (about 85 KB for each time the settings window was opened).
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32, 64, 128})
            made.addPixmap(appIconPixmap(size, 1.0));
        return made;
    }();
    return icon;
}

} // namespace qb
