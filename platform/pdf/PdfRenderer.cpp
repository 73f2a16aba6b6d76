/*
 * Passes each call on to a backend that the PDF engine creates for the device. Without a backend
 * the object still answers: not ready, no pages, and empty sizes, images and text.
 */
#include "PdfRenderer.h"

#include "PdfEngine.h"

namespace qb {

PdfRenderer::PdfRenderer(QIODevice *device)
{
    if (PdfEngine *engine = pdfEngine())
        d = engine->createRenderer(device);
}

PdfRenderer::~PdfRenderer() = default;

bool PdfRenderer::isReady() const
{
    return d && d->isReady();
}

int PdfRenderer::pageCount() const
{
    return d ? d->pageCount() : 0;
}

QSizeF PdfRenderer::pagePointSize(int index) const
{
    return d ? d->pagePointSize(index) : QSizeF();
}

QImage PdfRenderer::render(int index, QSize pixels) const
{
    return d ? d->render(index, pixels) : QImage();
}

QString PdfRenderer::text(int index) const
{
    return d ? d->text(index) : QString();
}

} // namespace qb
