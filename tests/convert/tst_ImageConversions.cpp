/*
 * Drives the image converter over real files and inspects what it wrote: sizes, format,
 * transparency, JPEG quality, orientation, HEIC, PDF pages and damaged input. In the typical slot
 * makeImage() or makeTurnedJpeg() puts a source into the work folder, convert() looks up a
 * preset's action, converts into the job folder and loads the result, and the slot compares. How a
 * source's type maps to the output type is tested apart through outputImageType(), with made-up
 * sets of writable types. The last slot goes through convertBatch instead, where naming outputs
 * beside existing files comes in.
 */
#include "FileConverter.h"
#include "HeifHelper.h"
#include "ImageConversions.h"
#include "ImageTypes.h"
#include "JpegMarkers.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <cstring>
#include <future>

using namespace qb;

namespace {

QString makeImage(const test::TestEnvironment &env, const QString &name, QSize size, bool transparentHalf = false,
                  const QByteArray &format = {}, QImageIOHandler::Transformations transform = {})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    if (transparentHalf) {
        QPainter painter(&image);
        // Source mode replaces the pixels; the default mode would blend a fully transparent brush
        // over the red and change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::transparent);
    }
    const QString path = env.path("work/" + name);
    QDir().mkpath(env.path("work"));
    // With an empty format the writer goes by the file suffix, so a name such as c.webp decides
    // the encoding.
    QImageWriter writer(path, format);
    writer.setTransformation(transform);
    // QVERIFY2 contains a bare return, which does not compile in a function that returns a string,
    // hence the void lambda. A failed write is recorded, and the path is returned all the same.
    [&] { QVERIFY2(writer.write(image), qPrintable(writer.errorString())); }();
    return path;
}

ConvertAction imageAction(const QString &presetId)
{
    for (const ConvertPreset &preset : ConvertPreset::all()) {
        if (preset.id == presetId)
            return preset.action;
    }
    return {};
}

struct Converted {
    ConvertResult<Produced> result;
    QImage image;
};

// The writable set defaults to what this system can write; a test can pass a smaller one to act
// out a system without some encoder. The image stays null when the conversion failed or its result
// cannot be decoded.
Converted convert(const test::TestEnvironment &env, const QString &source, const QString &presetId,
                  double jpegQuality = 0.85, const QSet<QString> &writable = writableImageTypes())
{
    QDir().mkpath(env.path("job"));
    ConvertOptions options;
    options.jpegQuality = jpegQuality;
    auto result = convertImage(source, env.path("job"), imageAction(presetId), options, writable);
    QImage image;
    // HEIC results are decoded through readHeif and so need the helper program set in
    // initTestCase; other formats go through Qt's own reader.
    if (result && isHeifFile(result.value().temp)) {
        const auto read = readHeif(result.value().temp);
        image = read ? read.value() : QImage();
    } else if (result) {
        image = QImage(result.value().temp);
    }
    return {result, image};
}

// Builds the reference for lossyQuality: the source is read with its orientation applied,
// flattened and encoded at a known quality. Equal bytes then show that the converter encoded at
// that quality, which a check of size or look could not.
QByteArray jpegAt(const QString &source, int quality)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(flattenAlpha(reader.read()));
    return bytes;
}

