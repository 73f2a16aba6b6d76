#pragma once

#include "ArchiveCompressor.h"
#include "ConvertError.h"
#include "EngineSet.h"

#include <QList>
#include <QStringList>

namespace qb {

// What a confirmed compression dialog hands its background job, copied on the GUI thread.
struct CompressJobInput {
    QString destination; // the folder the archive goes into
    QStringList items; // what to pack
    QString finalName; // the safe base name chosen at confirm time
    ArchiveCompressor::Options options; // format, method, part size, password, cancel token
    EngineSet engines;
};

// What the job did, for the result panel.
struct CompressJobOutcome {
    QStringList moved; // the archive or its volumes in the destination, in volume order
    QList<ConvertFailure> failures; // at most one
    int okCount = 0; // the items packed, when it succeeded
    QList<LiveText> notes; // what was left out (special files)
};

// Creates the archive in a working folder on the destination's file system, then moves the
// produced files into the destination. Nothing there is ever replaced: when a name was taken
// after confirm, the whole set takes the next free base name ("Báo cáo 2.zip", its volumes
// alike). A set that cannot be moved completely is taken back out, so a split archive is never
// left half in place. The working folder is removed in every case. Worker threads only.
CompressJobOutcome runCompressJob(const CompressJobInput &input);

} // namespace qb
