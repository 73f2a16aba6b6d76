#pragma once

#include "ConvertAction.h"

#include <QString>
#include <QStringList>

namespace qb {

// ffmpeg's side of every audio and video target: the extension of the result and the target's
// own arguments. On this system ffmpeg also stands in for the platform's audio converter and
// video export: their "highest quality" is H.264 with AAC, their 1280 × 720 preset a scale
// filter, their M4A preset AAC audio only, and network use an MP4 with its index at the front.

QString audioExtension(AudioTarget target);
QString videoExtension(VideoTarget target);

QStringList ffmpegAudioArguments(AudioTarget target);
QStringList ffmpegVideoArguments(VideoTarget target);

// The whole command line: "-y -hide_banner -loglevel error -nostdin -i <source>", the target's
// arguments, then the output path.
QStringList ffmpegCommand(const QString &source, const QStringList &targetArguments, const QString &output);

} // namespace qb
