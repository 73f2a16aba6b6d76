#pragma once

#include "PdfEngine.h"

#include <memory>

namespace qb {

// Qt Pdf drawing the pages of one PDF read from a device; see PdfRenderer.
class QtPdfRenderer final : public PdfRendererBackend
{
    Q_DISABLE_COPY_MOVE(QtPdfRenderer)
public:
    explicit QtPdfRenderer(QIODevice *device);
    ~QtPdfRenderer() override;
    bool isReady() const override;
    int pageCount() const override;
    QSizeF pagePointSize(int index) const override;
    QImage render(int index, QSize pixels) const override;
    QString text(int index) const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qb
