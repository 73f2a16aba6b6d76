/*
 * Builds a PDF of image pages without keeping the image data in memory. Adding a page writes its
 * JPEG bytes or raw samples to a numbered file in a private folder, and the qpdf stream made for
 * it remembers only that file's path. qpdf reads the files back during write(), so they must stay
 * until then; the destructor removes them. Once parking or building a page has failed, later
 * additions and write() fail too.
 */
#include "QpdfImagePageWriter.h"

#include "FileTree.h"
#include "PrivateTemp.h"
#include "QpdfFileWriter.h"

#include <QDir>
#include <QFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <optional>

namespace qb {

struct QpdfImagePageWriter::Private {
    QPDF qpdf;
    // Set by the first park(), so a writer that gets no pages makes no folder.
    std::optional<QString> folder;
    int pages = 0;
    // Names the next parked file; it can run ahead of `pages`, as a page with alpha takes two
    // files.
    int files = 0;
    qint64 bytes = 0;
    bool failed = false;

    // A new file in the job folder, holding `bytes` unless they are null.
    bool park(const QByteArray &bytes, QString *parked);
    bool addPage(QPDFObjectHandle image, QSizeF points);
};

namespace {

// Streams one parked JPEG file into qpdf's output.
bool pipeFile(const QString &path, Pipeline *pipeline)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char chunk[64 * 1024];
    qint64 n;
    while ((n = file.read(chunk, sizeof chunk)) > 0)
        pipeline->write(reinterpret_cast<const unsigned char *>(chunk), size_t(n));
    pipeline->finish();
    // After a read error n is -1, and the false tells qpdf that the stream's data is incomplete.
    return n == 0;
}

// PDF numbers have no exponent form, hence the fixed notation: 595.27559 becomes 595.2756.
std::string number(double value)
{
    return QByteArray::number(value, 'f', 4).toStdString();
}

} // namespace

QpdfImagePageWriter::QpdfImagePageWriter()
    : d(std::make_unique<Private>())
{
    d->qpdf.setSuppressWarnings(true);
    d->qpdf.emptyPDF();
}

QpdfImagePageWriter::~QpdfImagePageWriter()
{
    if (d->folder)
        removeTree(*d->folder);
}

int QpdfImagePageWriter::pageCount() const
{
    return d->pages;
}

qint64 QpdfImagePageWriter::imageBytes() const
{
    return d->bytes;
}

namespace {

// `parked` is captured by value, as qpdf calls the function after the caller's string is gone.
QPDFObjectHandle imageStream(QPDF &qpdf, QSize pixels, const char *colorSpace, const QString &parked,
                             const char *filter)
{
    auto image = qpdf.newStream();
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixels.width()));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixels.height()));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colorSpace));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // Without a filter the writer compresses the samples without loss.
    image.replaceStreamData([parked](Pipeline *pipeline, bool, bool) { return pipeFile(parked, pipeline); },
                            filter ? QPDFObjectHandle::newName(filter) : QPDFObjectHandle::newNull(),
                            QPDFObjectHandle::newNull());
    return image;
}

// The samples of `image` row after row without padding, in the given 8-bit format.
bool parkSamples(const QImage &image, const QString &path, qint64 &parked)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Qt pads scan lines to 4 bytes, while PDF rows are packed: an RGB888 row of 5 pixels takes 16
    // bytes in memory, of which 15 are written.
    const qsizetype rowBytes = qsizetype(image.width()) * (image.depth() / 8);
    for (int y = 0; y < image.height(); ++y) {
        if (file.write(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes) != rowBytes)
            return false;
        parked += rowBytes;
    }
    // Brings out a failed buffered write, such as on a full disk, which the file's destructor
    // would not report.
    return file.flush();
}

} // namespace

bool QpdfImagePageWriter::Private::park(const QByteArray &bytes, QString *parked)
{
    if (failed || (!folder && !(folder = makePrivateJobFolder(QStringLiteral("Quillbrook-raster-")))))
        return false;
    *parked = QDir(*folder).filePath(QString::number(files++));
    // The caller writes this file itself and adds its size to the count.
    if (bytes.isNull())
        return true;
    QFile file(*parked);
    this->bytes += bytes.size();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool QpdfImagePageWriter::Private::addPage(QPDFObjectHandle image, QSizeF points)
{
    const std::string w = number(points.width()), h = number(points.height());
    // White paper comes first, so masked parts of the picture show white. The matrix then
    // stretches the image's 1 by 1 square over the page: 612 by 792 points give "612.0000 0 0
    // 792.0000 0 0 cm".
    const std::string content = "q 1 g 0 0 " + w + " " + h + " re f Q\nq " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                     QPDFObjectHandle::Rectangle(0, 0, points.width(), points.height())));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", qpdf.newStream(content));
    // The false appends the page, so pages keep the order in which they were added.
    qpdf.addPage(qpdf.makeIndirectObject(page), false);
    ++pages;
    return true;
}

bool QpdfImagePageWriter::addJpegPage(const QByteArray &jpeg, QSize pixels, QSizeF points, int components)
{
    // Unusable arguments are refused without setting `failed`, so the caller can go on with other
    // pages. Size and component count are taken as given, not read from the JPEG.
    if (jpeg.isEmpty() || pixels.isEmpty() || points.isEmpty() || (components != 1 && components != 3))
        return false;
    QString parked;
    if (!d->park(jpeg, &parked)) {
        d->failed = true;
        return false;
    }
    try {
        return d->addPage(imageStream(d->qpdf, pixels, components == 1 ? "/DeviceGray" : "/DeviceRGB", parked,
                                      "/DCTDecode"),
                          points);
    } catch (const std::exception &) {
        d->failed = true;
        return false;
    }
}

bool QpdfImagePageWriter::addPixelPage(const QImage &image, QSizeF points)
{
    if (image.isNull() || points.isEmpty())
        return false;
    const bool alpha = image.hasAlphaChannel();
    // A picture with an alpha channel is stored as RGB even when its colours are gray. For 100 by
    // 50 pixels, gray parks 5000 bytes, RGB 15000, and RGB with its mask 20000.
    const bool gray = !alpha && image.isGrayscale();
    QString colour, mask;
    const bool parked = d->park({}, &colour)
        && parkSamples(image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888), colour, d->bytes)
        && (!alpha || (d->park({}, &mask) && parkSamples(image.convertToFormat(QImage::Format_Alpha8), mask, d->bytes)));
    if (!parked) {
        d->failed = true;
        return false;
    }
    try {
        auto picture = imageStream(d->qpdf, image.size(), gray ? "/DeviceGray" : "/DeviceRGB", colour, nullptr);
        if (alpha) {
            picture.getDict().replaceKey("/SMask",
                                         imageStream(d->qpdf, image.size(), "/DeviceGray", mask, nullptr));
        }
        return d->addPage(picture, points);
    } catch (const std::exception &) {
        d->failed = true;
        return false;
    }
}

bool QpdfImagePageWriter::write(const QString &path)
{
    return !d->failed && writeQpdfToFile(d->qpdf, path);
}

} // namespace qb
