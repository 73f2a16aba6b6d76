/*
 * Turns a stored text into a frame and fits it to a screen. The text passes rectFromText and the
 * size test in acceptedFrame before place() can use it. place() answers in the same bottom-left
 * coordinates, so its result needs flippedRect before Qt can take it as a window geometry.
 */
#include "PanelPlacement.h"

#include <QRegularExpression>
#include <algorithm>

namespace qb::PanelPlacement {

namespace {

QString number(qreal value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

QString rectText(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QRectF rectFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    qreal values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !qIsFinite(values[i]))
            return {};
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

std::optional<QRectF> acceptedFrame(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    const QRectF frame = rectFromText(*stored);
    // A text that did not parse came back as 0 by 0 and fails here too.
    if (frame.width() < kSmallestRemembered.width() || frame.height() < kSmallestRemembered.height())
        return std::nullopt;
    return frame;
}

std::optional<QRectF> place(const QList<Screen> &screens, int primary, QPointF pointer,
                            const std::optional<QRectF> &remembered)
{
    if (screens.isEmpty())
        return std::nullopt;
    const auto under = std::find_if(screens.begin(), screens.end(), [pointer](const Screen &screen) {
        // Bottom-left frames: contains() of QRectF works on any orientation of the same numbers.
        return screen.frame.contains(pointer);
    });
    // Falls back from the pointer's screen to the primary one, and to the first when that index is
    // out of range.
    const Screen &screen = under != screens.end()  ? *under
        : primary >= 0 && primary < screens.size() ? screens[primary]
                                                   : screens.first();
    const QRectF v = screen.visible;

    QRectF r;
    if (remembered && v.contains(remembered->center())) {
        r = *remembered;
    } else {
        const QSizeF size = remembered ? remembered->size() : kDefaultSize;
        // With a visible area of 1440 × 900 at 0, 0 the default size lands at x = 720 - 360 = 360
        // and y = 900 - 520 - 126 = 254.
        r = QRectF(QPointF(v.center().x() - 0.5 * size.width(), v.bottom() - size.height() - kTopGapShare * v.height()),
                   size);
    }
    // In bottom-left coordinates QRectF's bottom() is the visible area's top edge (maxY).
    const qreal width = std::min(std::max(kMinimumSize.width(), r.width()), v.width() - kScreenMargin);
    // The screen bound is applied last and wins over the minimum: a visible height of 300 gives
    // 280, below 340.
    const qreal height = std::min(std::max(kMinimumSize.height(), r.height()), v.height() - kScreenMargin);
    const qreal x = std::min(std::max(v.left(), r.x()), v.right() - width);
    const qreal y = std::min(std::max(v.top(), r.y()), v.bottom() - height);
    return QRectF(x, y, width, height);
}

QRectF flippedRect(const QRectF &rect, qreal axis)
{
    // The opposite edge becomes the origin, so the height goes off as well: with axis 900, y 126
    // and height 520 give 254.
    return QRectF(rect.x(), axis - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF flippedPoint(const QPointF &point, qreal axis)
{
    return QPointF(point.x(), axis - point.y());
}

} // namespace qb::PanelPlacement
