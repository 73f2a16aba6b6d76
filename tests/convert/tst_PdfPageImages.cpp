/*
 * Renders small generated PDFs to images and compares file names, formats, pixel sizes, JPEG bytes
 * and error messages with fixed expectations. Each test builds its own TestEnvironment; makePdf
 * writes blank pages into its "work" folder and render converts them into its "job" folder. The
 * time limit test calls renderPDFPagesToImages directly because it needs a cancel token and a
 * second thread, and the last test goes through convertBatch to check the final names beside the
 * source.
 */
#include "FileConverter.h"
#include "Loc.h"
#include "PdfDocument.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "PdfPageImages.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <future>

using namespace qb;

namespace {

// Size is in PDF points and rotation in degrees. An empty size is a legal test value: it stands
// for a page with nothing to draw.
struct Page {
    QSizeF size;
    int rotation = 0;
};

QString makePdf(const test::TestEnvironment &env, const QString &name, const QList<Page> &pages)
{
    PdfDocument document = PdfDocument::create();
    for (const Page &page : pages)
        document.appendBlankPage(page.size, page.rotation);
    const QString path = env.path("work/" + name);
    QDir().mkpath(env.path("work"));
    // QVERIFY leaves the enclosing function with a bare return, which a function returning QString
    // can't have, so it sits in a void lambda. A failed write is recorded as a test failure, but
    // makePdf still goes on and returns the path.
    [&] { QVERIFY(document.writeToFile(path)); }();
    return path;
}

// Any ext other than "png" is converted as JPEG, so a new format needs its own type here.
ConvertResult<QList<Produced>> render(const test::TestEnvironment &env, const QString &pdf, const QString &ext,
                                      double quality = 0.85)
{
    QDir().mkpath(env.path("job"));
    ConvertOptions options;
    options.jpegQuality = quality;
    return renderPDFPagesToImages(pdf, env.path("job"), ext == "png" ? "public.png" : "public.jpeg", ext, options);
}

} // namespace

