/*
 * Checks PDFCompressor from the outside: a test writes an input PDF, runs a compression, then
 * compares the result flags, the output's bytes or size, and what qpdf, pdfimages or PdfDocument
 * read back. The Ghostscript search list steers which path runs: an empty list forces the
 * rasterizer, a shell script stands in for a Ghostscript that fails, hangs or writes too much, and
 * the default list uses the installed one. init() gives each test a new TestEnvironment for its
 * file paths, and cleanup() undoes the Ghostscript overrides. The rule checked again and again is
 * that a result which is no smaller, or would lose content, gives way to a byte-for-byte copy of
 * the input.
 */
#include "PDFCompressor.h"
#include "PdfDocument.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

// A file that cannot be opened reads as empty, so a missing output differs from a non-empty input
// instead of stopping the test.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Image sizes as "width x height" per image, read with poppler's pdfimages.
QStringList imageSizes(const QString &pdf)
{
    QStringList sizes;
    const QList<QByteArray> lines = runTool("pdfimages", {"-list", pdf}).split('\n');
    // pdfimages -list prints two heading lines first. In the rows below them, the columns at index
    // 3 and 4 are width and height.
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // Skips the empty piece that split() leaves after the last newline.
        if (fields.size() > 4)
            sizes << QString::fromLatin1(fields[3] + "x" + fields[4]);
    }
    return sizes;
}

// "name: rect" of every widget on the pages, read with qpdf.
QStringList widgetRects(const QString &pdf)
{
    const QJsonObject json
        = QJsonDocument::fromJson(runTool("qpdf", {"--json=2", "--json-key=qpdf", "--json-key=pages", pdf})).object();
    // In qpdf's second JSON version the "qpdf" key is an array: a header first, then the map of
    // all objects.
    const QJsonObject objects = json["qpdf"][1].toObject();
    // Follows a reference such as "4 0 R" to the object stored under "obj:4 0 R". An unknown
    // reference gives an empty object, so the loops below simply find nothing.
    auto value = [&](const QJsonValue &ref) { return objects["obj:" + ref.toString()]["value"].toObject(); };
    QStringList rects;
    for (const QJsonValue &page : json["pages"].toArray()) {
        for (const QJsonValue &annot : value(page["object"])["/Annots"].toArray()) {
            const QJsonObject widget = value(annot);
            QStringList numbers;
            for (const QJsonValue &n : widget["/Rect"].toArray())
                numbers << QString::number(n.toDouble());
            rects << widget["/T"].toString() + ": " + numbers.join(' ');
        }
    }
    // Compression may write the widgets in another order; sorting keeps that from counting as a
    // difference.
    rects.sort();
    return rects;
}

