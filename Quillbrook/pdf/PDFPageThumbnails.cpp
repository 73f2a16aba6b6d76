#include "PDFPageThumbnails.h"

#include "PDFMergeDocument.h"

namespace qb {

PDFPageThumbnails::PDFPageThumbnails(const PDFMergeDocument &document)
    : m_document(document)
{ }

QImage PDFPageThumbnails::thumbnail(const MergePage &page)
{
    const MergeSource *s = m_document.source(page.sourceID);
    if (!s || page.pageIndex < 0 || page.pageIndex >= s->document.pageCount())
        return {};
    const QString key = thumbnailKey(page);
    if (QImage cached = m_cache.object(key); !cached.isNull())
        return cached;
    const QSizeF shown = s->document.displayedSize(page.pageIndex);
    if (shown.isEmpty())
        return {};
    const QSize pixels = shown.scaled(QSizeF(240, 320), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QImage image = s->document.renderPage(page.pageIndex, pixels);
    if (!image.isNull())
        m_cache.insert(key, image);
    return image;
}

} // namespace qb
