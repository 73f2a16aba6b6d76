/*
 * Takes a batch of files through a conversion and puts the results beside their sources.
 * convertBatch works on one path at a time: it makes a job folder, lets routes.convert fill it,
 * hands the produced items to placeResults and then deletes the folder. A preset of kind zipOne
 * goes to zipAllIntoOne instead, where the whole list becomes one archive placed beside the first
 * item. Failures are gathered in the ConvertOutcome, so one bad file does not stop the rest;
 * cancellation, checked before each file, does end the loop.
 */
#include "FileConverter.h"

#include "ArchiveVolumes.h"
#include "EngineSet.h"
#include "FileMover.h"
#include "FileTree.h"
#include "FreeName.h"
#include "Loc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace qb {
namespace {

using Kind = ConvertAction::Kind;

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Moves an item under a free name in `folder`, taking the next free name if another item
// appears at the chosen one meanwhile. Never replaces anything.
ConvertResult<QString> moveToFreeName(const QString &item, const QString &folder, const QString &name)
{
    QString error;
    // Another round helps when the chosen name was taken between freeName and the move; eight
    // tries keep a busy folder from holding up the run.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString destination = QDir(folder).filePath(freeName(folder, name));
        const MoveResult moved = moveNoReplace(item, destination);
        if (moved)
            return destination;
        error = moved.error();
        // If the item is gone, or nothing stands at the destination, the move failed for some
        // other reason and a new name would not help.
        if (!itemExists(item) || !itemExists(destination))
            break;
    }
    return ConvertError{LocalizedText{QStringLiteral("Không lưu được kết quả vào thư mục %@: %@"),
                                      {QFileInfo(folder).fileName(), error}}};
}

// Makes two spellings of one path comparable: /a/b/../c.png becomes /a/c.png. The work is on the
// text, so symbolic links are not followed.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A result named like its original in replace mode: it is placed under a free name first, the
// original goes to the Trash, then the result takes the original's name.
ConvertResult<QString> replaceInPlace(const Produced &item, const QString &source, bool &trashed)
{
    const QString folder = QFileInfo(source).absolutePath();
    const auto placed = moveToFreeName(item.temp, folder, item.name);
    if (!placed)
        return placed;
    // trashed is shared by the items of one source. Once the original is gone, source may hold an
    // earlier result, which must not go to the Trash in its turn.
    if (!trashed) {
        if (!moveToTrash(source)) {
            removeTree(placed.value());
            return ConvertError{LocalizedText{QStringLiteral("Không chuyển được file gốc vào Thùng rác")}};
        }
        trashed = true;
    }
    if (moveNoReplace(placed.value(), source))
        return source;
    return placed; // something took the name meanwhile: the result keeps its free name
}

ConvertFailure failureFor(const QString &path, const ConvertError &error)
{
    return ConvertFailure{fileName(path), error.message};
}

bool isCancelled(const ConvertOptions &options)
{
    return options.cancel && options.cancel->isCancelled();
}

void collectNotes(const QList<Produced> &produced, ConvertOutcome &outcome)
{
    for (const Produced &item : produced)
        outcome.notes += item.notes;
}

ConvertOutcome zipAllIntoOne(const ConvertPreset &preset, const QStringList &paths, const ConvertOptions &options,
                             const ProgressReporter &progress, const ConversionRoutes &routes)
{
    ConvertOutcome outcome;
    if (paths.isEmpty())
        return outcome;
    const QString first = paths.first();
    progress.report(0, 1, fileName(first));

    std::optional<ConvertError> error;
    const auto job = makeJobFolder(first);
    if (!job) {
        error = job.error();
    } else {
        const auto archive = routes.zipAll(paths, job.value(), options);
        if (!archive) {
            error = archive.error();
        } else {
            ConvertOptions keep = options;
            // placeResults would otherwise send first to the Trash on its own; the originals are
            // trashed together below, after the archive is in place.
            keep.replaceOriginal = false;
            bool unused = false;
            const auto placed = placeResults({archive.value()}, first, preset, keep, unused);
            if (!placed) {
                error = placed.error();
            } else {
                outcome.outputs = placed.value();
                // Counts sources, not archives: five dropped files give okCount 5 and one output.
                outcome.okCount = int(paths.size());
                if (options.replaceOriginal) {
                    for (const QString &path : paths)
                        outcome.trashed += moveToTrash(path) ? 1 : 0;
                }
            }
        }
        removeTree(job.value());
    }
    if (error)
        outcome.failures.append(failureFor(first, *error));
    progress.report(1, 1, QString());
    return outcome;
}

} // namespace

