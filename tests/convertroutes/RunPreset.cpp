/*
 * Runs one conversion preset from start to end for a test and returns its outcome. The preset is
 * looked up by id, the batch runs on a pool thread, and the calling thread processes events until
 * the job is done.
 */
#include "RunPreset.h"

#include "ConvertPreset.h"
#include "Engines.h"
#include "FileConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QtConcurrent>

namespace qb::test {

ConvertOptions installedTools()
{
    ConvertOptions options;
    options.engines = Engines::find(EngineLocations::standard(QDir::homePath()));
    return options;
}

ConvertOutcome runPreset(const QString &presetId, const QStringList &paths, const ConvertOptions &options)
{
    ConvertPreset chosen;
    for (const ConvertPreset &preset : ConvertPreset::all())
        if (preset.id == presetId)
            chosen = preset;
    // The id is still empty when no preset matched. qFatal then ends the whole test program, so a
    // mistyped id cannot pass for a failed conversion.
    if (chosen.id.isEmpty())
        qFatal("no preset %s", qPrintable(presetId));
    // The lambda captures by value, so the worker has its own preset, paths and options.
    QFuture<ConvertOutcome> job
        = QtConcurrent::run([=] { return convertBatch(chosen, paths, options, ProgressReporter()); });
    // Going straight to job.result() would block this thread, and a worker waiting for an answer
    // from it would never finish.
    while (!job.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return job.result();
}

} // namespace qb::test
