#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace qb {

class ImagePageWriterBackend;

// Writes a PDF whose pages are images over white, one image filling each page. JPEG bytes are
// embedded as they are (no re-encoding); other pictures as their exact samples, compressed
// without loss, with their transparency. Image data is parked in a private job folder until the
// document is written, so memory does not grow with the page count.
class ImagePageWriter final
{
    Q_DISABLE_COPY_MOVE(ImagePageWriter)
public:
    ImagePageWriter();
    ~ImagePageWriter();
    // `jpeg` holds an 8-bit JPEG of `pixels` with one (grey) or three (colour) components; the
    // page is `points` large.
    bool addJpegPage(const QByteArray &jpeg, QSize pixels, QSizeF points, int components = 3);
    bool addPixelPage(const QImage &image, QSizeF points);
    int pageCount() const;
    // The image data added so far, in bytes: a lower bound of the document's size.
    qint64 imageBytes() const;
    // Writes the document to `path`; false (and no file left) on failure.
    bool write(const QString &path);

private:
    std::unique_ptr<ImagePageWriterBackend> d; // none without the PDF engine
};

} // namespace qb