ConvertResult<QString> makeJobFolder(const QString &source)
{
    // Cleared so that an old error code from an earlier call cannot end up in the message; if none
    // is set, EACCES supplies the text.
    errno = 0;
    if (const auto folder = makeJobFolderNear(source, QStringLiteral("Quillbrook-convert-")))
        return *folder;
    return ConvertError{LocalizedText{QStringLiteral("Không tạo được thư mục tạm để chuyển đổi: %@"),
                                      {QString::fromLocal8Bit(std::strerror(errno ? errno : EACCES))}}};
}

ConvertResult<QStringList> placeResults(const QList<Produced> &produced, const QString &source,
                                        const ConvertPreset &preset, const ConvertOptions &options, bool &trashed)
{
    const QString folder = QFileInfo(source).absolutePath();
    const QString sourceName = fileName(source);
    QStringList placed;
    for (const Produced &item : produced) {
        std::optional<ConvertResult<QString>> destination;
        // In replace mode Photo.JPG turned into Photo.jpg counts as a different name: it is placed
        // by moveToFreeName and the original is trashed after the loop.
        if (options.replaceOriginal) {
            // Names compare as the file system compares them: byte for byte.
            if (cleanAbsolute(QDir(folder).filePath(item.name)) == cleanAbsolute(source))
                destination = replaceInPlace(item, source, trashed);
            else
                destination = moveToFreeName(item.temp, folder, item.name);
        } else {
            QString name = item.name;
            // Ignoring case, photo.jpg made from Photo.JPG still gets the preset's suffix. A name
            // that is taken even then is settled by moveToFreeName.
            if (preset.suffix && name.compare(sourceName, Qt::CaseInsensitive) == 0)
                name = insertBeforeExtension(name, *preset.suffix);
            destination = moveToFreeName(item.temp, folder, name);
        }
        if (!*destination)
            return destination->error();
        placed.append(destination->value());
    }
    // Covers results that carry names other than the source's. If the Trash refuses, trashed stays
    // false and the results still count as placed.
    if (options.replaceOriginal && !trashed && itemExists(source))
        trashed = moveToTrash(source).has_value();
    return placed;
}

ConvertOutcome convertBatch(const ConvertPreset &preset, const QStringList &paths, const ConvertOptions &options,
                            const ProgressReporter &progress)
{
    return convertBatch(preset, paths, options, progress, standardRoutes());
}

ConvertOutcome convertBatch(const ConvertPreset &preset, const QStringList &dropped, const ConvertOptions &options,
                            const ProgressReporter &progress, const ConversionRoutes &routes)
{
    if (preset.action.kind == Kind::zipOne)
        return zipAllIntoOne(preset, dropped, options, progress, routes);

    // For extraction the list shrinks to first volumes, so total and the progress count follow
    // that shorter list.
    const QStringList paths = preset.action.kind == Kind::extract ? ArchiveCompressor::firstVolumes(dropped) : dropped;
    ConvertOutcome outcome;
    const int total = int(paths.size());
    for (int i = 0; i < total; ++i) {
        const QString &path = paths[i];
        if (isCancelled(options)) {
            // The files not yet started are left alone; the panel says the run was stopped.
            outcome.failures.append(failureFor(path, ConvertError{LocalizedText{QStringLiteral("Đã huỷ")}}));
            break;
        }
        progress.report(i, total, fileName(path));
        const auto job = makeJobFolder(path);
        if (!job) {
            outcome.failures.append(failureFor(path, job.error()));
            continue;
        }
        ConvertOptions fileOptions = options;
        // The stage text is built again whenever it is asked for, so the inner lambda keeps its
        // own copies of name and stage; progress is borrowed, as fileOptions lives for one round
        // of the loop.
        fileOptions.reportStage = [&progress, i, total, name = fileName(path)](const LiveText &stage) {
            progress.report(i, total, LiveText([name, stage] { return name + QStringLiteral(" · ") + stage.text(); }));
        };
        const auto produced = routes.convert(path, job.value(), preset, fileOptions);
        bool trashed = false;
        // A failed conversion takes the form of a failed placement, so one removal of the job
        // folder and one failure branch serve both.
        const auto placed = produced ? placeResults(produced.value(), path, preset, options, trashed)
                                     : ConvertResult<QStringList>(produced.error());
        removeTree(job.value());
        if (!placed) {
            outcome.failures.append(failureFor(path, placed.error()));
            continue;
        }
        outcome.outputs += placed.value();
        outcome.okCount += 1;
        collectNotes(produced.value(), outcome);
        outcome.trashed += trashed ? 1 : 0;
    }
    if (total > 0)
        progress.report(total, total, QString());
    return outcome;
}

} // namespace qb