class PdfPageImagesTest : public QObject
{
    Q_OBJECT
private slots:
    void pagesBecomeImages_data()
    {
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<QList<int>>("rotations");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QSize>>("pixels");
        // Pages are drawn at two pixels a point: 612 x 792 points give 1224 x 1584 pixels.
        QTest::newRow("one page keeps the plain name") << QList<QSizeF>{{612, 792}} << QList<int>{0} << "png"
                                                       << QStringList{"report.png"} << QList<QSize>{{1224, 1584}};
        QTest::newRow("three pages numbered from 1")
            << QList<QSizeF>{{100, 50}, {50, 100}, {10, 10}} << QList<int>{0, 0, 0} << "jpg"
            << QStringList{"report-1.jpg", "report-2.jpg", "report-3.jpg"}
            << QList<QSize>{{200, 100}, {100, 200}, {20, 20}};
        // Two pixels a point would make this 6000 wide, so the scale drops to 4096 / 3000 for both
        // sides: the height is 1000 * 4096 / 3000 = 1365.3, cut to 1365.
        QTest::newRow("wide page limited to 4096") << QList<QSizeF>{{3000, 1000}} << QList<int>{0} << "png"
                                                   << QStringList{"report.png"} << QList<QSize>{{4096, 1365}};
        // The edge of the limit: 2048 * 2 is exactly 4096, so the scale must not drop.
        QTest::newRow("2048 points keep two pixels a point") << QList<QSizeF>{{2048, 100}} << QList<int>{0} << "png"
                                                             << QStringList{"report.png"} << QList<QSize>{{4096, 200}};
        QTest::newRow("page turned by 90 degrees is not cropped")
            << QList<QSizeF>{{612, 792}} << QList<int>{90} << "png" << QStringList{"report.png"}
            << QList<QSize>{{1584, 1224}};
        // The number in a name is the page's place in the PDF, not a count of images. The one
        // image here is still "report-2.png" because the document has two pages.
        QTest::newRow("empty page skipped") << QList<QSizeF>{{0, 0}, {10, 20}} << QList<int>{0, 0} << "png"
                                            << QStringList{"report-2.png"} << QList<QSize>{{20, 40}};
    }
    void pagesBecomeImages()
    {
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QList<int>, rotations);
        QFETCH(QString, ext);
        QFETCH(QStringList, names);
        QFETCH(QList<QSize>, pixels);
        test::TestEnvironment env;
        QList<Page> pages;
        // The two lists run in parallel, so each row must give as many rotations as sizes.
        for (qsizetype i = 0; i < sizes.size(); ++i)
            pages.append({sizes[i], rotations[i]});
        const auto result = render(env, makePdf(env, "report.pdf", pages), ext);
        // The message may be evaluated even when the check passes, so error() is asked for only on
        // failure.
        QVERIFY2(result, qPrintable(result ? QString() : result.error().message.text()));
        QStringList gotNames;
        QList<QSize> gotPixels;
        for (const Produced &item : result.value()) {
            gotNames.append(item.name);
            QCOMPARE(QFileInfo(item.temp).absolutePath(), env.path("job"));
            QImageReader reader(item.temp);
            QCOMPARE(reader.format(), ext == "png" ? QByteArray("png") : QByteArray("jpeg"));
            gotPixels.append(reader.size());
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPixels, pixels);
    }

    // Quality is a fraction for the converter and a percentage for QImageWriter. The result is
    // held between 5 and 100: 0.0 becomes 5, 1.5 becomes 100, and 0.7 passes through as 70.
    void jpegQualityIsBounded_data()
    {
        QTest::addColumn<double>("quality");
        QTest::addColumn<int>("written");
        QTest::newRow("zero") << 0.0 << 5;
        QTest::newRow("above one") << 1.5 << 100;
        QTest::newRow("setting") << 0.7 << 70;
    }
    void jpegQualityIsBounded()
    {
        QFETCH(double, quality);
        QFETCH(int, written);
        test::TestEnvironment env;
        const QString pdf = makePdf(env, "q.pdf", {{{40, 30}, 0}});
        const auto result = render(env, pdf, "jpg", quality);
        QVERIFY(result);
        // The expected bytes come from drawing the same page and encoding it here with the known
        // percentage. 40 x 30 points become 80 x 60 pixels. Even a blank page tells qualities
        // apart, because a JPEG file carries quantisation tables that depend on the quality. Size
        // and pixel format must match the converter's, or the bytes differ for another reason.
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(written);
        writer.write(PdfDocument::open(pdf).renderPage(0, QSize(80, 60)).convertToFormat(QImage::Format_RGB32));
        QFile file(result.value().first().temp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    void refusals()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("work/fake.pdf"), "not a pdf"));
        QCOMPARE(render(env, env.path("work/fake.pdf"), "png").error().message.text(), localized("Không đọc được PDF"));
        QCOMPARE(render(env, env.path("work/missing.pdf"), "png").error().message.text(),
                 localized("Không đọc được PDF"));

        const QString plain = makePdf(env, "plain.pdf", {{{50, 50}, 0}});
        const QString locked = env.path("work/locked.pdf");
        // Needs the qpdf program on the search path. execute gives a negative number when the
        // program can't start, so its absence fails here and not in the message check below.
        QCOMPARE(QProcess::execute("qpdf", {"--encrypt", "user", "owner", "256", "--", plain, locked}), 0);
        QCOMPARE(render(env, locked, "png").error().message.text(), localized("PDF có mật khẩu"));

        // One empty page among others is skipped, but when no page at all can be drawn the run is
        // an error, not an empty success.
        const QString empty = makePdf(env, "empty.pdf", {{{0, 0}, 0}, {{0, 0}, 0}});
        QCOMPARE(render(env, empty, "png").error().message.text(), localized("Không vẽ được trang PDF"));
    }

    // A page that would draw for ever ends the run at its time limit, or at once when cancelled,
    // with a clear word and no image left behind.
    void pageOverTheTimeLimitOrCancelledEndsTheRun_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("time limit") << false;
        QTest::newRow("cancel") << true;
    }
    void pageOverTheTimeLimitOrCancelledEndsTheRun()
    {
        QFETCH(bool, cancel);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("endless.pdf"), test::endlessPage()));
        // The cancel row gets ten minutes so that the time limit can't end the run first and hide
        // a cancel that doesn't work.
        PdfPageDrawer::setPageTimeLimit(cancel ? std::chrono::milliseconds(std::chrono::minutes(10))
                                               : std::chrono::milliseconds(1500));
        // The limit is set on the class, not on one run, so it would carry over into later tests.
        // The guard puts it back even when a failed check returns early.
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        QDir().mkpath(env.path("job"));
        ConvertOptions options;
        options.cancel = std::make_shared<CancelToken>();
        // The drawing runs on another thread so that this one is free to cancel it. The token must
        // be in the options before the start, as the worker reads them by reference.
        auto run = std::async(std::launch::async, [&] {
            return renderPDFPagesToImages(env.path("endless.pdf"), env.path("job"), "public.png", "png", options);
        });
        if (cancel) {
            // Gives the endless page time to start drawing, so the cancel lands in the middle of
            // the work.
            QTest::qWait(300);
            options.cancel->cancel();
        }
        const auto result = run.get();
        QVERIFY(!result.ok());
        QCOMPARE(result.error().message.text(),
                 pageDrawProblem(cancel ? PageDrawStatus::cancelled : PageDrawStatus::timedOut));
        QVERIFY(QDir(env.path("job")).isEmpty());
    }

    void throughTheRun()
    {
        test::TestEnvironment env;
        const QString pdf = makePdf(env, "scan.pdf", {{{100, 100}, 0}, {{100, 100}, 0}});
        ConvertPreset preset;
        for (const ConvertPreset &candidate : ConvertPreset::all()) {
            if (candidate.id == "pdf.png")
                preset = candidate;
        }
        // get() blocks this thread at once, so the batch must finish without any event being
        // handled here.
        const ConvertOutcome outcome
            = std::async(std::launch::async, [&] { return convertBatch(preset, {pdf}, {}, ProgressReporter()); }).get();
        QCOMPARE(outcome.outputs, (QStringList{env.path("work/scan-1.png"), env.path("work/scan-2.png")}));
        // One PDF gave two images, yet the count is 1: it counts source files, not outputs.
        QCOMPARE(outcome.okCount, 1);
    }
};

QTEST_MAIN(PdfPageImagesTest)
#include "tst_PdfPageImages.moc"
