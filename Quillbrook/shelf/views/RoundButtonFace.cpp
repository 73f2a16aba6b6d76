/*
 * Draws a button's face as a pixmap icon, a disc with a symbol in its middle.
 */
#include "RoundButtonFace.h"

#include "Symbols.h"

#include <QAbstractButton>
#include <QPainter>

namespace qb {

void setRoundFace(QAbstractButton *button, const QString &symbol, const QColor &ink, const QColor &fill)
{
    // 52 pixels at a ratio of 2 are 26 points; the 12 point symbol keeps 7 free all round.
    QPixmap face(QSize(52, 52));
    face.setDevicePixelRatio(2.0);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, 26, 26));
    drawSymbol(painter, QRectF(7, 7, 12, 12), symbol, 11, ink, QFont::Bold);
    painter.end();
    button->setIcon(QIcon(face));
    button->setIconSize(QSize(26, 26));
}

} // namespace qb