// A JPEG whose EXIF orientation says "turn 90° clockwise to show".
QString makeTurnedJpeg(const test::TestEnvironment &env, const QString &name, QSize stored)
{
    const QString path = makeImage(env, name, stored, false, "jpeg");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray jpeg = file.readAll();
    file.close();
    // The length is given because the bytes contain zeros, at which a plain string constructor
    // would stop. orientationIsApplied checks that Qt reads this block as a quarter turn.
    const QByteArray exif
        = QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment's length counts its own two bytes and is stored high byte first: 32 + 2 = 34
    // gives 00 22.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    // Offset 2 is just past the start-of-image marker, ahead of the other segments.
    jpeg.insert(2, segment);
    test::writeFile(path, jpeg);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class ImageConversionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HeifHelper::setProgram(QUILLBROOK_HEIF_PROGRAM); }

    void sizesAndFormats_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("resultSize");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("large JPEG at half size keeps JPEG") << "photo.jpg" << QSize(4000, 3000) << "img.half"
                                                            << "photo.jpg" << QSize(2000, 1500) << QByteArray("jpeg");
        // Half of one pixel must not become zero, which would be an empty image.
        QTest::newRow("one pixel at half size") << "dot.png" << QSize(1, 1) << "img.half"
                                                << "dot.png" << QSize(1, 1) << QByteArray("png");
        // Halves round up: 5 / 2 = 2.5 gives 3 and 3 / 2 = 1.5 gives 2.
        QTest::newRow("odd size rounds") << "odd.png" << QSize(5, 3) << "img.half"
                                         << "odd.png" << QSize(3, 2) << QByteArray("png");
        QTest::newRow("icon capped at 256") << "big.png" << QSize(1024, 1024) << "img.ico"
                                            << "big.ico" << QSize(256, 256) << QByteArray("ico");
        // 256 is a ceiling, not a target: smaller pictures are not enlarged.
        QTest::newRow("small icon keeps its size") << "small.png" << QSize(100, 100) << "img.ico"
                                                   << "small.ico" << QSize(100, 100) << QByteArray("ico");
        QTest::newRow("PNG to TIFF") << "a.png" << QSize(30, 20) << "img.tiff"
                                     << "a.tiff" << QSize(30, 20) << QByteArray("tiff");
        QTest::newRow("upper-case JPEG keeps its format as jpg") << "b.JPEG" << QSize(8, 8) << "img.gray"
                                                                 << "b.jpg" << QSize(8, 8) << QByteArray("jpeg");
        QTest::newRow("webp kept as PNG") << "c.webp" << QSize(8, 8) << "img.half"
                                          << "c.png" << QSize(4, 4) << QByteArray("png");
    }
    void sizesAndFormats()
    {
        QFETCH(QString, source);
        QFETCH(QSize, size);
        QFETCH(QString, preset);
        QFETCH(QString, name);
        QFETCH(QSize, resultSize);
        QFETCH(QByteArray, format);
        test::TestEnvironment env;
        const auto converted = convert(env, makeImage(env, source, size), preset);
        QVERIFY2(converted.result, qPrintable(converted.result ? QString() : converted.result.error().message.text()));
        QCOMPARE(converted.result.value().name, name);
        QCOMPARE(converted.image.size(), resultSize);
        // The format is asked of the written file itself, so a correct name around the wrong
        // encoding does not pass.
        QCOMPARE(QImageReader(converted.result.value().temp).format(), format);
    }

    void transparency_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("keepsAlpha");
        QTest::newRow("JPEG flattened") << "img.jpg" << false;
        QTest::newRow("BMP flattened") << "img.bmp" << false;
        QTest::newRow("PNG kept") << "img.png" << true;
        QTest::newRow("TIFF kept") << "img.tiff" << true;
        QTest::newRow("grey is opaque") << "img.gray" << false;
    }
    void transparency()
    {
        QFETCH(QString, preset);
        QFETCH(bool, keepsAlpha);
        test::TestEnvironment env;
        const QString source = makeImage(env, preset == "img.png" ? "t.tiff" : "t.png", QSize(40, 20), true);
        const auto converted = convert(env, source, preset);
        QVERIFY(converted.result);
        // The picture is 40 wide with columns 0 to 19 transparent, so x = 5 samples the cleared
        // half and x = 35 the red one.
        const QColor left = converted.image.pixelColor(5, 10);
        const QColor right = converted.image.pixelColor(35, 10);
        if (keepsAlpha) {
            QVERIFY(converted.image.hasAlphaChannel());
            QCOMPARE(left.alpha(), 0);
            QCOMPARE(right.alpha(), 255);
            return;
        }
        QVERIFY(!converted.image.hasAlphaChannel());
        QVERIFY2(left.red() > 245 && left.green() > 245 && left.blue() > 245, "transparent area is white");
        if (preset == "img.gray") {
            // A grey result has lost the red, so the colour check on the right half applies only
            // to the other presets. The grey preset keeps the source's format, hence t.png.
            QVERIFY(converted.image.isGrayscale());
            QCOMPARE(converted.result.value().name, QString("t.png"));
        } else {
            QVERIFY(right.red() > 150 && right.green() < 90);
        }
    }

    void lossyQuality_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<double>("runQuality");
        QTest::addColumn<int>("written");
        QTest::newRow("70% preset") << "img.jpg70" << 0.85 << 70;
        QTest::newRow("run's setting") << "img.jpg" << 0.85 << 85;
        // Quality is held between 0.05 and 1 before scaling to the encoder's 0 to 100: 0.0 becomes
        // 5 and 1.5 becomes 100.
        QTest::newRow("zero raised to 0.05") << "img.jpg" << 0.0 << 5;
        QTest::newRow("above one lowered") << "img.jpg" << 1.5 << 100;
    }
    void lossyQuality()
    {
        QFETCH(QString, preset);
        QFETCH(double, runQuality);
        QFETCH(int, written);
        test::TestEnvironment env;
        const QString source = makeImage(env, "q.png", QSize(64, 48));
        const auto converted = convert(env, source, preset, runQuality);
        QVERIFY(converted.result);
        QCOMPARE(fileBytes(converted.result.value().temp), jpegAt(source, written));
    }

    void orientationIsApplied()
    {
        test::TestEnvironment env;
        const QString source = makeTurnedJpeg(env, "turned.jpg", QSize(60, 20));
        // Checks the hand-made header first: if Qt did not see the turn, the size checks below
        // would fail for a reason outside the converter.
        QCOMPARE(QImageReader(source).transformation(), QImageIOHandler::TransformationRotate90);
        const auto converted = convert(env, source, "img.png");
        QVERIFY(converted.result);
        QCOMPARE(converted.image.size(), QSize(20, 60));
        const auto half = convert(env, source, "img.half");
        // Halving applies to the picture as shown: 20 x 60 gives 10 x 30, not 30 x 10.
        QCOMPARE(half.image.size(), QSize(10, 30));
    }

    void heic()
    {
        test::TestEnvironment env;
        const QString source = makeImage(env, "h.png", QSize(64, 32));
        // The encoder depends on how libheif was built, so its absence skips the test instead of
        // failing it.
        if (!writableImageTypes().contains("public.heic"))
            QSKIP("libheif has no HEVC encoder here");
        const auto converted = convert(env, source, "img.heic");
        QVERIFY(converted.result);
        QCOMPARE(converted.result.value().name, QString("h.heic"));
        QCOMPARE(converted.image.size(), QSize(64, 32));
        // An opaque picture comes back without an alpha channel.
        QVERIFY(!converted.image.hasAlphaChannel());
        // The first result becomes the next source, read from the same job folder the second
        // conversion writes to. The half-size preset keeps HEIC because this system can write it.
        const auto back = convert(env, converted.result.value().temp, "img.half");
        QVERIFY(back.result);
        QCOMPARE(back.result.value().name, QString("h.heic"));
        QCOMPARE(back.image.size(), QSize(32, 16));
    }

    void unwritableAndUnreadable()
    {
        test::TestEnvironment env;
        const QString source = makeImage(env, "x.png", QSize(8, 8));
        // Taking HEIC out of the set stands in for a system without an encoder, so the refusal
        // does not depend on the machine.
        QSet<QString> noHeic = writableImageTypes();
        noHeic.remove("public.heic");
        const auto refused = convert(env, source, "img.heic", 0.85, noHeic);
        QVERIFY(!refused.result);
        QCOMPARE(refused.result.error().message.text(),
                 localizedFormat("Hệ thống không hỗ trợ ghi định dạng %@", {"HEIC"}));

        // The name promises PNG, so only the attempt to read the content can reveal the problem.
        QVERIFY(test::writeFile(env.path("work/fake.png"), "not an image"));
        const auto unreadable = convert(env, env.path("work/fake.png"), "img.jpg");
        QVERIFY(!unreadable.result);
        QCOMPARE(unreadable.result.error().message.text(), localized("Không đọc được ảnh"));
    }

    void outputTypeForKeptFormats_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("type");
        // Holds a single writable type; an empty string stands for an empty set. An empty type
        // column means the preset keeps the source's format.
        QTest::addColumn<QString>("writable");
        QTest::addColumn<QString>("resolvedType");
        QTest::addColumn<QString>("resolvedExt");
        const QString heic = "public.heic";
        // public.png is not in the writable set, which holds just public.heic, and still comes
        // back: the type named by the preset is returned unchanged.
        QTest::newRow("preset's own type") << "a.gif"
                                           << "public.png" << heic << "public.png"
                                           << "png";
        QTest::newRow("JPEG") << "photo.JPEG"
                              << "" << heic << "public.jpeg"
                              << "jpg";
        QTest::newRow("TIF") << "scan.TIF"
                             << "" << heic << "public.tiff"
                             << "tiff";
        QTest::newRow("BMP") << "a.bmp"
                             << "" << heic << "com.microsoft.bmp"
                             << "bmp";
        // GIF, like HEIC, is kept only when the set lists it; otherwise PNG takes its place, as
        // the next row shows.
        QTest::newRow("GIF writable") << "a.gif"
                                      << ""
                                      << "com.compuserve.gif"
                                      << "com.compuserve.gif"
                                      << "gif";
        QTest::newRow("GIF not writable") << "a.gif"
                                          << "" << heic << "public.png"
                                          << "png";
        QTest::newRow("webp") << "image.webp"
                              << "" << heic << "public.png"
                              << "png";
        QTest::newRow("HEIF writable") << "a.heif"
                                       << "" << heic << "public.heic"
                                       << "heic";
        QTest::newRow("HEIF not writable") << "a.heif"
                                           << ""
                                           << ""
                                           << "public.png"
                                           << "png";
        QTest::newRow("no extension") << "image"
                                      << "" << heic << "public.png"
                                      << "png";
    }
    void outputTypeForKeptFormats()
    {
        QFETCH(QString, source);
        QFETCH(QString, type);
        QFETCH(QString, writable);
        QFETCH(QString, resolvedType);
        QFETCH(QString, resolvedExt);
        const QSet<QString> types = writable.isEmpty() ? QSet<QString>{} : QSet<QString>{writable};
        const auto [outType, outExt] = outputImageType(source, type, type.isEmpty() ? "" : "png", types);
        QCOMPARE(outType, resolvedType);
        QCOMPARE(outExt, resolvedExt);
    }

    void flattenLeavesOpaqueImagesAlone()
    {
        QImage opaque(4, 4, QImage::Format_RGB32);
        opaque.fill(Qt::blue);
        QCOMPARE(flattenAlpha(opaque), opaque);
    }

    void imageToOnePagePDF_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dotsPerMeter");
        QTest::addColumn<QString>("pageSize");
        // An image without a resolution of its own is laid out at 72 dpi, one pixel a point, and
        // the page is exactly that large, not the nearest standard paper size.
        QTest::newRow("no resolution") << QByteArray("png") << QSize(300, 100) << 0 << "300 x 100";
        // 5906 dots a metre is 150 dpi, so 300 pixels are 2 inches or 144 points, and 100 pixels
        // are 48 points.
        QTest::newRow("150 dpi") << QByteArray("png") << QSize(300, 100) << 5906 << "144 x 48";
        // 1000 x 1414 points is within a few points of ISO B3 (about 1001 x 1417), so snapping to
        // a paper size would show up in the page size.
        QTest::newRow("near a paper size") << QByteArray("png") << QSize(1000, 1414) << 0 << "1000 x 1414";
        QTest::newRow("jpeg near a paper size") << QByteArray("jpeg") << QSize(1000, 1414) << 0 << "1000 x 1414";
    }
    void imageToOnePagePDF()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(int, dotsPerMeter);
        QFETCH(QString, pageSize);
        test::TestEnvironment env;
        QImage image(size, QImage::Format_RGB32);
        // Detail a lossy re-encoding would change.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
        }
        if (dotsPerMeter > 0) {
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
        }
        QDir().mkpath(env.path("work"));
        const QString source = env.path("work/wide." + QString::fromLatin1(format));
        QVERIFY(image.save(source, format.constData()));
        QDir().mkpath(env.path("job"));
        const auto result = convertImageToPDF(source, env.path("job"));
        QVERIFY(result);
        QCOMPARE(result.value().name, QString("wide.pdf"));
        QProcess info;
        info.start("pdfinfo", {result.value().temp});
        QVERIFY(info.waitForFinished());
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(text));
        // The line break right after pts matters: pdfinfo adds a name such as (A4) when it
        // recognises the size, and that would not match.
        QVERIFY2(text.contains(QRegularExpression("Page size:\\s+" + pageSize + " pts\\n")), qPrintable(text));

        // The picture comes out as it went in: a JPEG byte for byte, anything else pixel for pixel.
        QProcess extract;
        // With -all, pdfimages writes an embedded JPEG unchanged and a raw picture as PNG,
        // numbered from 000, which gives the two file names opened below.
        extract.start("pdfimages", {"-all", result.value().temp, env.path("job/out")});
        QVERIFY(extract.waitForFinished());
        QCOMPARE(extract.exitCode(), 0);
        if (format == "jpeg") {
            QFile original(source), embedded(env.path("job/out-000.jpg"));
            QVERIFY(original.open(QIODevice::ReadOnly));
            QVERIFY(embedded.open(QIODevice::ReadOnly));
            QVERIFY(original.readAll() == embedded.readAll());
        } else {
            const QImage out(env.path("job/out-000.png"));
            QCOMPARE(out.size(), size);
            // Both sides are brought to RGB32 because the loaded PNG may use another pixel format,
            // and the comparison is about colours alone.
            QVERIFY(out.convertToFormat(QImage::Format_RGB32) == image.convertToFormat(QImage::Format_RGB32));
        }

        QVERIFY(test::writeFile(env.path("work/fake.png"), "not an image"));
        const auto refused = convertImageToPDF(env.path("work/fake.png"), env.path("job"));
        QCOMPARE(refused.error().message.text(), localized("Không đọc được ảnh"));
    }

    void transparentImageToPDFKeepsItsTransparency()
    {
        test::TestEnvironment env;
        const QString source = makeImage(env, "half.png", QSize(40, 20), true);
        QDir().mkpath(env.path("job"));
        const auto result = convertImageToPDF(source, env.path("job"));
        QVERIFY(result);
        QProcess render;
        // At 72 dpi one point is one pixel, so the 40 x 20 page renders at the source's size;
        // -singlefile keeps the page number out of the file name.
        render.start("pdftoppm", {"-png", "-r", "72", "-singlefile", result.value().temp, env.path("job/page")});
        QVERIFY(render.waitForFinished());
        const QImage page(env.path("job/page.png"));
        QCOMPARE(page.size(), QSize(40, 20));
        // The transparent half shows the white page; the other half the picture.
        QCOMPARE(page.pixelColor(5, 10), QColor(Qt::white));
        QCOMPARE(page.pixelColor(35, 10), QColor(200, 40, 40));
    }

    void gifSourcesKeepTheirPresetsAsPng_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::newRow("half size") << "img.half";
        QTest::newRow("grey") << "img.gray";
    }
    void gifSourcesKeepTheirPresetsAsPng()
    {
        QFETCH(QString, presetId);
        test::TestEnvironment env;
        QDir().mkpath(env.path("work"));
        // A one-pixel red GIF: the image library reads GIF but has no writer for it.
        const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                             ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                             "D\x01\x00;",
                             35);
        const QString source = env.path("work/anim.gif");
        QVERIFY(test::writeFile(source, gif));
        // Confirms that the bytes load as an image, so a later failure concerns the conversion.
        QVERIFY(!QImage(source).isNull());
        const auto converted = convert(env, source, presetId);
        QVERIFY2(converted.result, qPrintable(converted.result ? "" : converted.result.error().message.text()));
        // With no GIF writer, presets that keep the format fall back to PNG, as in
        // outputTypeForKeptFormats.
        QCOMPARE(converted.result.value().name, QString("anim.png"));
        QVERIFY(!converted.image.isNull());
    }

    void largePhotos()
    {
        // 50 megapixels: more than the image reader's default allocation limit once decoded.
        test::TestEnvironment env;
        QImage photo(8160, 6120, QImage::Format_RGB888);
        // 8160 x 6120 is 49,939,200 pixels, about 200 MB at four bytes each. Each row is filled
        // with a single value, repeating every 256 rows, which is quick even at this size.
        for (int y = 0; y < photo.height(); ++y)
            std::memset(photo.scanLine(y), y % 256, photo.bytesPerLine());
        QDir().mkpath(env.path("work"));
        const QString source = env.path("work/big.jpg");
        QVERIFY(photo.save(source, "jpeg", 50));
        // Frees about 150 MB before the conversions decode the file again.
        photo = QImage();
        const QList<std::pair<QString, QSize>> cases{{"img.png", QSize(8160, 6120)}, {"img.half", QSize(4080, 3060)}};
        for (const auto &[presetId, size] : cases) {
            const auto converted = convert(env, source, presetId);
            QVERIFY2(converted.result, qPrintable(converted.result ? "" : converted.result.error().message.text()));
            // The size is taken from the file header, so this check does not depend on the test
            // decoding so large a result.
            QCOMPARE(QImageReader(converted.result.value().temp).size(), size);
        }
    }

    void truncatedJpegIsRefused_data()
    {
        // A positive cut removes that many bytes from the end, -1 keeps the first half and -2
        // keeps the first 30 bytes.
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("whole") << 0 << QByteArray() << true;
        // Bytes after the end marker are allowed, even when they contain FF D8, which elsewhere
        // starts an image. The length 18 is 2 zeros, 14 characters of text and 2 marker bytes.
        QTest::newRow("trailer after the end marker") << 0 << QByteArray("\0\0camera trailer\xFF\xD8", 18) << true;
        // A JPEG ends in the two bytes FF D9, so removing two takes away exactly the end marker
        // and leaves the picture data whole.
        QTest::newRow("end marker missing") << 2 << QByteArray() << false;
        QTest::newRow("cut in the middle") << -1 << QByteArray() << false;
        // 30 bytes end inside the inserted EXIF segment, which covers offsets 2 to 37: two marker
        // bytes, two length bytes and 32 of content.
        QTest::newRow("cut in the header") << -2 << QByteArray() << false;
    }
    void truncatedJpegIsRefused()
    {
        QFETCH(int, cut);
        QFETCH(QByteArray, trailer);
        QFETCH(bool, accepted);
        test::TestEnvironment env;
        const QString whole = makeTurnedJpeg(env, "whole.jpg", QSize(64, 48));
        QByteArray bytes = fileBytes(whole);
        if (cut > 0)
            bytes.chop(cut);
        else if (cut == -1)
            bytes.truncate(bytes.size() / 2);
        else if (cut == -2)
            bytes.truncate(30);
        const QString source = env.path("work/photo.jpg");
        QVERIFY(test::writeFile(source, bytes + trailer));
        // The completeness check is tested directly and then through convert(), and both must
        // agree: a cut file gives an error, not a partly filled picture.
        QCOMPARE(jpegFileIsComplete(source), accepted);
        const auto converted = convert(env, source, "img.png");
        QCOMPARE(bool(converted.result), accepted);
        if (!accepted)
            QVERIFY(!converted.result.error().message.text().isEmpty());
    }

    void throughTheRun()
    {
        test::TestEnvironment env;
        const QString png = makeImage(env, "photo.png", QSize(40, 30));
        // Occupies the name the JPEG would take, so that output has to become photo 2.jpg. The PDF
        // shares only the base name, meets no clash and stays photo.pdf.
        QVERIFY(test::writeFile(env.path("work/photo.jpg"), "already here"));
        ConvertPreset jpg, pdf;
        for (const ConvertPreset &preset : ConvertPreset::all()) {
            if (preset.id == "img.jpg")
                jpg = preset;
            if (preset.id == "img.pdf")
                pdf = preset;
        }
        auto run = [&](const ConvertPreset &preset) {
            // Runs on a worker thread; get() waits for it, so the second batch starts after the
            // first has ended.
            return std::async(std::launch::async, [&] { return convertBatch(preset, {png}, {}, ProgressReporter()); })
                .get();
        };
        const ConvertOutcome toJpeg = run(jpg);
        QCOMPARE(toJpeg.outputs, QStringList{env.path("work/photo 2.jpg")});
        QCOMPARE(QImage(toJpeg.outputs.first()).size(), QSize(40, 30));
        const ConvertOutcome toPdf = run(pdf);
        QCOMPARE(toPdf.outputs, QStringList{env.path("work/photo.pdf")});
        QCOMPARE(toPdf.okCount, 1);
    }
};

QTEST_MAIN(ImageConversionsTest)
#include "tst_ImageConversions.moc"
