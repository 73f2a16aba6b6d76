#pragma once

#include <QImage>
#include <QSize>
#include <memory>

class QIODevice;

namespace qb {

// Draws pages of one PDF read from a device (a file held open, or bytes in memory). The device
// must outlive the renderer.
class PdfRenderer final
{
    Q_DISABLE_COPY_MOVE(PdfRenderer)
public:
    explicit PdfRenderer(QIODevice *device);
    ~PdfRenderer();
    bool isReady() const;
    int pageCount() const;
    // The page as it is shown, stretched to `pixels`, over white; null on failure.
    QImage render(int index, QSize pixels) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qb
