/*
 * Forwards page writing to a back end that the PDF engine makes in the constructor.
 */
#include "ImagePageWriter.h"

#include "PdfEngine.h"

namespace qb {

ImagePageWriter::ImagePageWriter()
{
    // Without an engine `d` stays null for this object's life, so adding and writing return false
    // and both totals stay 0.
    if (PdfEngine *engine = pdfEngine())
        d = engine->createImagePageWriter();
}

ImagePageWriter::~ImagePageWriter() = default;

bool ImagePageWriter::addJpegPage(const QByteArray &jpeg, QSize pixels, QSizeF points, int components)
{
    return d && d->addJpegPage(jpeg, pixels, points, components);
}

bool ImagePageWriter::addPixelPage(const QImage &image, QSizeF points)
{
    return d && d->addPixelPage(image, points);
}

int ImagePageWriter::pageCount() const
{
    return d ? d->pageCount() : 0;
}

qint64 ImagePageWriter::imageBytes() const
{
    return d ? d->imageBytes() : 0;
}

bool ImagePageWriter::write(const QString &path)
{
    return d && d->write(path);
}

} // namespace qb
