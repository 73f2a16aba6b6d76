#include "QtPdfRenderer.h"

#include "ThreadlessObject.h"

#include <QIODevice>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

namespace qb {

struct QtPdfRenderer::Private {
    ThreadlessPtr<QPdfDocument> document;
};

// Made on whichever thread first draws a page, and let go with its document on whichever thread
// holds it last.
QtPdfRenderer::QtPdfRenderer(QIODevice *device)
    : d(std::make_unique<Private>())
{
    auto document = std::make_unique<QPdfDocument>();
    device->seek(0);
    document->load(device);
    d->document = makeThreadless(std::move(document));
}

QtPdfRenderer::~QtPdfRenderer() = default;

bool QtPdfRenderer::isReady() const
{
    return d->document->status() == QPdfDocument::Status::Ready;
}

int QtPdfRenderer::pageCount() const
{
    return isReady() ? d->document->pageCount() : 0;
}

QSizeF QtPdfRenderer::pagePointSize(int index) const
{
    if (!isReady() || index < 0 || index >= d->document->pageCount())
        return {};
    return d->document->pagePointSize(index);
}

QImage QtPdfRenderer::render(int index, QSize pixels) const
{
    if (!isReady() || index < 0 || index >= d->document->pageCount() || pixels.isEmpty())
        return {};
    // Annotations (stamps, highlights, filled-in form fields) are part of the page as it is
    // shown; Qt Pdf leaves them out unless asked.
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage page = d->document->render(index, pixels, options);
    if (page.isNull())
        return {};
    // Pages are transparent where nothing is drawn; callers expect paper. Painted behind the
    // page in place, so a large page is not held twice.
    QPainter painter(&page);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(page.rect(), Qt::white);
    painter.end();
    page.convertTo(QImage::Format_RGB32);
    return page;
}

QString QtPdfRenderer::text(int index) const
{
    if (!isReady() || index < 0 || index >= d->document->pageCount())
        return {};
    return d->document->getAllText(index).text();
}

} // namespace qb
