#pragma once

#include "ConvertAction.h"
#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QString>

namespace qb {

// Audio and video through ffmpeg, which on this system also stands in for the platform's own
// audio converter and video export. A missing ffmpeg gives the message for audio or for video.
ConvertResult<Produced> convertAudio(const QString &source, const QString &jobFolder, AudioTarget target,
                                     const ConvertOptions &options);
ConvertResult<Produced> convertVideo(const QString &source, const QString &jobFolder, VideoTarget target,
                                     const ConvertOptions &options);

} // namespace qb
