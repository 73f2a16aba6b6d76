/*
 * Places window frames inside a screen's usable area; centring goes through the same fitting step,
 * so an oversized frame is shrunk there too.
 */
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

namespace qb::ScreenFit {

QRect fitted(QRect frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    frame.setWidth(std::min(frame.width(), available.width()));
    frame.setHeight(std::min(frame.height(), available.height()));
    // QRect's right() is the last pixel inside: for 0 to 1919 and a width of 400, the largest left
    // is 1919 + 1 - 400 = 1520. Shrinking first keeps the clamp's upper bound from falling below
    // its lower one.
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    return frame;
}

QRect centred(QSize size, const QRect &available)
{
    QRect frame(QPoint(), size);
    frame.moveCenter(available.center());
    return fitted(frame, available);
}

QRect availableAreaAt(QPoint point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace qb::ScreenFit
