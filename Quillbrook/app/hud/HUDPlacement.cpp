/*
 * Works out the panel's rectangle: hudFrameOnCurrentScreen collects the session's screens and
 * pointer, and hudFrame does the arithmetic on plain values, without asking for a display.
 */
#include "HUDPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace qb {

QRect hudFrame(const QList<ScreenArea> &screens, int primaryIndex, const QPoint &pointer, const QSize &size)
{
    QRect visible(0, 0, 1440, 900);
    bool found = false;
    for (const ScreenArea &screen : screens) {
        if (screen.frame.contains(pointer)) {
            visible = screen.available;
            found = true;
            break;
        }
    }
    if (!found && primaryIndex >= 0 && primaryIndex < screens.size())
        visible = screens[primaryIndex].available;
    // With an available area of 1440 × 900 at the origin and a panel 300 wide, x is 0 + 720 - 150
    // = 570 and y is 12.
    const int x = visible.left() + visible.width() / 2 - size.width() / 2;
    return QRect(QPoint(x, visible.top() + 12), size);
}

QRect hudFrameOnCurrentScreen(const QSize &size)
{
    QList<ScreenArea> areas;
    // Stays -1 when no screen is the primary one, which hudFrame takes as having no fallback
    // screen.
    int primary = -1;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen == QGuiApplication::primaryScreen())
            primary = int(areas.size());
        areas.append({screen->geometry(), screen->availableGeometry()});
    }
    return hudFrame(areas, primary, QCursor::pos(), size);
}

} // namespace qb
