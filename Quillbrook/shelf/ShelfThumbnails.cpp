/*
 * Picks which shelf entries still need a thumbnail and draws a file's picture within a square of
 * the given pixels. requests() compares the side for an entry's place with the side recorded for
 * its id; draw() sends PDFs to the page drawer and other files to QImageReader. Both routes size
 * their picture with boundedSize(), and a null image stands for no picture.
 */
#include "ShelfThumbnails.h"

#include "PdfDocument.h"
#include "PdfPageDrawer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace qb::ShelfThumbnails {
namespace {

QSize boundedSize(QSizeF size, int pixels)
{
    if (size.isEmpty())
        return {};
    // A 3000 by 10 picture bounded to 112 scales to 112 by 0.37, whose height rounds to 0; the
    // floor of 1 keeps it drawable.
    return size.scaled(pixels, pixels, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

QImage drawPdf(const QString &path, int pixels, CancelToken *cancel)
{
    const PdfDocument document = PdfDocument::open(path);
    if (document.isNull() || document.pageCount() < 1)
        return {};
    const QSize size = boundedSize(document.displayedSize(0), pixels);
    return size.isEmpty() ? QImage() : PdfPageDrawer(path).draw(0, size, {std::nullopt, cancel, {}}).image;
}

QImage drawImage(const QString &path, int pixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // Asked of the decoder, so a large photo is never held at full size.
    const QSize size = boundedSize(reader.size(), pixels);
    if (!size.isEmpty())
        reader.setScaledSize(size);
    QImage image = reader.read();
    // Still needed when the decoder gave no size beforehand and the image was read unscaled.
    if (!image.isNull() && (image.width() > pixels || image.height() > pixels))
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QList<Request> requests(const QList<ShelfItem> &items, QHash<QUuid, int> &requested)
{
    QList<Request> out;
    const int count = std::min<int>(items.size(), kLimit);
    for (int i = 0; i < count; ++i) {
        const ShelfItem &item = items[i];
        const int side = i < kLargeCount ? kLargeSide : kSmallSide;
        // Moving from fifth place to first asks again, as 72 < 112; moving back asks nothing, as
        // 112 >= 72.
        if (requested.value(item.id, 0) >= side)
            continue;
        requested.insert(item.id, side);
        out.append({item.id, item.path(), side});
    }
    return out;
}

double scale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

QImage draw(const QString &path, int pixels, CancelToken *cancel)
{
    const QFileInfo info(path);
    if (!info.isFile() || pixels <= 0)
        return {};
    if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return drawPdf(path, pixels, cancel);
    return drawImage(path, pixels);
}

} // namespace qb::ShelfThumbnails
