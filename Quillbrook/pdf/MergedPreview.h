#pragma once

#include <QByteArray>

namespace qb {

// The merged result as the preview shows it: the document written out, and its page count.
// Null while there are no pages, and when the merge could not be written.
struct MergedPreview {
    QByteArray bytes;
    int pageCount = 0;

    bool isNull() const { return bytes.isEmpty(); }
};

} // namespace qb
