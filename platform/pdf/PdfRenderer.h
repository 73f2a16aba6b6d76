#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

class QIODevice;

namespace qb {

class PdfRendererBackend;

// Draws pages of one PDF read from a device (a file held open, or bytes in memory), and reads
// their text. The device must outlive the renderer. One thread at a time may use it, any thread
// may let it go.
class PdfRenderer final
{
    Q_DISABLE_COPY_MOVE(PdfRenderer)
public:
    explicit PdfRenderer(QIODevice *device);
    ~PdfRenderer();
    bool isReady() const;
    int pageCount() const;
    // The page's size in points as it is shown (rotation applied); empty when there is no such page.
    QSizeF pagePointSize(int index) const;
    // The page as it is shown, stretched to `pixels`, over white; null on failure.
    QImage render(int index, QSize pixels) const;
    // The page's text layer in reading order; empty when it has none or there is no such page.
    QString text(int index) const;

private:
    std::unique_ptr<PdfRendererBackend> d; // none without the PDF engine
};

} // namespace qb
