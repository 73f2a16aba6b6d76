/*
 * Turns one picture into another image format or into a one-page PDF inside the job folder.
 * convertImage settles the output type, decodes, applies grey and flattening, and writes;
 * convertImageToPDF puts a suitable JPEG into the page as it is and sends other files through the
 * same decode. HEIC goes to the helper process in both directions, other formats through Qt's
 * reader and writer. Shrinking happens in decode, so later steps work on the final size. Results
 * come back as a path and name for the caller to place.
 */
#include "ImageConversions.h"

#include "FileCategory.h"
#include "HeifHelper.h"
#include "ImagePageWriter.h"
#include "ImageTypes.h"
#include "JpegMarkers.h"
#include "Loc.h"
#include "RouteSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <optional>

namespace qb {
namespace {

constexpr int kIconSideLimit = 256;
// The most one decoded picture may take (MiB): a 50-megapixel photo needs about 200.
constexpr qint64 kDecodeCeilingMiB = 1024;

ConvertError error(const char *vietnamese)
{
    return ConvertError{LocalizedText{QString::fromUtf8(vietnamese)}};
}

// The longest side the result may have, or nothing to keep the decoded size.
int targetLongestSide(QSize size, double scale, bool icon)
{
    // The result equals the present side when nothing shrinks, and fitted then leaves the size
    // alone. 4000 x 3000 at scale 0.5 gives 2000, or 256 for an icon; a scale of 1 or more does
    // not enlarge.
    int side = qMax(size.width(), size.height());
    if (scale < 1.0)
        side = qMax(1, int(std::lround(side * scale)));
    if (icon)
        side = qMin(side, kIconSideLimit);
    return side;
}

// 4000 x 3000 fitted to 256 becomes 256 x 192. The minimum of 1 keeps narrow pictures from
// vanishing: the short side of 5000 x 3 would round to 0.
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
    // A static local is initialised once even when several threads arrive together, and a limit
    // already higher is kept.
    static const bool raised = [] {
        if (QImageReader::allocationLimit() < kDecodeCeilingMiB)
            QImageReader::setAllocationLimit(int(kDecodeCeilingMiB));
        return true;
    }();
    Q_UNUSED(raised);
}

HeifRun heifRunFor(const ConvertOptions &options)
{
    return HeifRun{options.cancel.get(), options.reportStage, std::nullopt};
}

// Decodes the first image, scaled while decoding when the format allows it.
ConvertResult<QImage> decode(const QString &source, double scale, bool icon, const ConvertOptions &options)
{
    if (isHeifFile(source)) {
        auto decoded = readHeif(source, heifRunFor(options));
        if (!decoded)
            return decoded.error();
        const QImage &image = decoded.value();
        const int longest = targetLongestSide(image.size(), scale, icon);
        const QSize size = fitted(image.size(), longest);
        // The helper delivers the full picture, so here scaling comes after decoding.
        return size == image.size() ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    raiseAllocationLimit();
    QImageReader reader(source);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return error("Không đọc được ảnh");
    const bool jpeg = reader.format() == "jpeg";
    // The size before any turning. A photo turned by 90 degrees has its sides swapped here, which
    // does no harm: the limit is on the longest side and the factor is the same for both.
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        const QSize target = fitted(size, targetLongestSide(size, scale, icon));
        if (target != size)
            reader.setScaledSize(target);
    }
    // Checked before reading, because a JPEG decoder may return a truncated file as a picture with
    // its missing part filled in.
    if (jpeg && !jpegFileIsComplete(source))
        return error("Ảnh bị hỏng hoặc thiếu phần cuối");
    QImage image = reader.read();
    if (image.isNull())
        return error("Không giải mã được ảnh");
    return image;
}

// Flattened first because Format_Grayscale8 has no alpha: transparent areas turn white instead of
// showing whatever colour lies beneath.
QImage toGray(const QImage &image)
{
    return flattenAlpha(image).convertToFormat(QImage::Format_Grayscale8);
}

ConvertResult<Produced> write(const QImage &image, const QString &jobFolder, const QString &name, const QString &type,
                              double quality, const ConvertOptions &options)
{
    const QString path = QDir(jobFolder).filePath(name);
    // 0 becomes 0.05 and 1.4 becomes 1; JPEG gets the value as a percentage, 0.85 as 85.
    const double bounded = qBound(0.05, quality, 1.0);
    if (type == QLatin1String("public.heic")) {
        if (auto failure = writeHeif(image, path, bounded, heifRunFor(options)))
            return *failure;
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
    // A named type is returned without looking at writableTypes; convertImage checks it
    // afterwards.
    if (!type.isEmpty())
        return {type, ext};
    // An empty type means keeping the source's format. GIF and HEIC depend on writableTypes, and
    // what is left over becomes PNG: a .heif file gives heic where that can be written, png
    // elsewhere.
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
    // A new QImage starts with the screen's resolution, so the picture's own is carried over.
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
    // Refused before decoding, so an unwritable format costs no time.
    if (!writableTypes.contains(type))
        return ConvertError{LocalizedText{QStringLiteral("Hệ thống không hỗ trợ ghi định dạng %@"), {ext.toUpper()}}};
    // Encoding HEIC takes long enough for the progress line to say what is happening.
    if (type == QLatin1String("public.heic") && !isHeifFile(source) && options.reportStage)
        options.reportStage(LocalizedText{QStringLiteral("Đang đọc ảnh…")});
    auto decoded = decode(source, action.scale, type == QLatin1String("com.microsoft.ico"), options);
    if (!decoded)
        return decoded.error();
    QImage image = decoded.value();
    if (action.gray)
        image = toGray(image);
    // These two are written without transparency. After toGray there is no alpha left and
    // flattenAlpha returns the picture as it is.
    if (type == QLatin1String("public.jpeg") || type == QLatin1String("com.microsoft.bmp"))
        image = flattenAlpha(image);
    const QString name = fileBaseName(source) + QLatin1Char('.') + ext;
    return write(image, jobFolder, name, type, action.quality.value_or(options.jpegQuality), options);
}

namespace {

// A JPEG that can go into the page as it is: read whole, 8-bit grey or colour, Huffman-coded,
// shown without turning. Nothing for any other file.
struct EmbeddableJpeg {
    QByteArray bytes;
    JpegFrame frame;
};
std::optional<EmbeddableJpeg> embeddableJpeg(const QString &source)
{
    QImageReader reader(source);
    // An embedded JPEG keeps its stored orientation, so one that needs turning is decoded instead.
    if (reader.format() != "jpeg" || reader.transformation() != QImageIOHandler::TransformationNone)
        return std::nullopt;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    const auto frame = jpegFrame(bytes);
    // A test that fails sends the file to the pixel route rather than failing the conversion. The
    // null test on frame must stay first, as the others read through it.
    if (!frame || !frame->huffman || frame->precision != 8 || frame->adobe || frame->size.isEmpty()
        || (frame->components != 1 && frame->components != 3) || !jpegIsComplete(bytes))
        return std::nullopt;
    return EmbeddableJpeg{std::move(bytes), *frame};
}

} // namespace

ConvertResult<Produced> convertImageToPDF(const QString &source, const QString &jobFolder,
                                          const ConvertOptions &options)
{
    // The page is as large as the image at its own resolution (72 dpi when it names none).
    // Images that name none still report the screen's default, which is taken as none: it is
    // also what this program's own writers put into files that had no resolution.
    const int unnamed = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    // Page size in points, 72 to the inch: 3000 x 2000 pixels at 5906 dots per metre come to 150
    // dpi and 1440 x 960 points.
    const auto points = [unnamed](QSize pixels, int dotsPerMeterX, int dotsPerMeterY) {
        // Files keep dots per metre, which no whole dpi is: 150 dpi is stored as 5906 (150.01).
        const auto dpi = [unnamed](int dotsPerMeter) {
            if (dotsPerMeter <= 0 || dotsPerMeter == unnamed)
                return 72.0;
            // 5906 * 0.0254 is 150.012, within 0.05 of a whole number and so taken as 150; 3000
            // gives 76.2 and is kept.
            const double exact = dotsPerMeter * 0.0254;
            return std::abs(exact - std::round(exact)) < 0.05 ? std::round(exact) : exact;
        };
        return QSizeF(pixels.width() * 72.0 / dpi(dotsPerMeterX), pixels.height() * 72.0 / dpi(dotsPerMeterY));
    };
    ImagePageWriter writer;
    if (const auto jpeg = embeddableJpeg(source)) {
        const JpegFrame &frame = jpeg->frame;
        if (!writer.addJpegPage(jpeg->bytes, frame.size, points(frame.size, frame.dotsPerMeterX, frame.dotsPerMeterY),
                                frame.components))
            return error("Không ghi được PDF");
    } else {
        auto decoded = decode(source, 1.0, false, options);
        // HEIC errors from the helper tell the cause, such as a cancel or a memory limit, and are
        // passed on; other formats get one general message.
        if (!decoded)
            return isHeifFile(source) ? decoded.error() : error("Không đọc được ảnh");
        const QImage &image = decoded.value();
        if (!writer.addPixelPage(image, points(image.size(), image.dotsPerMeterX(), image.dotsPerMeterY())))
            return error("Không ghi được PDF");
    }
    const QString name = fileBaseName(source) + QStringLiteral(".pdf");
    const QString path = QDir(jobFolder).filePath(name);
    // A reported success is not enough: the file must exist and hold something.
    if (!writer.write(path) || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return error("Không ghi được PDF");
    return Produced{path, name};
}

} // namespace qb
