#include "Shapes.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <cmath>

namespace qb {
namespace {

// Three passes of a box blur approximate a Gaussian; works on the alpha channel of a
// premultiplied single-colour image.
void blurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto px = [&](int i) -> uchar & {
                const int x = horizontal ? i : o, y = horizontal ? o : i;
                return reinterpret_cast<uchar *>(image.scanLine(y))[x * 4 + 3];
            };
            for (int i = 0; i < inner; ++i)
                line[i] = px(i);
            int sum = 0;
            const int span = radius * 2 + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[i] : 0;
            for (int i = 0; i < inner; ++i) {
                px(i) = uchar(sum / span);
                const int add = i + radius + 1, drop = i - radius;
                sum += (add < inner ? line[add] : 0) - (drop >= 0 ? line[drop] : 0);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

} // namespace

QPainterPath continuousRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // The curve reaches 1.28 r into each edge, with control points that flatten the corner.
    const qreal e = std::min({r * 1.28, rect.width() / 2, rect.height() / 2});
    const qreal k = 0.64 * e;
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    path.moveTo(l + e, t);
    path.lineTo(rt - e, t);
    path.cubicTo(rt - e + k, t, rt, t + e - k, rt, t + e);
    path.lineTo(rt, b - e);
    path.cubicTo(rt, b - e + k, rt - e + k, b, rt - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + e - k, b, l, b - e + k, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + e - k, l + e - k, t, l + e, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QBrush linearGradient(const QRectF &rect, const QColor &from, const QColor &to, GradientDirection direction)
{
    QLinearGradient gradient;
    switch (direction) {
    case GradientDirection::topToBottom: gradient = QLinearGradient(rect.topLeft(), rect.bottomLeft()); break;
    case GradientDirection::topLeftToBottomRight: gradient = QLinearGradient(rect.topLeft(), rect.bottomRight()); break;
    case GradientDirection::topToCentre:
        gradient = QLinearGradient(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
        break;
    }
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return QBrush(gradient);
}

void strokeBorder(QPainter &painter, const QRectF &rect, qreal radius, qreal width, const QBrush &brush, bool isCapsule)
{
    const qreal half = width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, width));
    painter.drawPath(isCapsule ? capsule(inner) : continuousRect(inner, std::max(0.0, radius - half)));
    painter.restore();
}

namespace {

// The shadow's image, keyed by everything that shapes it: the path relative to its bounds, the
// colour and the blur radius. Relative points are rounded to a 64th of a pixel: a curve's bounds
// carry rounding errors that differ with its place, and one shape at twenty places of a list
// would otherwise keep twenty images.
QByteArray shadowKey(const QPainterPath &path, const QPointF &origin, const QColor &color, qreal radius)
{
    const auto snapped = [](double value) { return std::round(value * 64) / 64; };
    QByteArray key;
    key.reserve(int(sizeof(double)) * (3 * path.elementCount() + 2));
    const auto put = [&key](double value) { key.append(reinterpret_cast<const char *>(&value), sizeof value); };
    put(radius);
    put(double(color.rgba()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        put(double(e.type));
        put(snapped(e.x - origin.x()));
        put(snapped(e.y - origin.y()));
    }
    return key;
}

// A shadow's image and the widget that last drew it; one drawn on an image has none.
struct ShadowImage {
    QImage image;
    QPointer<QObject> drawer;
};

// A card repaints its shadow whenever any child over it repaints; blurring is by far the slowest
// part of that (tens of milliseconds for a window's card), so the images are kept (up to
// 16 MiB, per painting thread).
QCache<QByteArray, ShadowImage> &shadowImages()
{
    thread_local QCache<QByteArray, ShadowImage> cache(16 * 1024);
    return cache;
}

// The widget being painted: a paint device that is also an object.
QObject *drawerOf(const QPainter &painter)
{
    return painter.device() ? dynamic_cast<QObject *>(painter.device()) : nullptr;
}

QImage makeShadow(const QPainterPath &path, const QRectF &bounds, const QColor &color, qreal radius, qreal scale)
{
    QImage image((bounds.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-bounds.topLeft());
        p.fillPath(path, Qt::black);
    }
    // A box blur of radius r/√3 per pass, three passes, matches a Gaussian of sigma ≈ r/2.
    blurAlpha(image, int(std::round(radius * scale / 1.7)));
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor(color.red(), color.green(), color.blue()));
    }
    return image;
}

} // namespace

void drawShadow(QPainter &painter, const QPainterPath &path, const QColor &color, qreal radius, const QPointF &offset)
{
    if (color.alpha() == 0)
        return;
    // A blur has no detail to lose: it is made at the device's own resolution, not finer (at
    // twice a plain screen's it took four times the memory for the same look).
    const qreal scale = std::max<qreal>(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const int margin = int(std::ceil(radius * 2)) + 2;
    const QRectF bounds = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    QCache<QByteArray, ShadowImage> &cache = shadowImages();
    QByteArray key = shadowKey(path, bounds.topLeft(), color, radius);
    key.append(reinterpret_cast<const char *>(&scale), sizeof scale);
    QImage made;
    const QImage *image = nullptr;
    if (ShadowImage *kept = cache.object(key)) {
        if (QObject *drawer = drawerOf(painter))
            kept->drawer = drawer;
        image = &kept->image;
    } else {
        made = makeShadow(path, bounds, color, radius, scale);
        const qsizetype cost = std::max<qsizetype>(1, made.sizeInBytes() / 1024);
        if (cost <= cache.maxCost())
            cache.insert(key, new ShadowImage{made, drawerOf(painter)}, cost); // shares the pixels
        image = &made;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(bounds.translated(offset), *image);
    painter.restore();
}

void releaseShadowImages()
{
    shadowImages().clear();
}

void releaseShadowImagesOfGoneWidgets()
{
    QCache<QByteArray, ShadowImage> &cache = shadowImages();
    for (const QByteArray &key : cache.keys()) {
        if (!cache.object(key)->drawer)
            cache.remove(key);
    }
}

qsizetype keptShadowKiB()
{
    return shadowImages().totalCost();
}

} // namespace qb
