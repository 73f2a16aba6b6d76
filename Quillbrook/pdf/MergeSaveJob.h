#pragma once

#include "PDFCompressor.h"

#include <QString>

namespace qb {

// The background half of saving a merge: compress the merged file and put the result at the
// destination. The destination is replaced only by a finished file (written beside it, then
// renamed over it), so a failure at any step leaves an existing file as it was and no
// temporary file behind.
struct MergeSaveOutcome {
    bool ok = false;
    qint64 outputSize = 0;
    qint64 inputSize = 0;
    PDFCompressor::Result result;
};

MergeSaveOutcome runMergeSave(const QString &mergedFile, PDFCompressLevel level, const QString &destination);

} // namespace qb
