/*
 * Exercises HEIC writing and reading through the helper program, including its memory and time
 * limits, cancelling and a missing helper. Files pass in both directions between the code under
 * test and libheif called directly: what writeHeif produces is decoded here by libheif, and a
 * rotated file encoded here by libheif is read by readHeif, so a mistake shared by writer and
 * reader cannot hide. The helper path is shared state: it is set once at the start and restored
 * after each test. The last slot runs a whole batch and checks the progress texts in order.
 */
#include "ByteCountText.h"
#include "CancelToken.h"
#include "ConvertProgress.h"
#include "FileConverter.h"
#include "HeifHelper.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <cstring>
#include <future>
#include <libheif/heif.h>

using namespace qb;

namespace {

// A picture with detail for the encoder to work on: gradients and a little pseudo-random grain,
// the left half transparent when asked.
QImage pattern(QSize size, bool transparentHalf)
{
    QImage image(size, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The seed is fixed and unsigned arithmetic wraps, so every run draws the same
            // picture. The top four bits then give a grain of 0 to 15.
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28);
            const int alpha = transparentHalf && x < size.width() / 2 ? 0 : 255;
            // Red stays within 150 to 165 and green within 0 to 74, well below 255, so a sample
            // can still be compared after lossy coding.
            image.setPixel(x, y, qRgba(qMin(255, 150 + grain), (y * 60 / qMax(1, size.height())) + grain, 40, alpha));
        }
    }
    return image;
}

struct Decoded {
    QSize size;
    bool alpha = false;
    QColor centre;
};

