#include "ImageConversions.h"

#include "FileCategory.h"
#include "HeifImage.h"
#include "ImageTypes.h"
#include "JpegMarkers.h"
#include "Loc.h"
#include "RouteSupport.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace qb {
namespace {

constexpr int kIconSideLimit = 256;
// The most one decoded picture may take (MiB): a 50-megapixel photo needs about 200.
constexpr qint64 kDecodeCeilingMiB = 1024;

ConvertError error(const char *vietnamese)
{
    return ConvertError{localized(QString::fromUtf8(vietnamese))};
}

// The longest side the result may have, or nothing to keep the decoded size.
int targetLongestSide(QSize size, double scale, bool icon)
{
    int side = qMax(size.width(), size.height());
    if (scale < 1.0)
        side = qMax(1, int(std::lround(side * scale)));
    if (icon)
        side = qMin(side, kIconSideLimit);
    return side;
}

QSize fitted(QSize size, int longest)
{
    const int current = qMax(size.width(), size.height());
    if (current <= longest)
        return size;
    const double factor = double(longest) / current;
    return QSize(qMax(1, int(std::lround(size.width() * factor))), qMax(1, int(std::lround(size.height() * factor))));
}

// The reader's allocation limit is process-wide and by default refuses photos from about 33
// megapixels up. It is raised once, before the first decode, to the ceiling; each reader then
// allocates only what its header asks for (less when scaled while decoding).
void raiseAllocationLimit()
{
    static const bool raised = [] {
        if (QImageReader::allocationLimit() < kDecodeCeilingMiB)
            QImageReader::setAllocationLimit(int(kDecodeCeilingMiB));
        return true;
    }();
    Q_UNUSED(raised);
}

// Decodes the first image, scaled while decoding when the format allows it.
ConvertResult<QImage> decode(const QString &source, double scale, bool icon)
{
    if (isHeifFile(source)) {
        QImage image = readHeif(source);
        if (image.isNull())
            return error("Không đọc được ảnh");
        const int longest = targetLongestSide(image.size(), scale, icon);
        const QSize size = fitted(image.size(), longest);
        return size == image.size() ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    raiseAllocationLimit();
    QImageReader reader(source);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return error("Không đọc được ảnh");
    const bool jpeg = reader.format() == "jpeg";
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        const QSize target = fitted(size, targetLongestSide(size, scale, icon));
        if (target != size)
            reader.setScaledSize(target);
    }
    if (jpeg && !jpegFileIsComplete(source))
        return error("Ảnh bị hỏng hoặc thiếu phần cuối");
    QImage image = reader.read();
    if (image.isNull())
        return error("Không giải mã được ảnh");
    return image;
}

QImage toGray(const QImage &image)
{
    return flattenAlpha(image).convertToFormat(QImage::Format_Grayscale8);
}

ConvertResult<Produced> write(const QImage &image, const QString &jobFolder, const QString &name, const QString &type,
                              double quality)
{
    const QString path = QDir(jobFolder).filePath(name);
    const double bounded = qBound(0.05, quality, 1.0);
    if (type == QLatin1String("public.heic")) {
        if (!writeHeif(image, path, bounded))
            return error("Ghi file ảnh thất bại");
        return Produced{path, name};
    }
    QImageWriter writer(path, qtFormatForImageType(type));
    if (type == QLatin1String("public.jpeg"))
        writer.setQuality(qRound(bounded * 100));
    if (!writer.write(image)) {
        return writer.error() == QImageWriter::DeviceError ? error("Không tạo được file ảnh đích")
                                                           : error("Ghi file ảnh thất bại");
    }
    return Produced{path, name};
}

} // namespace

std::pair<QString, QString> outputImageType(const QString &source, const QString &type, const QString &ext,
                                            const QSet<QString> &writableTypes)
{
    if (!type.isEmpty())
        return {type, ext};
    const QString sourceExt = pathExtension(source);
    if (sourceExt == QLatin1String("jpg") || sourceExt == QLatin1String("jpeg"))
        return {QStringLiteral("public.jpeg"), QStringLiteral("jpg")};
    if (sourceExt == QLatin1String("png"))
        return {QStringLiteral("public.png"), QStringLiteral("png")};
    if (sourceExt == QLatin1String("tif") || sourceExt == QLatin1String("tiff"))
        return {QStringLiteral("public.tiff"), QStringLiteral("tiff")};
    if (sourceExt == QLatin1String("bmp"))
        return {QStringLiteral("com.microsoft.bmp"), QStringLiteral("bmp")};
    if (sourceExt == QLatin1String("gif") && writableTypes.contains(QStringLiteral("com.compuserve.gif")))
        return {QStringLiteral("com.compuserve.gif"), QStringLiteral("gif")};
    if ((sourceExt == QLatin1String("heic") || sourceExt == QLatin1String("heif"))
        && writableTypes.contains(QStringLiteral("public.heic")))
        return {QStringLiteral("public.heic"), QStringLiteral("heic")};
    return {QStringLiteral("public.png"), QStringLiteral("png")};
}

QImage flattenAlpha(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

ConvertResult<Produced> convertImage(const QString &source, const QString &jobFolder, const ConvertAction &action,
                                     const ConvertOptions &options)
{
    return convertImage(source, jobFolder, action, options, writableImageTypes());
}

ConvertResult<Produced> convertImage(const QString &source, const QString &jobFolder, const ConvertAction &action,
                                     const ConvertOptions &options, const QSet<QString> &writableTypes)
{
    const auto [type, ext] = outputImageType(source, action.type, action.ext, writableTypes);
    if (!writableTypes.contains(type))
        return ConvertError{localizedFormat(QStringLiteral("Hệ thống không hỗ trợ ghi định dạng %@"), {ext.toUpper()})};
    auto decoded = decode(source, action.scale, type == QLatin1String("com.microsoft.ico"));
    if (!decoded)
        return decoded.error();
    QImage image = decoded.value();
    if (action.gray)
        image = toGray(image);
    if (type == QLatin1String("public.jpeg") || type == QLatin1String("com.microsoft.bmp"))
        image = flattenAlpha(image);
    const QString name = fileBaseName(source) + QLatin1Char('.') + ext;
    return write(image, jobFolder, name, type, action.quality.value_or(options.jpegQuality));
}

ConvertResult<Produced> convertImageToPDF(const QString &source, const QString &jobFolder)
{
    auto decoded = decode(source, 1.0, false);
    if (!decoded)
        return error("Không đọc được ảnh");
    const QImage image = decoded.value();
    // The page is as large as the image at its own resolution (72 dpi when it names none).
    // Images that name none still report the screen's default, which is taken as none: it is
    // also what this program's own writers put into files that had no resolution.
    const int unnamed = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    const auto dpi = [unnamed](int dotsPerMeter) {
        return dotsPerMeter > 0 && dotsPerMeter != unnamed ? dotsPerMeter * 0.0254 : 72.0;
    };
    const double dpiX = dpi(image.dotsPerMeterX());
    const double dpiY = dpi(image.dotsPerMeterY());
    const QSizeF points(image.width() * 72.0 / dpiX, image.height() * 72.0 / dpiY);

    const QString name = fileBaseName(source) + QStringLiteral(".pdf");
    const QString path = QDir(jobFolder).filePath(name);
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            return error("Không ghi được PDF");
        painter.drawImage(QRectF(QPointF(0, 0), points), image);
        painter.end();
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return error("Không ghi được PDF");
    return Produced{path, name};
}

} // namespace qb
