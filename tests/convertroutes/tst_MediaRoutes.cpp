/*
 * Tests the ffmpeg route at two levels: the argument lists it builds, and the files that come out
 * when ffmpeg runs. One generated sound file and one generated clip are made before the first test
 * and reused as inputs. Conversions write into a given folder and return either a name with a
 * temporary path or an error with a message. Successful results are mostly judged by probing the
 * streams in the file, since a name alone would not show a wrong codec or size. The failure tests
 * compare exact Vietnamese messages.
 */
#include "EngineSet.h"
#include "Loc.h"
#include "MediaArguments.h"
#include "MediaFixtures.h"
#include "MediaRoutes.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace qb;

// QTest::addColumn and QFETCH store these enums in a QVariant, which needs a registered type. The
// macro has to stand outside all namespaces and before the first use, hence the full names.
Q_DECLARE_METATYPE(qb::AudioTarget)
Q_DECLARE_METATYPE(qb::VideoTarget)

namespace {

// Default options have no ffmpeg path and lead to the messages in missingFfmpegSaysWhichKind(), so
// tests that convert must pass these instead.
ConvertOptions withFfmpeg()
{
    ConvertOptions options;
    options.engines.ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    return options;
}

} // namespace

class MediaRoutesTest : public QObject
{
    Q_OBJECT
private:
    test::TestEnvironment *m_env = nullptr;
    // Both inputs are shared by later tests and must stay unchanged. The clip has sound and
    // measures 320 by 240, as the expected values in videoTargets_data() assume.
    QString m_wav;
    QString m_clip;

private slots:
    // When a check fails here, Qt Test runs none of the test functions, so they can take both
    // inputs for granted.
    void initTestCase()
    {
        m_env = new test::TestEnvironment;
        m_wav = m_env->path(QStringLiteral("song.wav"));
        m_clip = m_env->path(QStringLiteral("clip.mp4"));
        QVERIFY(test::makeToneWav(m_wav));
        QVERIFY(test::makeTestClip(m_clip));
    }

    void cleanupTestCase() { delete m_env; }

    void commandFrame()
    {
        // Fixes the order ffmpeg depends on: general options, the input after -i, the target's
        // options, and the output last, because options apply to the file that follows them. -y
        // permits overwriting and -nostdin stops ffmpeg from waiting for keyboard input. In
        // scale=-2:720 the width follows the height and is rounded to an even number.
        QCOMPARE(ffmpegCommand(QStringLiteral("/a/in.mkv"), ffmpegVideoArguments(VideoTarget::mp4_720),
                               QStringLiteral("/job/in.mp4")),
                 QStringList({"-y",        "-hide_banner", "-loglevel",    "error",     "-nostdin",   "-i",
                              "/a/in.mkv", "-vf",          "scale=-2:720", "-c:v",      "libx264",    "-preset",
                              "medium",    "-crf",         "24",           "-pix_fmt",  "yuv420p",    "-c:a",
                              "aac",       "-b:a",         "128k",         "-movflags", "+faststart", "/job/in.mp4"}));
        // Here -1 keeps the proportions without forcing an even height, which GIF does not need.
        // Looping 0 repeats without end.
        QCOMPARE(ffmpegVideoArguments(VideoTarget::gif),
                 QStringList({"-vf", "fps=12,scale=480:-1:flags=lanczos", "-loop", "0"}));
        // -vn drops any picture stream, such as cover art in a music file.
        QCOMPARE(ffmpegAudioArguments(AudioTarget::opus), QStringList({"-vn", "-c:a", "libopus", "-b:a", "128k"}));
        // The extension names the container and not the codec: ALAC shares m4a with AAC, and a
        // video target that keeps only sound takes an audio extension.
        QCOMPARE(audioExtension(AudioTarget::alac), QStringLiteral("m4a"));
        QCOMPARE(videoExtension(VideoTarget::audioM4A), QStringLiteral("m4a"));
    }

