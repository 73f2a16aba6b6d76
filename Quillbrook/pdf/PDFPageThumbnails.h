#pragma once

#include "MergeSource.h"
#include "ThumbnailCache.h"

#include <QImage>

namespace qb {

class PDFMergeDocument;

// Thumbnails of a merge's page slots, rendered from their sources at most 240 x 320 pixels
// and kept in a bounded cache under thumbnailKey(), so slots of one source page share one image.
class PDFPageThumbnails final
{
public:
    explicit PDFPageThumbnails(const PDFMergeDocument &document);

    // A null image for a blank slot or a page that cannot be drawn.
    QImage thumbnail(const MergePage &page);
    void removeAll() { m_cache.removeAll(); }

private:
    const PDFMergeDocument &m_document;
    ThumbnailCache m_cache;
};

} // namespace qb
