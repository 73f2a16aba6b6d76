#include "Symbols.h"

#include "SymbolTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QThread>
#include <QUrlQuery>

namespace qb {
namespace {

Q_LOGGING_CATEGORY(symbolsLog, "qb.symbols")

const QString kImageScheme = QStringLiteral("qb-symbol");

QString exactNumber(qreal value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The picture behind an address of symbolImageUrl, drawn at twice its size for sharp edges.
QVariant symbolImage(const QUrl &url)
{
    const QUrlQuery query(url);
    const QPixmap pixmap = symbolPixmap(url.path(), query.queryItemValue(QStringLiteral("points")).toDouble(),
                                        QColor::fromRgba(query.queryItemValue(QStringLiteral("color")).toUInt()),
                                        QFont::Weight(query.queryItemValue(QStringLiteral("weight")).toInt()), 2.0);
    return pixmap.isNull() ? QVariant() : QVariant(pixmap.toImage());
}

// Text documents ask the default provider for what they do not hold themselves; the symbols'
// addresses are answered here, any other goes on to the provider set before, if any.
void provideSymbolImages()
{
    static const bool installed = [] {
        QTextDocument::setDefaultResourceProvider(
            [previous = QTextDocument::defaultResourceProvider()](const QUrl &url) -> QVariant {
                if (url.scheme() == kImageScheme)
                    return symbolImage(url);
                return previous ? previous(url) : QVariant();
            });
        return true;
    }();
    Q_UNUSED(installed)
}

double strokeWidth(QFont::Weight weight)
{
    if (weight >= QFont::Bold)
        return 2.8;
    if (weight >= QFont::DemiBold)
        return 2.5;
    if (weight >= QFont::Medium)
        return 2.25;
    return 2.0;
}

QPixmap renderSymbol(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight, qreal dpr)
{
    QFile file(SymbolTable::shared().svgPath(symbol));
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty tile is easy to miss on screen; say which name lacks its icon.
        if (!symbol.isEmpty())
            qCWarning(symbolsLog, "no icon for the symbol \"%s\"", qUtf8Printable(symbol));
        return {};
    }
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(strokeWidth(weight)) + '"');
    QSvgRenderer renderer(svg);
    // A glyph of a font at size s is about 1.1 s tall; the icons fill their box edge to edge.
    const int side = qMax(1, qRound(points * 1.1 * dpr));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

// Pixmaps live on the GUI thread only, and so does their cache.
bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// Lists and buttons draw the same few symbols over and over: each size, colour and weight of a
// symbol is read and rendered once. A missing symbol is not kept, so it is reported each time.
QPixmap symbolPixmap(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight, qreal dpr)
{
    if (!onGuiThread())
        return renderSymbol(symbol, points, color, weight, dpr);
    const QString key = QStringLiteral("qb.symbol:%1:%2:%3:%4:%5")
                            .arg(symbol, exactNumber(points), QString::number(quint64(color.rgba64())),
                                 QString::number(int(weight)), exactNumber(dpr));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = renderSymbol(symbol, points, color, weight, dpr);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void drawSymbol(QPainter &painter, const QRectF &frame, const QString &symbol, qreal points, const QColor &color,
                QFont::Weight weight)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(symbol, points, color, weight, qMax(dpr, 2.0));
    if (pixmap.isNull())
        return;
    const QSizeF size = pixmap.deviceIndependentSize();
    const QRectF target(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, pixmap.rect());
    painter.restore();
}

QUrl symbolImageUrl(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight)
{
    provideSymbolImages();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("points"), exactNumber(points));
    query.addQueryItem(QStringLiteral("color"), QString::number(color.rgba()));
    query.addQueryItem(QStringLiteral("weight"), QString::number(int(weight)));
    QUrl url;
    url.setScheme(kImageScheme);
    url.setPath(symbol);
    url.setQuery(query);
    return url;
}

} // namespace qb