// Reads a HEIC file with libheif itself, apart from the code under test.
Decoded decodeWithLibheif(const QString &path)
{
    // When a step below fails, size stays invalid and the caller's size comparison fails.
    Decoded decoded;
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    if (heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
        && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            == heif_error_Ok) {
        // Asked of the handle, since the decoded buffer is RGBA and has a fourth byte whether or
        // not the file stores alpha.
        decoded.alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        const int width = heif_image_get_width(image, heif_channel_interleaved);
        const int height = heif_image_get_height(image, heif_channel_interleaved);
        int stride = 0;
        const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        decoded.size = QSize(width, height);
        // Rows are stride bytes apart, which can exceed width * 4. The sample lies three quarters
        // across, in the half pattern() keeps opaque: for 40 x 20 it is column 30, row 10.
        const uint8_t *pixel = plane + (height / 2) * stride + (width * 3 / 4) * 4;
        decoded.centre = QColor(pixel[0], pixel[1], pixel[2], pixel[3]);
        heif_image_release(image);
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return decoded;
}

// A HEIC file made by libheif, stored as `stored` and marked to be shown turned a quarter clockwise.
void writeTurnedHeic(const QString &path, QSize stored)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_image *image = nullptr;
    heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Filling stride times height covers row padding too. Plain grey is enough, because the test
    // that reads this file compares only size and alpha.
    std::memset(plane, 128, size_t(stride) * size_t(stored.height()));
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation_rotate_90_cw;
    // QCOMPARE returns from this function alone: the calling slot carries on, with the failure
    // already recorded.
    QCOMPARE(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    QCOMPARE(heif_context_write_to_file(context, QFile::encodeName(path).constData()).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

QStringList heifNamesIn(const QString &folder)
{
    // Hidden entries are listed too, so a leftover temporary file with a leading dot is also
    // noticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString encodingAtStart(QSize pixels)
{
    // The estimate comes from heifEncodeEstimate rather than a fixed number, so the expected text
    // follows changes to that formula.
    return localizedFormat("Đang mã hoá HEIC: %@ s, ước tính %@ s",
                           {"0", QString::number(heifEncodeEstimate(pixels).count())});
}

class HeifRecordingProgress final : public ConvertProgress
{
public:
    // Stores the text as it reads at the moment of the report; the two counts are not kept.
    void update(int, int, const LiveText &detail) override { details.append(detail.text()); }
    QStringList details;
};

} // namespace

class HeifHelperTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HeifHelper::setProgram(QUILLBROOK_HEIF_PROGRAM);
        heif_init(nullptr);
    }
    // Runs after each test, also one that stopped at a failed check, so the bogus path set by
    // missingHelperIsNamed does not reach later tests.
    void cleanup() { HeifHelper::setProgram(QUILLBROOK_HEIF_PROGRAM); }

    void roundTrip_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("opaque") << QSize(64, 32) << false;
        QTest::newRow("half transparent") << QSize(40, 20) << true;
        // 33 pixels at three bytes make 99-byte rows, which image buffers usually pad; mixing up
        // width and stride would shear the picture.
        QTest::newRow("odd width, padded rows") << QSize(33, 7) << false;
    }
    void roundTrip()
    {
        QFETCH(QSize, size);
        QFETCH(bool, transparent);
        test::TestEnvironment env;
        const QString path = env.path("out.heic");
        QImage source = pattern(size, transparent);
        // pattern() returns a format with an alpha channel even when each pixel is opaque; RGB32
        // drops the channel, so the file should report none.
        if (!transparent)
            source = source.convertToFormat(QImage::Format_RGB32);
        QStringList stages;
        HeifRun run;
        run.reportStage = [&stages](const LiveText &stage) { stages << stage.text(); };
        const auto failure = writeHeif(source, path, 0.9, run);
        QVERIFY2(!failure, qPrintable(failure ? failure->message.text() : QString()));
        QCOMPARE(stages.first(), encodingAtStart(size));
        QCOMPARE(stages.last(), localized("Đang ghi file…"));

        const Decoded written = decodeWithLibheif(path);
        QCOMPARE(written.size, size);
        QCOMPARE(written.alpha, transparent);
        // The same point that decodeWithLibheif samples. A difference below 24 a channel allows
        // for the loss at quality 0.9.
        const QColor expected = source.pixelColor(size.width() * 3 / 4, size.height() / 2);
        QVERIFY2(qAbs(written.centre.red() - expected.red()) < 24
                     && qAbs(written.centre.green() - expected.green()) < 24,
                 qPrintable(written.centre.name() + " vs " + expected.name()));

        const auto read = readHeif(path);
        QVERIFY2(read, qPrintable(read ? QString() : read.error().message.text()));
        QCOMPARE(read.value().size(), size);
        QCOMPARE(read.value().hasAlphaChannel(), transparent);
        // Column 2 lies in the transparent left half, which for width 40 covers columns 0 to 19.
        if (transparent)
            QCOMPARE(read.value().pixelColor(2, size.height() / 2).alpha(), 0);
    }

    void readingTurnsAsShown()
    {
        test::TestEnvironment env;
        const QString path = env.path("turned.heic");
        writeTurnedHeic(path, QSize(60, 20));
        const auto read = readHeif(path);
        QVERIFY(read);
        QCOMPARE(read.value().size(), QSize(20, 60));
        QVERIFY(!read.value().hasAlphaChannel());
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("not a picture at all");
        // The first four bytes give a box length of 0x18, or 24, which is the whole file. The
        // literal is split because the f of ftyp would otherwise be read as another hex digit of
        // \x18.
        QTest::newRow("a box header and nothing else") << QByteArray("\0\0\0\x18"
                                                                     "ftypheic\0\0\0\0mif1heic",
                                                                     24);
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, bytes);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("bad.heic"), bytes));
        const auto read = readHeif(env.path("bad.heic"));
        QVERIFY(!read);
        QCOMPARE(read.error().message.text(), localized("Không đọc được ảnh"));
    }

    // A limit that is hit ends the helper with a message saying which, and no file is left.
    void boundsEndTheHelper_data()
    {
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("message");
        // 3 GiB, cast before shifting because the value does not fit a 32-bit int. Each row makes
        // one limit tight and leaves the other wide, so the message shows which one ended the run.
        const quint64 ample = quint64(3) << 30;
        QTest::newRow("memory") << (quint64(128) << 20) << 120000
                                << localizedFormat("Mã hoá HEIC cần nhiều bộ nhớ hơn mức cho phép (%@)",
                                                   {byteCountText(qint64(128) << 20)});
        // A limit of 1 ms is expected to be named as 1 second, not as 0.
        QTest::newRow("time") << ample << 1 << localizedFormat("Mã hoá HEIC quá %@ giây nên đã dừng", {"1"});
    }
    void boundsEndTheHelper()
    {
        QFETCH(quint64, memory);
        QFETCH(int, milliseconds);
        QFETCH(QString, message);
        test::TestEnvironment env;
        QDir().mkpath(env.path("job"));
        HeifRun run;
        run.bounds = HeifBounds{memory, std::chrono::milliseconds(milliseconds)};
        const auto failure = writeHeif(pattern(QSize(1500, 1000), false), env.path("job/big.heic"), 0.85, run);
        QVERIFY(failure);
        QCOMPARE(failure->message.text(), message);
        QCOMPARE(heifNamesIn(env.path("job")), QStringList());
    }

    void cancelEndsTheHelperMidway()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("job"));
        CancelToken cancel;
        QStringList stages;
        HeifRun run;
        run.cancel = &cancel;
        // The first report comes once the helper runs: cancelling there stops it mid-way.
        run.reportStage = [&](const LiveText &stage) {
            stages << stage.text();
            cancel.cancel();
        };
        const QSize size(1500, 1000);
        const auto failure = writeHeif(pattern(size, false), env.path("job/big.heic"), 0.85, run);
        QVERIFY(failure);
        QCOMPARE(failure->message.text(), localized("Đã huỷ"));
        // Exactly one entry is expected: a later report, of elapsed seconds or of writing, would
        // mean that work went on after the cancel.
        QCOMPARE(stages, QStringList{encodingAtStart(size)});
        QCOMPARE(heifNamesIn(env.path("job")), QStringList());
    }

    void missingHelperIsNamed()
    {
        test::TestEnvironment env;
        HeifHelper::setProgram(env.path("gone/quillbrook-heif"));
        QVERIFY(!HeifHelper::isPresent());
        const QString message = localizedFormat(
            "Không tìm thấy chương trình phụ %@ cạnh Quillbrook; hãy cài lại Quillbrook", {"quillbrook-heif"});
        QCOMPARE(writeHeif(pattern(QSize(8, 8), false), env.path("out.heic"), 0.85)->message.text(), message);
        QVERIFY(!QFile::exists(env.path("out.heic")));
        // The content is no picture, yet the message must name the missing helper and not an
        // unreadable image.
        QVERIFY(test::writeFile(env.path("in.heic"), "x"));
        QCOMPARE(readHeif(env.path("in.heic")).error().message.text(), message);
    }

    // A drop converted to HEIC tells the result panel each step of each file.
    void conversionReportsItsSteps()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("work"));
        const QSize size(48, 32);
        QVERIFY(pattern(size, false).save(env.path("work/a.png")));
        ConvertPreset preset;
        for (const ConvertPreset &candidate : ConvertPreset::all()) {
            if (candidate.id == "img.heic")
                preset = candidate;
        }
        HeifRecordingProgress progress;
        const ProgressReporter reporter = progress.reporter();
        auto run = std::async(std::launch::async,
                              [&] { return convertBatch(preset, {env.path("work/a.png")}, {}, reporter); });
        const ConvertOutcome outcome = run.get();
        // get() kept this thread from handling events, so updates the worker queued for it are
        // delivered here, before details is read.
        QCoreApplication::sendPostedEvents();
        // value(0) yields a default entry for an empty list, so the message can be built on
        // success as well.
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        QCOMPARE(outcome.outputs, QStringList{env.path("work/a.heic")});
        QCOMPARE(decodeWithLibheif(env.path("work/a.heic")).size, size);
        const QString name = "a.png · ";
        // What remains after dropping the bare file name and empty texts are the step reports,
        // each prefixed with the file name.
        QStringList steps = progress.details;
        steps.removeAll("a.png");
        steps.removeAll(QString());
        // Elapsed seconds may be reported between the start of encoding and the writing.
        QCOMPARE(steps.mid(0, 2), (QStringList{name + localized("Đang đọc ảnh…"), name + encodingAtStart(size)}));
        QCOMPARE(steps.last(), name + localized("Đang ghi file…"));
    }
};

QTEST_MAIN(HeifHelperTest)
#include "tst_HeifHelper.moc"
