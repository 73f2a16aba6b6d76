#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace qb {

// Where the quick-search panel opens. Frames here use a bottom-left origin with y growing
// upwards (the form "qs.panelFrame" is stored in); `flippedRect` converts to and from Qt's
// top-left screen coordinates.
namespace PanelPlacement {

inline constexpr QSizeF kDefaultSize{720, 520};
inline constexpr QSizeF kMinimumSize{520, 340};
// A remembered frame one point under the minimum is still taken.
inline constexpr QSizeF kSmallestRemembered{519, 339};
inline constexpr qreal kScreenMargin = 20; // per axis, in total
inline constexpr qreal kTopGapShare = 0.14; // of the visible height, above the default place

struct Screen {
    QRectF frame;
    QRectF visible; // without panels and docks
};

// "{{x, y}, {width, height}}"; an unparsable text gives an empty rectangle.
QString rectText(const QRectF &rect);
QRectF rectFromText(const QString &text);
// The remembered frame when it is there and large enough.
std::optional<QRectF> acceptedFrame(const std::optional<QString> &stored);

// The panel's frame on the screen under `pointer`: the remembered frame when its centre lies on
// that screen's visible area, else the default place with the remembered (or default) size; then
// kept within the visible area. `primary` is the screen taken when none holds the pointer.
// Nothing without screens.
std::optional<QRectF> place(const QList<Screen> &screens, int primary, QPointF pointer,
                            const std::optional<QRectF> &remembered);

// Mirrors a rectangle or point across the horizontal line y = axis / 2: between top-left
// coordinates and bottom-left ones whose origin is the bottom of the primary screen (axis = its
// top + height). Its own inverse.
QRectF flippedRect(const QRectF &rect, qreal axis);
QPointF flippedPoint(const QPointF &point, qreal axis);

} // namespace PanelPlacement
} // namespace qb
