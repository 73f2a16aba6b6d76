/*
 * Turns one audio or video source into a single file in the job folder by running ffmpeg. Both
 * public functions first check that an ffmpeg path is set, then hand the target's extension and
 * arguments to a shared runner, which builds the command line, waits for the tool and returns the
 * output's path and name, or an error.
 */
#include "MediaRoutes.h"

#include "Loc.h"
#include "MediaArguments.h"
#include "RouteSupport.h"
#include "ToolRunner.h"
#include "ToolTimeouts.h"

#include <QDir>
#include <QFileInfo>

namespace qb {
namespace {

ConvertResult<Produced> runFfmpeg(const QString &source, const QString &jobFolder, const QString &extension,
                                  const QStringList &targetArguments, const ConvertOptions &options)
{
    const QFileInfo info(source);
    const QString name = fileBaseName(source) + QLatin1Char('.') + extension;
    const QString output = QDir(QFileInfo(jobFolder).absoluteFilePath()).filePath(name);
    // Absolute paths only: ffmpeg reads a leading "name:" as a protocol, never a leading "/".
    const QStringList arguments = ffmpegCommand(info.absoluteFilePath(), targetArguments, output);
    // An empty result means success. On failure `toolOutput` holds the summary made by runTool(),
    // the last three lines of ffmpeg's error output cut to 300 characters, so the text tested for
    // below has to fall within it. Other failures go back to the caller unchanged.
    if (auto error = runTool(options.engines.ffmpeg, arguments, {}, {}, mediaTimeout(source), options.cancel.get())) {
        // Audio only ("-vn") from a file without sound leaves ffmpeg nothing to write.
        if (targetArguments.contains(QStringLiteral("-vn"))
            && error->toolOutput.contains(QLatin1String("does not contain any stream")))
            return ConvertError{LocalizedText{QStringLiteral("File không có kênh âm thanh")}};
        return *error;
    }
    return Produced{output, name};
}

} // namespace

ConvertResult<Produced> convertAudio(const QString &source, const QString &jobFolder, AudioTarget target,
                                     const ConvertOptions &options)
{
    if (options.engines.ffmpeg.isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("Cần cài ffmpeg để đọc/ghi định dạng âm thanh này")}};
    return runFfmpeg(source, jobFolder, audioExtension(target), ffmpegAudioArguments(target), options);
}

ConvertResult<Produced> convertVideo(const QString &source, const QString &jobFolder, VideoTarget target,
                                     const ConvertOptions &options)
{
    if (options.engines.ffmpeg.isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("Cần cài ffmpeg để đọc/ghi định dạng video này")}};
    return runFfmpeg(source, jobFolder, videoExtension(target), ffmpegVideoArguments(target), options);
}

} // namespace qb
