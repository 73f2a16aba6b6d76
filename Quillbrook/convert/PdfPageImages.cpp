/*
 * Draws the pages of a PDF one by one and saves them as image files in the job folder. The
 * document is opened here for its page count and page sizes, while a separate drawer makes the
 * pixels at a size computed from points. A page that can't be drawn is skipped, but a timeout, a
 * cancel, a helper failure or a write error ends the run. A successful result lists the files in
 * page order and is never empty.
 */
#include "PdfPageImages.h"

#include "HeifHelper.h"
#include "ImageTypes.h"
#include "Loc.h"
#include "PdfDocument.h"
#include "PdfPageDrawer.h"
#include "RouteSupport.h"

#include <QDir>
#include <QImageWriter>

namespace qb {
namespace {

constexpr double kPixelsPerPoint = 2.0;
constexpr double kLongestSide = 4096.0;

ConvertError error(const char *vietnamese)
{
    return ConvertError{LocalizedText{QString::fromUtf8(vietnamese)}};
}

ConvertError pageDrawError(PageDrawStatus status)
{
    return ConvertError{LiveText([status] { return pageDrawProblem(status); })};
}

QSize pixelSize(QSizeF points)
{
    const double longest = qMax(points.width(), points.height());
    // A page of 600 × 800 points gets the full scale: 2 × 800 = 1600 is within the limit, giving
    // 1200 × 1600 pixels. A page of 8192 × 1000 points would exceed it, so the scale drops to 4096
    // / 8192 = 0.5 and gives 4096 × 500.
    const double scale = kPixelsPerPoint * longest > kLongestSide ? kLongestSide / longest : kPixelsPerPoint;
    // Truncation could take the short side of a very thin page to 0, which is no image at all, so
    // both sides are at least 1.
    return QSize(qMax(1, int(points.width() * scale)), qMax(1, int(points.height() * scale)));
}

std::optional<ConvertError> writeImage(const QImage &image, const QString &path, const QString &type, double quality,
                                       const ConvertOptions &options)
{
    if (type == QLatin1String("public.heic"))
        return writeHeif(image, path, quality, HeifRun{options.cancel.get(), options.reportStage, std::nullopt});
    QImageWriter writer(path, qtFormatForImageType(type));
    // Quality runs from 0 to 1 here and from 0 to 100 in Qt, so 0.7 becomes 70. Other types
    // written through Qt keep the writer's default.
    if (type == QLatin1String("public.jpeg"))
        writer.setQuality(qRound(quality * 100));
    if (writer.write(image))
        return std::nullopt;
    return writer.error() == QImageWriter::DeviceError ? error("Không tạo được file ảnh đích")
                                                       : error("Ghi file ảnh thất bại");
}

} // namespace

ConvertResult<QList<Produced>> renderPDFPagesToImages(const QString &source, const QString &jobFolder,
                                                      const QString &type, const QString &ext,
                                                      const ConvertOptions &options)
{
    PdfOpenStatus status = PdfOpenStatus::opened;
    const PdfDocument document = PdfDocument::open(source, &status);
    if (status == PdfOpenStatus::locked)
        return error("PDF có mật khẩu");
    if (status == PdfOpenStatus::noEngine)
        return ConvertError{LocalizedText{QStringLiteral("Thiếu bộ xử lý PDF (libquillbrook-pdf.so): hãy cài lại Quillbrook")}};
    if (document.isNull())
        return error("Không đọc được PDF");
    const int count = document.pageCount();
    if (count <= 0)
        return error("PDF không có trang nào");

    const QString base = fileBaseName(source);
    const double quality = qMax(0.05, qMin(options.jpegQuality, 1.0));
    QList<Produced> produced;
    // One helper draws every page; a page over its time limit or a cancel ends the run, a page
    // that cannot be drawn (or is over the drawing limit) is left out as before.
    PdfPageDrawer drawer(source);
    // Holds the reason for the last page that could not be drawn; the starting value serves when
    // every page was passed over for having no size.
    PageDrawStatus skipped = PageDrawStatus::failed;
    for (int index = 0; index < count; ++index) {
        // The size the page is shown at: a page turned by 90° comes out landscape, not cropped.
        const QSizeF points = document.displayedSize(index);
        if (points.width() <= 0 || points.height() <= 0)
            continue;
        const PageDrawing drawing = drawer.draw(index, pixelSize(points), {std::nullopt, options.cancel.get(), {}});
        if (drawing.status == PageDrawStatus::timedOut || drawing.status == PageDrawStatus::cancelled
            || drawing.status == PageDrawStatus::helperFailed)
            return pageDrawError(drawing.status);
        if (!drawing.isDrawn()) {
            skipped = drawing.status;
            continue;
        }
        const QImage &image = drawing.image;
        // The number is the page's own, so gaps stay: if page 2 of 3 is skipped, the names end in
        // -1 and -3.
        const QString name
            = base + (count > 1 ? QLatin1Char('-') + QString::number(index + 1) : QString()) + QLatin1Char('.') + ext;
        const QString path = QDir(jobFolder).filePath(name);
        if (auto failure = writeImage(image.convertToFormat(QImage::Format_RGB32), path, type, quality, options))
            return *failure;
        produced.append({path, name});
    }
    if (produced.isEmpty())
        return pageDrawError(skipped);
    return produced;
}

} // namespace qb
