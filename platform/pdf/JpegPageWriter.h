#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <memory>

namespace qb {

// Writes a PDF whose pages are JPEG images over white, one image filling each page. The JPEG
// bytes are embedded as they are (no re-encoding) and parked in a private job folder until the
// document is written, so memory does not grow with the page count.
class JpegPageWriter final
{
    Q_DISABLE_COPY_MOVE(JpegPageWriter)
public:
    JpegPageWriter();
    ~JpegPageWriter();
    // `jpeg` holds a baseline RGB JPEG of `pixels`; the page is `points` large.
    bool addPage(const QByteArray &jpeg, QSize pixels, QSizeF points);
    int pageCount() const;
    // Writes the document to `path`; false (and no file left) on failure.
    bool write(const QString &path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qb
