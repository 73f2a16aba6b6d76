#pragma once

#include "MergeSource.h"
#include "PDFCompressor.h"

#include <QList>
#include <QString>

namespace qb {

// The background half of saving a merge: write the merged document, compress it and put the
// result at the destination. The destination is replaced only by a finished file (written beside it, then
// renamed over it), so a failure at any step leaves an existing file as it was and no
// temporary file behind.
struct MergeSaveOutcome {
    bool ok = false;
    qint64 outputSize = 0;
    qint64 inputSize = 0;
    PDFCompressor::Result result;
    bool written = true; // false: the merge could not be written, nothing else was tried
    // Pages came from a document with an XFA form, which only that document whole can keep.
    bool xfaFormLost = false;
    int placeError = 0; // the system's error number when the file could not be put in place
};

// What a save writes: the slots of a merge with the sources they come from (shared handles, so
// the files stay open while the save runs), the merged document's title and creator, and the
// private file it is written to first.
struct MergeSaveRequest {
    QList<MergeSource> sources;
    QList<MergePage> slotList;
    QString title;
    QString creator;
    QString mergedFile;
    PDFCompressLevel level = PDFCompressLevel::none;
    QString destination;
};

// Safe on a worker thread while the GUI thread goes on with the same sources.
MergeSaveOutcome runMergeSave(const MergeSaveRequest &request);

MergeSaveOutcome runMergeSave(const QString &mergedFile, PDFCompressLevel level, const QString &destination);

} // namespace qb
