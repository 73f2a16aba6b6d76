#include "PreviewPlacement.h"

#include <algorithm>

namespace qb::PreviewPlacement {

QSize panelSize(QSize fitting, const QRect &available)
{
    int width = std::max(fitting.width(), kMinWidth);
    if (!available.isEmpty())
        width = std::min(width, available.width() - kWidthMargin); // narrower than the minimum on a tiny screen
    return {width, std::max(fitting.height(), kMinHeight)};
}

QRect zoneOf(const QRect &button, const QList<QRect> &zones)
{
    for (const QRect &zone : zones)
        if (zone.contains(button.center()))
            return zone;
    return {};
}

QPoint panelOrigin(const QRect &button, const QRect &zone, const QRect &screen, const QRect &available, QSize size)
{
    const int w = size.width();
    const int h = size.height();
    const int centreX = button.x() + button.width() / 2;
    const int centreY = button.y() + button.height() / 2;
    // A bottom panel: centred above the button.
    int x = centreX - w / 2;
    int y = button.y() - kGap - h;
    const bool vertical = !zone.isNull() && zone.height() > zone.width();
    const QPoint zoneCentre = zone.center();
    const QPoint screenCentre = screen.center();
    if (!zone.isNull() && !vertical && zoneCentre.y() < screenCentre.y()) {
        y = button.y() + button.height() + kGap; // a top panel: below the button
    } else if (vertical) {
        y = centreY - h / 2;
        x = zoneCentre.x() < screenCentre.x() ? button.x() + button.width() + kGap : button.x() - kGap - w;
    }
    if (screen.isNull())
        return {x, y};
    const QRect free = available.isNull() ? screen : available;
    // The far bounds come last and win when the panel does not fit.
    x = std::max(x, free.x() + kScreenMargin);
    x = std::min(x, free.x() + free.width() - w - kScreenMargin);
    y = std::min(y, screen.y() + screen.height() - h - kScreenMargin);
    y = std::max(y, free.y() + kScreenMargin);
    return {x, y};
}

} // namespace qb::PreviewPlacement
