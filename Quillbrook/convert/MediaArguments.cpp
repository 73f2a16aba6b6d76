#include "MediaArguments.h"

namespace qb {
namespace {

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

} // namespace

QString audioExtension(AudioTarget target)
{
    switch (target) {
    case AudioTarget::m4a: return QStringLiteral("m4a");
    case AudioTarget::wav: return QStringLiteral("wav");
    case AudioTarget::aiff: return QStringLiteral("aiff");
    case AudioTarget::caf: return QStringLiteral("caf");
    case AudioTarget::flac: return QStringLiteral("flac");
    case AudioTarget::alac: return QStringLiteral("m4a");
    case AudioTarget::mp3: return QStringLiteral("mp3");
    case AudioTarget::ogg: return QStringLiteral("ogg");
    case AudioTarget::opus: return QStringLiteral("opus");
    }
    return {};
}

QString videoExtension(VideoTarget target)
{
    switch (target) {
    case VideoTarget::mp4:
    case VideoTarget::mp4_720: return QStringLiteral("mp4");
    case VideoTarget::mov: return QStringLiteral("mov");
    case VideoTarget::audioM4A: return QStringLiteral("m4a");
    case VideoTarget::webm: return QStringLiteral("webm");
    case VideoTarget::mkv: return QStringLiteral("mkv");
    case VideoTarget::gif: return QStringLiteral("gif");
    case VideoTarget::mp3: return QStringLiteral("mp3");
    }
    return {};
}

QStringList ffmpegAudioArguments(AudioTarget target)
{
    switch (target) {
    case AudioTarget::m4a: return list({"-vn", "-c:a", "aac", "-b:a", "192k"});
    case AudioTarget::wav: return list({"-vn", "-c:a", "pcm_s16le"});
    case AudioTarget::aiff: return list({"-vn", "-c:a", "pcm_s16be"});
    case AudioTarget::caf: return list({"-vn", "-c:a", "pcm_s16le"});
    case AudioTarget::flac: return list({"-vn", "-c:a", "flac"});
    case AudioTarget::alac: return list({"-vn", "-c:a", "alac"});
    case AudioTarget::mp3: return list({"-vn", "-c:a", "libmp3lame", "-q:a", "2"});
    case AudioTarget::ogg: return list({"-vn", "-c:a", "libvorbis", "-q:a", "5"});
    case AudioTarget::opus: return list({"-vn", "-c:a", "libopus", "-b:a", "128k"});
    }
    return {};
}

QStringList ffmpegVideoArguments(VideoTarget target)
{
    switch (target) {
    case VideoTarget::mp4:
        return list({"-c:v", "libx264", "-preset", "medium", "-crf", "23", "-c:a", "aac", "-b:a", "160k",
                     "-movflags", "+faststart"});
    case VideoTarget::mp4_720:
        return list({"-vf", "scale=-2:720", "-c:v", "libx264", "-preset", "medium", "-crf", "24", "-c:a", "aac",
                     "-b:a", "128k", "-movflags", "+faststart"});
    case VideoTarget::mov: return list({"-c:v", "libx264", "-crf", "20", "-c:a", "aac", "-b:a", "192k"});
    case VideoTarget::audioM4A: return list({"-vn", "-c:a", "aac", "-b:a", "192k"});
    case VideoTarget::webm: return list({"-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-c:a", "libopus"});
    case VideoTarget::mkv: return list({"-c:v", "libx264", "-crf", "23", "-c:a", "aac", "-b:a", "160k"});
    case VideoTarget::gif: return list({"-vf", "fps=12,scale=480:-1:flags=lanczos", "-loop", "0"});
    case VideoTarget::mp3: return list({"-vn", "-c:a", "libmp3lame", "-q:a", "2"});
    }
    return {};
}

QStringList ffmpegCommand(const QString &source, const QStringList &targetArguments, const QString &output)
{
    QStringList arguments = list({"-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-i"});
    arguments.append(source);
    arguments.append(targetArguments);
    arguments.append(output);
    return arguments;
}

} // namespace qb