    // The codec column holds the name the probe reports, which can differ from the encoder's:
    // libopus writes a stream called opus. The m4a and alac rows expect the same file name, so
    // only this column tells them apart.
    void audioTargets_data()
    {
        QTest::addColumn<AudioTarget>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codec");
        QTest::newRow("mp3") << AudioTarget::mp3 << "song.mp3"
                             << "mp3";
        QTest::newRow("ogg") << AudioTarget::ogg << "song.ogg"
                             << "vorbis";
        QTest::newRow("opus") << AudioTarget::opus << "song.opus"
                              << "opus";
        QTest::newRow("flac") << AudioTarget::flac << "song.flac"
                              << "flac";
        QTest::newRow("m4a") << AudioTarget::m4a << "song.m4a"
                             << "aac";
        QTest::newRow("alac") << AudioTarget::alac << "song.m4a"
                              << "alac";
        QTest::newRow("aiff") << AudioTarget::aiff << "song.aiff"
                              << "pcm_s16be";
    }

    void audioTargets()
    {
        QFETCH(AudioTarget, target);
        QFETCH(QString, name);
        QFETCH(QString, codec);
        // A folder for each row is needed because two rows both produce song.m4a.
        const QString job = m_env->path(QStringLiteral("job-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(job));
        const auto produced = convertAudio(m_wav, job, target, withFfmpeg());
        QVERIFY2(produced.ok(), produced.ok() ? "" : qPrintable(produced.error().message.text()));
        QCOMPARE(produced.value().name, name);
        // The file must lie directly in the job folder; both sides are made absolute so that the
        // spelling of the path does not matter.
        QCOMPARE(QFileInfo(produced.value().temp).absolutePath(), QFileInfo(job).absoluteFilePath());
        QCOMPARE(test::probeStream(produced.value().temp, QStringLiteral("a")), codec);
    }

    // The video column reads "codec width height", and an empty string means that no such stream
    // may exist. Sizes follow from the 320 by 240 clip: the GIF's width of 480 gives 240 * 480 /
    // 320 = 360 lines, and the 720p height gives 320 * 720 / 240 = 960 columns.
    void videoTargets_data()
    {
        QTest::addColumn<VideoTarget>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::newRow("gif") << VideoTarget::gif << "clip.gif"
                             << "gif 480 360"
                             << "";
        QTest::newRow("webm") << VideoTarget::webm << "clip.webm"
                              << "vp9 320 240"
                              << "opus";
        QTest::newRow("mkv") << VideoTarget::mkv << "clip.mkv"
                             << "h264 320 240"
                             << "aac";
        QTest::newRow("720p") << VideoTarget::mp4_720 << "clip.mp4"
                              << "h264 960 720"
                              << "aac";
        QTest::newRow("mov") << VideoTarget::mov << "clip.mov"
                             << "h264 320 240"
                             << "aac";
        QTest::newRow("m4a audio") << VideoTarget::audioM4A << "clip.m4a"
                                   << ""
                                   << "aac";
        QTest::newRow("mp3 audio") << VideoTarget::mp3 << "clip.mp3"
                                   << ""
                                   << "mp3";
    }

    void videoTargets()
    {
        QFETCH(VideoTarget, target);
        QFETCH(QString, name);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        const QString job = m_env->path(QStringLiteral("vjob-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(job));
        const auto produced = convertVideo(m_clip, job, target, withFfmpeg());
        QVERIFY2(produced.ok(), produced.ok() ? "" : qPrintable(produced.error().message.text()));
        QCOMPARE(produced.value().name, name);
        QCOMPARE(test::probeStream(produced.value().temp, QStringLiteral("v")), video);
        // Checked for silent targets too: a GIF has to report no audio stream, just as the audio
        // targets above have to report no video.
        QCOMPARE(test::probeStream(produced.value().temp, QStringLiteral("a")), audio);
    }

    // These three targets encode H.264 as yuv420p, which stores colour at half the width and half
    // the height and so needs even dimensions. A source with an odd size has to be adjusted or the
    // encoder refuses it.
    void oddSizedRgbVideoBecomesEven420_data()
    {
        QTest::addColumn<VideoTarget>("target");
        QTest::newRow("mp4") << VideoTarget::mp4;
        QTest::newRow("mkv") << VideoTarget::mkv;
        QTest::newRow("mov") << VideoTarget::mov;
    }
    void oddSizedRgbVideoBecomesEven420()
    {
        QFETCH(VideoTarget, target);
        const QString source = m_env->path(QStringLiteral("odd/Khung lẻ.mkv"));
        QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("odd"))));
        // The rows share one source, so the first to run creates it and the later ones reuse it.
        if (!QFile::exists(source))
            QVERIFY(test::makeOddSilentClip(source));
        const QString job = m_env->path(QStringLiteral("odd/job-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(job));
        const auto produced = convertVideo(source, job, target, withFfmpeg());
        QVERIFY2(produced.ok(), produced.ok() ? "" : qPrintable(produced.error().message.text()));
        QCOMPARE(test::probeStream(produced.value().temp, QStringLiteral("v")), QStringLiteral("h264 320 240"));
        // Without a fixed pixel format, RGB input could end up as an H.264 variant that many
        // players cannot show.
        QCOMPARE(test::probePixelFormat(produced.value().temp), QStringLiteral("yuv420p"));
    }

    void silentVideoToAudioSaysSo_data()
    {
        QTest::addColumn<VideoTarget>("target");
        QTest::newRow("m4a") << VideoTarget::audioM4A;
        QTest::newRow("mp3") << VideoTarget::mp3;
    }
    // Asks for sound from a clip that has none. The user should get a sentence about the missing
    // audio and not ffmpeg's general complaint about an output without streams.
    void silentVideoToAudioSaysSo()
    {
        QFETCH(VideoTarget, target);
        const QString source = m_env->path(QStringLiteral("silent/Không tiếng.mkv"));
        QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("silent"))));
        if (!QFile::exists(source))
            QVERIFY(test::makeOddSilentClip(source));
        const auto produced = convertVideo(source, m_env->path(QStringLiteral("silent")), target, withFfmpeg());
        QVERIFY(!produced.ok());
        QCOMPARE(produced.error().message.text(), QStringLiteral("File không có kênh âm thanh"));
    }

