#pragma once

#include "PdfDocument.h"

#include <QString>
#include <QUuid>

namespace qb {

// One input PDF of a merge. The document is shared by every page slot that shows its pages.
struct MergeSource {
    QUuid id;
    QString url; // the file's path
    PdfDocument document;
    int colorIndex = 0;
    // The file's size when it was added: the document read is that file, even after a save
    // writes a new one over its path.
    qint64 fileSize = 0;
};

// One page slot of the merged document: a page of a source, or a blank page (no source).
struct MergePage {
    QUuid id;
    QUuid sourceID; // null for a blank page
    int pageIndex = 0;
    int rotation = 0; // degrees, clockwise, 0..359

    bool isBlank() const { return sourceID.isNull(); }
    bool operator==(const MergePage &other) const = default;
};

// The thumbnail cache's key for the source page a slot shows; empty for a blank page. Slots of
// the same source page share it.
inline QString thumbnailKey(const MergePage &page)
{
    if (page.isBlank())
        return {};
    return page.sourceID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + QString::number(page.pageIndex);
}

} // namespace qb
