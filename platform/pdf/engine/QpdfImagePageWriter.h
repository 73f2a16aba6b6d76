/*
 * Pages are added one by one in their final order, then write() stores them; the object must live
 * until write() returns, as its destructor deletes the parked image data.
 */
#pragma once

#include "PdfEngine.h"

#include <memory>

namespace qb {

// qpdf writing a PDF of image pages; see ImagePageWriter.
class QpdfImagePageWriter final : public ImagePageWriterBackend
{
    Q_DISABLE_COPY_MOVE(QpdfImagePageWriter)
public:
    QpdfImagePageWriter();
    ~QpdfImagePageWriter() override;
    bool addJpegPage(const QByteArray &jpeg, QSize pixels, QSizeF points, int components) override;
    bool addPixelPage(const QImage &image, QSizeF points) override;
    int pageCount() const override;
    qint64 imageBytes() const override;
    bool write(const QString &path) override;

private:
    struct Private;
    // Private is complete only in the .cpp, so the destructor must be defined there.
    std::unique_ptr<Private> d;
};

} // namespace qb