    // Players can start before the whole file has arrived only when the index (moov) precedes the
    // media data (mdat). ffmpeg writes the index last unless -movflags +faststart is given.
    void mp4StartsWithItsIndex()
    {
        const QString job = m_env->path(QStringLiteral("faststart"));
        QVERIFY(QDir().mkpath(job));
        const auto produced = convertVideo(m_clip, job, VideoTarget::mp4, withFfmpeg());
        QVERIFY(produced.ok());
        QFile file(produced.value().temp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // indexOf() returns -1 for a missing box, which would pass the comparison below on its
        // own. A box name is never at offset 0 because its four-byte size comes first, so > 0 is
        // the right bound.
        QVERIFY(bytes.indexOf("moov") > 0);
        QVERIFY(bytes.indexOf("moov") < bytes.indexOf("mdat"));
    }

    void missingFfmpegSaysWhichKind()
    {
        // The inputs are valid, so the missing path is the only reason to fail. The two messages
        // differ in naming audio or video.
        const ConvertOptions none;
        const auto audio = convertAudio(m_wav, m_env->root(), AudioTarget::mp3, none);
        QVERIFY(!audio.ok());
        QCOMPARE(audio.error().message.text(), QStringLiteral("Cần cài ffmpeg để đọc/ghi định dạng âm thanh này"));
        const auto video = convertVideo(m_clip, m_env->root(), VideoTarget::webm, none);
        QVERIFY(!video.ok());
        QCOMPARE(video.error().message.text(), QStringLiteral("Cần cài ffmpeg để đọc/ghi định dạng video này"));
    }

    // Plain text under a .wav name makes ffmpeg itself fail. The user gets a translated sentence
    // while the tool's raw output is kept separately in the error.
    void brokenInputReportsFfmpegsError()
    {
        const QString bogus = m_env->path(QStringLiteral("bogus.wav"));
        QVERIFY(test::writeFile(bogus, "not audio at all"));
        const auto produced = convertAudio(bogus, m_env->root(), AudioTarget::mp3, withFfmpeg());
        QVERIFY(!produced.ok());
        QCOMPARE(produced.error().message.text(),
                 QStringLiteral("ffmpeg không đọc được file: file có thể bị hỏng hoặc chưa đầy đủ"));
        QVERIFY(!produced.error().toolOutput.isEmpty()); // ffmpeg's own words, for the log
    }
};

QTEST_GUILESS_MAIN(MediaRoutesTest)
#include "tst_MediaRoutes.moc"
