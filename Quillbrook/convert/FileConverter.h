#pragma once

#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"
#include "ConvertPreset.h"
#include "ProgressReporter.h"

#include <QStringList>
#include <functional>

namespace qb {

// The conversions a run hands its files to. The program uses `standardRoutes()`; tests hand in
// their own.
struct ConversionRoutes {
    // One source file converted inside its job folder.
    std::function<ConvertResult<QList<Produced>>(const QString &source, const QString &jobFolder,
                                                 const ConvertPreset &preset, const ConvertOptions &options)>
        convert;
    // All dropped items in one ZIP archive inside the job folder.
    std::function<ConvertResult<Produced>(const QStringList &sources, const QString &jobFolder,
                                          const ConvertOptions &options)>
        zipAll;
};

const ConversionRoutes &standardRoutes();

// Converts every file with the preset, each in a job folder of its own beside it, places the
// results next to their sources under names that clash with nothing, and (in replace mode)
// moves each original to the Trash once its results are in place. Never fails as a whole:
// each failed file becomes a ConvertFailure. Blocks on outside tools and on hops to the GUI
// thread, so it must run on a worker thread. `progress` (taken on the GUI thread with
// `ConvertProgress::reporter()`) hands each report to its receiver on the GUI thread.
ConvertOutcome convertBatch(const ConvertPreset &preset, const QStringList &paths, const ConvertOptions &options,
                            const ProgressReporter &progress);
ConvertOutcome convertBatch(const ConvertPreset &preset, const QStringList &paths, const ConvertOptions &options,
                            const ProgressReporter &progress, const ConversionRoutes &routes);

// A new empty folder on the source's file system (the private temporary folder when its
// folder is not writable).
ConvertResult<QString> makeJobFolder(const QString &source);

// Moves a route's results next to the source; sets `trashed` when the original went to the Trash.
ConvertResult<QStringList> placeResults(const QList<Produced> &produced, const QString &source,
                                        const ConvertPreset &preset, const ConvertOptions &options, bool &trashed);

// The route the preset's action names.
ConvertResult<QList<Produced>> routeConversion(const QString &source, const QString &jobFolder,
                                               const ConvertPreset &preset, const ConvertOptions &options);

} // namespace qb