// "key: rect" of every box of the first page, read with qpdf.
QStringList pageBoxes(const QString &pdf)
{
    const QJsonObject json
        = QJsonDocument::fromJson(runTool("qpdf", {"--json=2", "--json-key=qpdf", "--json-key=pages", pdf})).object();
    const QJsonObject page = json["qpdf"][1]["obj:" + json["pages"][0]["object"].toString()]["value"].toObject();
    QStringList boxes;
    // A box the page does not have is still listed, with no numbers after its name, so a box that
    // compression adds or drops shows up in the comparison.
    for (const QString key : {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"}) {
        QStringList numbers;
        for (const QJsonValue &n : page[key].toArray())
            numbers << QString::number(n.toDouble());
        boxes << key + ": " + numbers.join(' ');
    }
    return boxes;
}

// Whether two renderings show the same drawing in the same place: within a compression's
// loss, far from a drawing moved by a third of the page, which leaves a blank strip.
bool sameDrawing(const QImage &a, const QImage &b)
{
    // A page that failed to render must not count as equal. Checking `a` is enough, as a null `b`
    // has another size.
    if (a.isNull() || a.size() != b.size())
        return false;
    qint64 difference = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            difference += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    // Allows an average of less than 8 grey levels out of 255 per pixel: two 60 x 60 renderings
    // may differ by less than 28,800 in total.
    return difference < 8 * a.width() * a.height();
}

// A Ghostscript stand-in: finds the output argument and runs `action` with it in $out.
QByteArray fakeGhostscript(const QByteArray &action)
{
    // The shell's ${a#prefix} cuts the option name off and leaves the path. `action` comes last,
    // so its exit status becomes the script's.
    return "for a in \"$@\"; do case \"$a\" in -sOutputFile=*) out=\"${a#-sOutputFile=}\";; esac; done\n" + action;
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after every one and
// every data row. A slot ending in _data fills the table for the test of the same name.
class PDFCompressorTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        // These overrides are static and would leak into the next test. Resetting them here also
        // covers tests that a failed check left early.
        PDFCompressor::setGhostscriptSearchList(std::nullopt);
        PDFCompressor::setGhostscriptTimeoutOverride(std::nullopt);
        m_env.reset();
    }

    void levels()
    {
        // Raw values run from 0 to 4, so 5 and -1 are the nearest ones outside on either side and
        // must give no level.
        QVERIFY(!PDFCompressLevels::fromRawValue(5));
        QVERIFY(!PDFCompressLevels::fromRawValue(-1));
        QCOMPARE(PDFCompressLevels::fromRawValue(3), PDFCompressLevel::small);
        QCOMPARE(PDFCompressLevels::allCases.size(), size_t(5));
        QCOMPARE(PDFCompressLevels::allCases.front(), PDFCompressLevel::none);
        QCOMPARE(PDFCompressLevels::allCases.back(), PDFCompressLevel::tiny);
        QCOMPARE(PDFCompressLevels::title(PDFCompressLevel::medium), QStringLiteral("Cân bằng"));
        QCOMPARE(PDFCompressLevels::settings(PDFCompressLevel::tiny).jpegQuality, 0.38);
    }

    void ghostscriptArgumentsAndSearch()
    {
        // The output name holds a percent sign because Ghostscript reads % in -sOutputFile as a
        // page number format; it has to arrive doubled, while the input name stays as it is.
        const QStringList args
            = PDFCompressor::ghostscriptArguments("/t/in.pdf", "/t/50%.pdf", PDFCompressLevel::medium);
        // The checks below go by position, so the count is fixed first: the output option is
        // second to last and the input comes last.
        QCOMPARE(args.size(), 16);
        QCOMPARE(args[2], QStringLiteral("-dPDFSETTINGS=/ebook"));
        QCOMPARE(args[4], QStringLiteral("-dColorImageResolution=150"));
        QCOMPARE(args[6], QStringLiteral("-dGrayImageResolution=150"));
        QCOMPARE(args[8], QStringLiteral("-dMonoImageResolution=300"));
        QCOMPARE(args[14], QStringLiteral("-sOutputFile=/t/50%%.pdf"));
        QCOMPARE(args[15], QStringLiteral("/t/in.pdf"));
        QVERIFY(PDFCompressor::ghostscriptSearchList().contains("/usr/bin/gs"));
        // The time allowed grows with the input's size: 100 << 20 is 100 MiB, against 1000 bytes.
        QVERIFY(PDFCompressor::ghostscriptTimeout(100 << 20) > PDFCompressor::ghostscriptTimeout(1000));

        const QString notExecutable = m_env->path("gs-plain");
        QVERIFY(writeFile(notExecutable, "x"));
        const QString script = m_env->path("gs");
        QVERIFY(writeScript(script, "exit 0"));
        // The search has to pass over a path that does not exist and a file without run permission
        // before it takes the third entry.
        PDFCompressor::setGhostscriptSearchList(QStringList{m_env->path("none"), notExecutable, script});
        QCOMPARE(PDFCompressor::findGhostscript(), script);
        // An empty list means no Ghostscript at all; it does not bring back the default places,
        // which is what other tests rely on to force the rasterizer.
        PDFCompressor::setGhostscriptSearchList(QStringList{});
        QVERIFY(!PDFCompressor::findGhostscript());
    }

    void noneCopiesExactly_data()
    {
        QTest::addColumn<bool>("ghostscript");
        QTest::newRow("with ghostscript") << true;
        QTest::newRow("without") << false;
    }
    void noneCopiesExactly()
    {
        QFETCH(bool, ghostscript);
        if (!ghostscript)
            PDFCompressor::setGhostscriptSearchList(QStringList{});
        const QString in = m_env->path("in.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writePdf(in, {letter, a4}));
        // An output file that already exists must be replaced, not kept or added to.
        QVERIFY(writeFile(out, "old contents"));
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::none);
        // Level none is a plain copy, so Ghostscript stays unused even in the row where it may be
        // found.
        QVERIFY(!result.usedGhostscript);
        QVERIFY(result.keptOriginal);
        QCOMPARE(contents(out), contents(in));
    }

    void everyLevelMakesImagesSmaller_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("ghostscript");
        // Starts at 1 because raw value 0 is the level none, which copies. The gs rows leave the
        // search list alone and so need an installed Ghostscript.
        for (int raw = 1; raw <= 4; ++raw) {
            const auto name = PDFCompressLevels::title(PDFCompressLevel(raw)).toUtf8();
            QTest::newRow(name + " gs") << raw << true;
            QTest::newRow(name + " raster") << raw << false;
        }
    }
    void everyLevelMakesImagesSmaller()
    {
        QFETCH(int, level);
        QFETCH(bool, ghostscript);
        if (!ghostscript)
            PDFCompressor::setGhostscriptSearchList(QStringList{});
        const QString in = m_env->path("noise.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writeImagePdf(in, 1));
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel(level));
        QCOMPARE(result.usedGhostscript, ghostscript);
        QVERIFY(!result.keptOriginal);
        // fileSize() gives 0 for a missing file, which would pass the next check, so an output
        // that is really there is asked for first.
        QVERIFY(PDFCompressor::fileSize(out) > 0);
        QVERIFY(PDFCompressor::fileSize(out) < PDFCompressor::fileSize(in));
        QCOMPARE(PdfDocument::open(out).pageCount(), 1);
    }

    void neverLarger_data()
    {
        QTest::addColumn<QByteArray>("ghostscript"); // script body, empty: none installed
        QTest::addColumn<bool>("usedGhostscript");
        QTest::newRow("rasterized pages larger") << QByteArray() << false;
        // 400,000 zero bytes outgrow the small two-page input. The run itself succeeded, so
        // usedGhostscript is true although the original is kept.
        QTest::newRow("ghostscript result larger") << fakeGhostscript("head -c 400000 /dev/zero > \"$out\"") << true;
        // Success without an output file counts as a failed run: the rasterizer takes over, and
        // its larger result is dropped too.
        QTest::newRow("ghostscript writes nothing") << fakeGhostscript("exit 0") << false;
        // A non-zero exit status makes the written output worthless, even though it is smaller
        // than the input.
        QTest::newRow("ghostscript fails") << fakeGhostscript("echo x > \"$out\"; exit 1") << false;
    }
    void neverLarger()
    {
        QFETCH(QByteArray, ghostscript);
        QFETCH(bool, usedGhostscript);
        QStringList search;
        if (!ghostscript.isEmpty()) {
            search << m_env->path("gs");
            QVERIFY(writeScript(search.first(), ghostscript));
        }
        // The empty body leaves `search` empty, which means that no Ghostscript is found.
        PDFCompressor::setGhostscriptSearchList(search);
        // Vector pages are already small: redrawn as pictures at 200 dpi they only grow.
        const QString in = m_env->path("compact.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writePdf(in, {letter, letter}));
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::high);
        QCOMPARE(result.usedGhostscript, usedGhostscript);
        QVERIFY(result.keptOriginal);
        QCOMPARE(contents(out), contents(in));
    }

    void formFieldsSurviveCompression_data()
    {
        QTest::addColumn<bool>("ghostscript");
        QTest::addColumn<int>("turn"); // of the page
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("xfa");
        QTest::addColumn<QByteArray>("boxes"); // of the page
        QTest::addColumn<QPointF>("at"); // where the drawing and the fields sit
        // Listed in the sorted order formFields() returns, with qpdf's notation for values.
        const QStringList both{"agree=/Yes", "name=u:Alice"};
        const QByteArray square = "/MediaBox [0 0 300 300]";
        const QByteArray moved = "/MediaBox [100 100 400 400]";
        const QPointF origin, off(100, 100);
        QTest::newRow("ghostscript") << true << 0 << both << false << square << origin;
        // Pages redrawn as pictures would lose the fields: the original is kept and says why.
        QTest::newRow("pages redrawn") << false << 0 << both << false << square << origin;
        QTest::newRow("turned page") << true << 90 << both << false << square << origin;
        QTest::newRow("turned upside down") << true << 180 << both << false << square << origin;
        QTest::newRow("fields and an XFA form") << true << 0 << both << true << square << origin;
        QTest::newRow("XFA form alone") << true << 0 << QStringList{} << true << square << origin;
        QTest::newRow("XFA form alone, pages redrawn") << false << 0 << QStringList{} << true << square << origin;
        QTest::newRow("page away from 0,0") << true << 0 << both << false << moved << off;
        // All five boxes differ, so one copied from another or lost would be noticed. The crop box
        // is the 300 x 300 square at 100,100 in which the drawing and the fields sit.
        QTest::newRow("crop box inside a larger page away from 0,0")
            << true << 0 << both << false
            << QByteArray("/MediaBox [50 40 450 460] /CropBox [100 100 400 400] /BleedBox [95 95 405 405] "
                          "/TrimBox [110 110 390 390] /ArtBox [120 130 380 370]")
            << off;
        QTest::newRow("page away from 0,0, turned") << true << 270 << both << false << moved << off;
    }
    void formFieldsSurviveCompression()
    {
        QFETCH(bool, ghostscript);
        QFETCH(int, turn);
        QFETCH(QStringList, fields);
        QFETCH(bool, xfa);
        QFETCH(QByteArray, boxes);
        QFETCH(QPointF, at);
        if (!ghostscript)
            PDFCompressor::setGhostscriptSearchList(QStringList{});
        const QString upright = m_env->path("upright.pdf"), in = m_env->path("form.pdf"), out = m_env->path("out.pdf");
        // An empty list of expected fields also tells the fixture to write none, which leaves the
        // XFA form alone.
        QVERIFY(writeFormPdf(upright, !fields.isEmpty(), xfa, boxes, at));
        // Turned with the image left uncompressed, as in the upright file, so that compression can
        // make it smaller.
        int exitCode = -1;
        runTool("qpdf", {"--compress-streams=n", "--rotate=+" + QString::number(turn) + ":1", upright, in}, &exitCode);
        QCOMPARE(exitCode, 0);
        // The input is checked first, so that a fault in the fixture or in the qpdf step is not
        // blamed on compression.
        QCOMPARE(formFields(in), fields);
        QCOMPARE(hasXfaForm(in), xfa);
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::medium);
        QCOMPARE(formFields(out), fields);
        QCOMPARE(hasXfaForm(out), xfa);
        QCOMPARE(result.usedGhostscript, ghostscript);
        // Only Ghostscript's result can carry the fields over. In the rows without it the input is
        // copied, and keptForForm gives the reason.
        QCOMPARE(result.keptOriginal, !ghostscript);
        QCOMPARE(result.keptForForm, !ghostscript);
        if (ghostscript)
            QVERIFY(PDFCompressor::fileSize(out) < PDFCompressor::fileSize(in));
        else
            QCOMPARE(contents(out), contents(in));
        // qpdf ends with 3 when it has warnings, so 0 here means it found neither errors nor
        // warnings in the output.
        runTool("qpdf", {"--check", out}, &exitCode);
        QCOMPARE(exitCode, 0);
        // The fields sit where they sat, on the page turned as it was, its boxes and drawing
        // where they were.
        QCOMPARE(widgetRects(out), widgetRects(in));
        // Compares with the turned input, not with numbers written here, so the same check serves
        // every row.
        QCOMPARE(pageBoxes(out), pageBoxes(in));
        const PdfDocument original = PdfDocument::open(in), compressed = PdfDocument::open(out);
        QCOMPARE(compressed.rotation(0), turn);
        QCOMPARE(compressed.mediaBox(0), original.mediaBox(0));
        // At 60 x 60 pixels fine compression noise averages out, while a shifted or cut drawing
        // still stands out.
        QVERIFY(sameDrawing(original.renderPage(0, QSize(60, 60)), compressed.renderPage(0, QSize(60, 60))));
    }

    // A form whose compressed copy merely came out larger is kept as already compact, not for
    // its fields.
    void formThatCannotShrinkIsKeptAsCompact()
    {
        const QString script = m_env->path("gs");
        // The fixture's image alone is 300 x 300 x 3 = 270,000 bytes uncompressed, so 2,000,000
        // bytes are well past the input's size. That stops the run without waiting for the sleep.
        QVERIFY(writeScript(script, fakeGhostscript("head -c 2000000 /dev/zero > \"$out\"; exec sleep 600")));
        PDFCompressor::setGhostscriptSearchList(QStringList{script});
        const QString in = m_env->path("form.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writeFormPdf(in));
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::small);
        QVERIFY(result.keptOriginal);
        // The form's fields were not the obstacle here, so the result must not name them as the
        // reason.
        QVERIFY(!result.keptForForm);
        QCOMPARE(contents(out), contents(in));
    }

    void unreadableInputIsCopied()
    {
        PDFCompressor::setGhostscriptSearchList(QStringList{});
        const QString in = m_env->path("broken.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writeFile(in, "not a pdf at all"));
        // compressPDF turns unreadable input into a copy, whereas rasterizePDF, called directly
        // below, reports failure and leaves the choice to its caller.
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::small);
        QVERIFY(result.keptOriginal);
        QCOMPARE(contents(out), QByteArray("not a pdf at all"));
        QVERIFY(!PDFCompressor::rasterizePDF(in, out, PDFCompressLevel::small));
    }

    void rasterizerDrawsPagesUpright()
    {
        const QString plain = m_env->path("plain.pdf");
        QString turned = m_env->path("turned.pdf");
        const QString out = m_env->path("raster.pdf");
        QVERIFY(writePdf(plain, {letter, letter}));
        // Page 2 carries a turn of 270 degrees, so a rasterizer that ignored it would produce a
        // 612 x 792 page.
        QVERIFY(rotatePdf(plain, turned, 2, -90));
        PdfDocument withSliver = PdfDocument::create();
        const PdfDocument source = PdfDocument::open(turned);
        QVERIFY(withSliver.appendCopyOfPage(source, 0, 0));
        QVERIFY(withSliver.appendCopyOfPage(source, 1, 270));
        // At 80 dpi 0.4 points are 0.44 pixels, which rounds to 0, and 100 points are 111.1, which
        // rounds to 111.
        withSliver.appendBlankPage(QSizeF(0.4, 100), 0);
        QVERIFY(withSliver.writeToFile(turned + ".sliver"));
        turned += ".sliver";
        QVERIFY(PDFCompressor::rasterizePDF(turned, out, PDFCompressLevel::tiny));
        const PdfDocument result = PdfDocument::open(out);
        QCOMPARE(result.pageCount(), 3);
        QCOMPARE(result.mediaBox(0).size(), letter);
        // The turn is drawn into the picture: width and height swap and the page's own rotation
        // becomes 0. Keeping the rotation as well would turn the page twice.
        QCOMPARE(result.mediaBox(1).size(), QSizeF(792, 612));
        QCOMPARE(result.rotation(1), 0);
        // 80 dpi: 612 x 792 points give 680 x 880 pixels; a side that rounds to 0 gives 1.
        QCOMPARE(imageSizes(out), QStringList({"680x880", "880x680", "1x111"}));
    }

    void rasterizerKeepsAnnotations()
    {
        const QString in = m_env->path("annotated.pdf"), out = m_env->path("raster.pdf");
        QVERIFY(writeAnnotatedPdf(in));
        QVERIFY(PDFCompressor::rasterizePDF(in, out, PDFCompressLevel::high));
        // The page is 200 points wide and high, so one pixel is one point. The middle lies inside
        // the 50 to 150 square and (20, 20) outside it, whichever way the y axis runs.
        const QImage page = PdfDocument::open(out).renderPage(0, QSize(200, 200));
        QVERIFY(!page.isNull());
        QVERIFY(qGray(page.pixel(100, 100)) < 60); // the square is part of the drawn page
        // The grey limits leave room for JPEG loss around pure black and white.
        QVERIFY(qGray(page.pixel(20, 20)) > 200);
    }

    void pageThatCannotBeDrawnKeepsTheOriginal()
    {
        PDFCompressor::setGhostscriptSearchList(QStringList{});
        const QString noise = m_env->path("noise.pdf"), in = m_env->path("in.pdf");
        const QString out = m_env->path("out.pdf");
        QVERIFY(writeImagePdf(noise));
        PdfDocument withEmptyPage = PdfDocument::create();
        // The noise page shrinks well, so leaving out the undrawable page would give a smaller
        // file that looks like a success.
        QVERIFY(withEmptyPage.appendCopyOfPage(PdfDocument::open(noise), 0, 0));
        withEmptyPage.appendBlankPage(QSizeF(0, 100), 0); // nothing to draw it at
        QVERIFY(withEmptyPage.writeToFile(in));
        // One page that cannot be drawn makes the whole run fail; called directly, the rasterizer
        // says so, and compressPDF below answers with the original.
        QVERIFY(!PDFCompressor::rasterizePDF(in, out, PDFCompressLevel::tiny));
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::tiny);
        QVERIFY(result.keptOriginal); // not a smaller file with the page missing
        QCOMPARE(contents(out), contents(in));
    }

    // Redrawing a page that would draw for ever stops at the page's time limit (the original is
    // kept), or at once when the run is no longer wanted (nothing is written).
    void endlessPageIsStoppedByTheLimitOrACancel_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("time limit") << false;
        QTest::newRow("cancel") << true;
    }
    void endlessPageIsStoppedByTheLimitOrACancel()
    {
        QFETCH(bool, cancel);
        PDFCompressor::setGhostscriptSearchList(QStringList{});
        // In the cancel row the limit is ten minutes, so that only the cancel can end the drawing
        // soon; the other row has no cancel and must stop at 1.5 seconds.
        PdfPageDrawer::setPageTimeLimit(cancel ? std::chrono::milliseconds(std::chrono::minutes(10))
                                               : std::chrono::milliseconds(1500));
        // cleanup() does not reset this limit, and a failed check returns from the middle of the
        // test, so the guard puts the default back on every way out.
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        const QString in = m_env->path("endless.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writeFile(in, endlessPage()));
        // Written by the canceller thread while compressPDF reads it through the callback, hence
        // atomic.
        std::atomic<bool> going{true};
        std::thread canceller;
        if (cancel) {
            canceller = std::thread([&going] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                going = false;
            });
        }
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::tiny, [&] { return going.load(); });
        // Joined before the first check: a failed check returns at once, and destroying a thread
        // that is still joinable ends the program.
        if (canceller.joinable())
            canceller.join();
        QCOMPARE(result.cancelled, cancel);
        if (cancel) {
            QVERIFY(!QFile::exists(out));
        } else {
            QVERIFY(result.keptOriginal);
            QCOMPARE(contents(out), contents(in));
        }
    }

    // Without Ghostscript every page is drawn: a poster-sized page is drawn at a lower
    // resolution, and a page whose image cannot be decoded fails instead of losing the image.
    void hugePagesAreBoundedOrRefused_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QSizeF>("points");
        // The expected size is in points after /UserUnit is applied: in the next row 200 x 75 =
        // 15,000 and 100 x 75 = 7,500.
        QTest::newRow("14,400 pt square") << QByteArray("/MediaBox [0 0 14400 14400]") << true << QSizeF(14400, 14400);
        QTest::newRow("/UserUnit 75") << QByteArray("/MediaBox [0 0 200 100] /UserUnit 75") << true
                                      << QSizeF(15000, 7500);
        // The only row that refers to objects 4 and 5. In the others the image and the content
        // stream are in the file but unused, and the page is blank.
        QTest::newRow("40,000 x 40,000 image")
            << QByteArray("/MediaBox [0 0 200 200] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R") << false
            << QSizeF();
    }
    void hugePagesAreBoundedOrRefused()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, drawn);
        QFETCH(QSizeF, points);
        PDFCompressor::setGhostscriptSearchList(QStringList{});
        const QString in = m_env->path("in.pdf"), out = m_env->path("out.pdf");
        // Claims 40,000 x 40,000 pixels but holds a single byte, so the file stays tiny while
        // decoding would need 1.6 billion bytes.
        const QByteArray image = "<< /Type /XObject /Subtype /Image /Width 40000 /Height 40000 /ColorSpace /DeviceGray"
                                 " /BitsPerComponent 8 /Length 1 >>\nstream\nx\nendstream";
        const QByteArray content = "q 200 0 0 200 0 0 cm /Im1 Do Q";
        QVERIFY(writeFile(
            in,
            rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R " + page + " >>", image,
                    "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"})));
        QCOMPARE(PDFCompressor::rasterizePDF(in, out, PDFCompressLevel::high), drawn);
        if (!drawn) {
            // The refusal by rasterizePDF must reach the user as an untouched copy, not as a page
            // without its picture.
            const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::high);
            QVERIFY(result.keptOriginal);
            QCOMPARE(contents(out), contents(in));
            return;
        }
        const PdfDocument result = PdfDocument::open(out);
        // Lowering the resolution affects the pixels only; the page keeps its size in points.
        QCOMPARE(result.displayedSize(0), points);
        const QStringList sizes = imageSizes(out);
        QCOMPARE(sizes.size(), 1);
        const QStringList sides = sizes[0].split('x');
        QVERIFY(sides[0].toLongLong() * sides[1].toLongLong() <= PDFCompressor::kMaxPagePixels);
        // More than nine tenths of the limit must be used, so the resolution is lowered only as
        // far as the limit demands.
        QVERIFY(sides[0].toLongLong() * sides[1].toLongLong() > PDFCompressor::kMaxPagePixels * 9 / 10);
    }

    void ghostscriptSeesEscapedOutputName()
    {
        const QString record = m_env->path("args.txt");
        const QString script = m_env->path("gs");
        // Writes each argument it receives on a line of its own into args.txt and produces no PDF.
        QVERIFY(writeScript(script, "printf '%s\\n' \"$@\" > '" + record.toUtf8() + "'"));
        const QString in = m_env->path("in.pdf");
        QVERIFY(writePdf(in, {letter}));
        QVERIFY(!PDFCompressor::runGhostscript(script, in, m_env->path("50%.pdf"), PDFCompressLevel::tiny));
        const QList<QByteArray> args = contents(record).trimmed().split('\n');
        QCOMPARE(args.size(), 16);
        // Position 14 matches the argument test above, but here the name has gone through a real
        // process start.
        QCOMPARE(args[14], ("-sOutputFile=" + m_env->path("50%%.pdf")).toUtf8());
    }

    // A run stops as soon as its output passes the input's size, or when told to; it does not
    // wait for Ghostscript to end (these stand-ins sleep for ten minutes).
    void runsStopEarly_data()
    {
        QTest::addColumn<QByteArray>("ghostscript");
        QTest::addColumn<bool>("cancel");
        // `exec` replaces the shell with sleep, so stopping the started process stops the sleep
        // too and leaves no child behind.
        QTest::newRow("output passes the input") << fakeGhostscript("head -c 300000 /dev/zero > \"$out\"; exec sleep 600")
                                                 << false;
        // The few bytes of output stay below the input's size, so nothing but the cancel can end
        // this run.
        QTest::newRow("cancelled") << fakeGhostscript("echo partial > \"$out\"; exec sleep 600") << true;
    }
    void runsStopEarly()
    {
        QFETCH(QByteArray, ghostscript);
        QFETCH(bool, cancel);
        const QString script = m_env->path("gs");
        QVERIFY(writeScript(script, ghostscript));
        PDFCompressor::setGhostscriptSearchList(QStringList{script});
        const QString in = m_env->path("compact.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writePdf(in, {letter, letter}));
        QVERIFY(PDFCompressor::fileSize(in) < 300000);
        std::atomic<bool> going{true};
        std::thread canceller;
        if (cancel) {
            canceller = std::thread([&going] {
                // The delay is meant to let the run get going, so that the cancel meets a
                // Ghostscript already at work.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                going = false;
            });
        }
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::tiny, [&] { return going.load(); });
        if (canceller.joinable())
            canceller.join();
        QVERIFY(elapsed.elapsed() < 120000); // far from the stand-in's ten minutes
        QCOMPARE(result.cancelled, cancel);
        if (cancel) {
            // A cancelled run leaves neither partial output nor a copy of the input.
            QVERIFY(!QFile::exists(out));
        } else {
            QVERIFY(result.keptOriginal);
            QCOMPARE(contents(out), contents(in));
        }
    }

    void hungGhostscriptIsStoppedAndTheFallbackRuns()
    {
        const QString script = m_env->path("gs");
        // Its partial output is smaller than the input, so the size rule does not stop it and the
        // 200 ms timeout set below has to.
        QVERIFY(writeScript(script, fakeGhostscript("echo partial > \"$out\"; exec sleep 60")));
        PDFCompressor::setGhostscriptSearchList(QStringList{script});
        PDFCompressor::setGhostscriptTimeoutOverride(std::chrono::milliseconds(200));
        const QString in = m_env->path("noise.pdf"), out = m_env->path("out.pdf");
        QVERIFY(writeImagePdf(in));
        const auto result = PDFCompressor::compressPDF(in, out, PDFCompressLevel::tiny);
        // A run that timed out counts as failed, so the flag is false and the partial file is not
        // taken as the result.
        QVERIFY(!result.usedGhostscript);
        QVERIFY(!result.keptOriginal);
        // 612 x 792 points at this level's 80 dpi give 680 x 880 pixels.
        QCOMPARE(imageSizes(out), QStringList{"680x880"}); // the rasterizer's page
    }

    void encodeJPEG()
    {
        // A null image has nothing to encode and must give no value, not empty data.
        QVERIFY(!PDFCompressor::encodeJPEG(QImage(), 0.5));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto jpeg = PDFCompressor::encodeJPEG(image, 0.5);
        // A JPEG file begins with the two bytes FF D8.
        QVERIFY(jpeg && jpeg->startsWith("\xff\xd8"));
        QCOMPARE(PDFCompressor::fileSize(m_env->path("missing")), 0);
    }

private:
    // Made anew by init() and dropped by cleanup(), so it is set only while a test runs.
    std::unique_ptr<TestEnvironment> m_env;
};

// Drawing text in writePdf needs a QGuiApplication, which QTEST_MAIN sets up when the test is
// built with Qt Gui. The moc file is included below because the Q_OBJECT class is defined in a
// .cpp.
QTEST_MAIN(PDFCompressorTest)
#include "tst_PDFCompressor.moc"
