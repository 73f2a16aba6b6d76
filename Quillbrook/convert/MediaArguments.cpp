/*
 * Maps each audio or video target to a file extension and to the ffmpeg options that encode it.
 * `ffmpegCommand` then wraps the options in a full argument list, with the source before them and
 * the output after them. The extension matters beyond the name: the options set no container, so
 * ffmpeg infers it from the output path. A new target needs a case in both the extension and the
 * argument switch.
 */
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

// H.264 in 4:2:0 wants both sides even: an odd side loses its last pixel, never fails. Players
// on phones and in browsers show only 4:2:0, so RGB and 4:4:4 sources are converted to it.
QStringList h264(std::initializer_list<const char *> rateControl, const char *scale = "trunc(iw/2)*2:trunc(ih/2)*2")
{
    // The default scale halves, truncates and doubles each side, so 1279x719 becomes 1278x718 and
    // even sizes stay as they are.
    QStringList out{QStringLiteral("-vf"), QStringLiteral("scale=") + QLatin1String(scale), QStringLiteral("-c:v"),
                    QStringLiteral("libx264")};
    out.append(list(rateControl));
    out.append(list({"-pix_fmt", "yuv420p"}));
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
    // Shares the extension of the AAC target; only the codec option tells the two apart.
    case AudioTarget::alac: return QStringLiteral("m4a");
    case AudioTarget::mp3: return QStringLiteral("mp3");
    case AudioTarget::ogg: return QStringLiteral("ogg");
    case AudioTarget::opus: return QStringLiteral("opus");
    }
    // Reached only by a value outside the listed cases, which gets an empty extension.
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
    // AIFF stores its samples big-endian, unlike the WAV target's little-endian ones.
    case AudioTarget::aiff: return list({"-vn", "-c:a", "pcm_s16be"});
    case AudioTarget::caf: return list({"-vn", "-c:a", "pcm_s16le"});
    case AudioTarget::flac: return list({"-vn", "-c:a", "flac"});
    case AudioTarget::alac: return list({"-vn", "-c:a", "alac"});
    case AudioTarget::mp3: return list({"-vn", "-c:a", "libmp3lame", "-q:a", "2"});
    // The quality scales run in opposite directions: a higher number is better for Vorbis, a lower
    // one for LAME.
    case AudioTarget::ogg: return list({"-vn", "-c:a", "libvorbis", "-q:a", "5"});
    case AudioTarget::opus: return list({"-vn", "-c:a", "libopus", "-b:a", "128k"});
    }
    return {};
}

QStringList ffmpegVideoArguments(VideoTarget target)
{
    switch (target) {
    case VideoTarget::mp4:
        return h264({"-preset", "medium", "-crf", "23"})
            + list({"-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart"});
    case VideoTarget::mp4_720:
        // The height is fixed at 720 and -2 derives an even width from the aspect ratio: 1920x1080
        // becomes 1280x720, and a smaller 640x480 is enlarged to 960x720. `+faststart` moves the
        // index to the front so playback can begin before the whole file has loaded.
        return h264({"-preset", "medium", "-crf", "24"}, "-2:720")
            + list({"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"});
    case VideoTarget::mov: return h264({"-crf", "20"}) + list({"-c:a", "aac", "-b:a", "192k"});
    case VideoTarget::audioM4A: return list({"-vn", "-c:a", "aac", "-b:a", "192k"});
    // For VP9 the zero bitrate makes `-crf` a pure quality target instead of one capped by a
    // bitrate.
    case VideoTarget::webm: return list({"-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-c:a", "libopus"});
    case VideoTarget::mkv: return h264({"-crf", "23"}) + list({"-c:a", "aac", "-b:a", "160k"});
    // -1 keeps the aspect ratio without forcing an even height, which GIF does not need; loop 0
    // repeats forever.
    case VideoTarget::gif: return list({"-vf", "fps=12,scale=480:-1:flags=lanczos", "-loop", "0"});
    case VideoTarget::mp3: return list({"-vn", "-c:a", "libmp3lame", "-q:a", "2"});
    }
    return {};
}

QStringList ffmpegCommand(const QString &source, const QStringList &targetArguments, const QString &output)
{
    // `-y` overwrites an existing output without asking, and `-nostdin` stops ffmpeg from reading
    // the console. `-i` has to stay last, because the source is appended right after it.
    QStringList arguments = list({"-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-i"});
    arguments.append(source);
    arguments.append(targetArguments);
    arguments.append(output);
    return arguments;
}

} // namespace qb
