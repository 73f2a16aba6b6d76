/*
 * Builds small audio and video test files by running ffmpeg, and reads facts back from media files
 * through ffprobe. Each function assembles an argument list and hands it to one shared helper,
 * which waits for the tool and turns a failed run into false. The probes turn that false into an
 * empty string.
 */
#include "MediaFixtures.h"

#include <QProcess>
#include <QStringList>

namespace qb::test {
namespace {

bool runQuietly(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started also makes waitForFinished return false, so a missing tool
    // ends here like a run over 60 seconds. The exit status is tested before the exit code because
    // the code means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace

bool makeToneWav(const QString &path)
{
    return runQuietly(QStringLiteral("ffmpeg"),
                      {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", path});
}

bool makeTestClip(const QString &path)
{
    // The chroma of yuv420p is halved in both directions, which the even size of 320x240 allows.
    return runQuietly(QStringLiteral("ffmpeg"),
                      {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=320x240:rate=10", "-f",
                       "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
                       "aac", "-shortest", path});
}

bool makeOddSilentClip(const QString &path)
{
    // 321x241 is odd both ways. The bgr0 format keeps full colour for each pixel, so such a size
    // can be stored without rounding.
    return runQuietly(QStringLiteral("ffmpeg"),
                      {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=321x241:rate=10",
                       "-c:v", "ffv1", "-pix_fmt", "bgr0", path});
}

QString probePixelFormat(const QString &path)
{
    QByteArray output;
    if (!runQuietly(QStringLiteral("ffprobe"),
                    {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=pix_fmt", "-of",
                     "default=noprint_wrappers=1:nokey=1", path},
                    &output))
        return {};
    return QString::fromUtf8(output).trimmed();
}

QString probeStream(const QString &path, const QString &kind)
{
    QByteArray output;
    if (!runQuietly(QStringLiteral("ffprobe"),
                    {"-v", "error", "-select_streams", kind + QStringLiteral(":0"), "-show_entries",
                     "stream=codec_name,width,height", "-of", "default=noprint_wrappers=1:nokey=1", path},
                    &output))
        return {};
    // ffprobe prints one value a line, so "h264\n320\n240\n" becomes "h264 320 240". An audio
    // stream has no width or height and gives just its codec name.
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

} // namespace qb::test
