/*
 * Builds a PDF from JPEG pages while keeping the image bytes on disk. addPage() parks the bytes in
 * a file and gives qpdf a stream that reads this file on demand, so the job folder has to outlive
 * write(); the destructor removes it. A failure while parking or building a page sets a flag that
 * makes later addPage() and write() calls return false, so no document with a page missing is
 * written.
 */
#include "JpegPageWriter.h"

#include "FileTree.h"
#include "PrivateTemp.h"
#include "QpdfFileWriter.h"

#include <QDir>
#include <QFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <optional>

namespace qb {

struct JpegPageWriter::Private {
    QPDF qpdf;
    // Unset until the first valid page arrives, so a writer without one has no folder to remove.
    std::optional<QString> folder;
    int pages = 0;
    // Set once and not cleared again.
    bool failed = false;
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
    // read() gives 0 at the end of the file and -1 on an error, so a parked file cut short by an
    // error is reported as a failure.
    return n == 0;
}

std::string number(double value)
{
    // Fixed notation, because PDF numbers have no exponent form: 595.276 becomes "595.2760".
    return QByteArray::number(value, 'f', 4).toStdString();
}

} // namespace

JpegPageWriter::JpegPageWriter()
    : d(std::make_unique<Private>())
{
    d->qpdf.setSuppressWarnings(true);
    d->qpdf.emptyPDF();
}

JpegPageWriter::~JpegPageWriter()
{
    if (d->folder)
        removeTree(*d->folder);
}

int JpegPageWriter::pageCount() const
{
    return d->pages;
}

bool JpegPageWriter::addPage(const QByteArray &jpeg, QSize pixels, QSizeF points)
{
    // Unusable arguments are refused without setting `failed`, so the caller can go on with
    // another page.
    if (d->failed || jpeg.isEmpty() || pixels.isEmpty() || points.isEmpty())
        return false;
    if (!d->folder && !(d->folder = makePrivateJobFolder(QStringLiteral("Quillbrook-raster-")))) {
        d->failed = true;
        return false;
    }
    // The count of finished pages names the file: the first is 0.jpg, the next 1.jpg.
    const QString parked = QDir(*d->folder).filePath(QString::number(d->pages) + QStringLiteral(".jpg"));
    QFile file(parked);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
        d->failed = true;
        return false;
    }
    // Closed before qpdf gets to read it, so no bytes remain in QFile's buffer.
    file.close();

    try {
        auto image = d->qpdf.newStream();
        auto dict = image.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixels.width()));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixels.height()));
        // Fixed to three components, which is why the JPEG has to be RGB.
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        // The path is captured by value because the callback runs after this function has
        // returned. Naming the DCTDecode filter declares the data as already compressed JPEG.
        image.replaceStreamData([parked](Pipeline *pipeline, bool, bool) { return pipeFile(parked, pipeline); },
                                QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());

        const std::string w = number(points.width()), h = number(points.height());
        // The first line paints the page white. The second scales the unit square, in which PDF
        // draws an image, to the page size, so the image is stretched if the proportions differ.
        const std::string content
            = "q 1 g 0 0 " + w + " " + h + " re f Q\nq " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", image);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        auto page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey(
            "/MediaBox",
            QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, points.width(), points.height())));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", d->qpdf.newStream(content));
        // False appends the page at the end, keeping the order of the calls.
        d->qpdf.addPage(d->qpdf.makeIndirectObject(page), false);
    } catch (const std::exception &) {
        d->failed = true;
        return false;
    }
    ++d->pages;
    return true;
}

bool JpegPageWriter::write(const QString &path)
{
    return !d->failed && writeQpdfToFile(d->qpdf, path);
}

} // namespace qb
