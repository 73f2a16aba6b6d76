#include "PDFPreviewView.h"
#include "PdfDocument.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "PreviewPageLayout.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace qb;
using namespace qb::test;

Q_DECLARE_METATYPE(QList<QRect>)

namespace {

QByteArray pdfBytes(const QString &path, const QList<QSizeF> &pages)
{
    if (!writePdf(path, pages, QStringLiteral("P")))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

// The merged result's view: its layout from known page sizes, and the real view loading,
// drawing, zooming and reporting its scale on the offscreen platform.
class PDFPreviewViewTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        m_view.reset();
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        m_env.reset();
    }

    void layout_data()
    {
        QTest::addColumn<QList<QSizeF>>("pages");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<double>("perPoint");
        QTest::addColumn<double>("zoom"); // 0: fit
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<QSize>("content");
        // Fitted whole: the narrower of width and height decides, the column never smaller
        // than the view.
        QTest::newRow("fit one page") << QList<QSizeF>{a4} << QSize(412, 612) << 1.0 << 0.0
                                      << QList<QRect>{{6, 6, 400, 566}} << QSize(412, 612);
        // Each page fitted by itself, one under another with a gap of 8.
        QTest::newRow("fit mixed") << QList<QSizeF>{a4, landscape} << QSize(412, 612) << 1.0 << 0.0
                                   << QList<QRect>{{6, 6, 400, 566}, {6, 580, 400, 283}} << QSize(412, 869);
        // At a zoom, points times pixels per point times the zoom; narrower pages centred on the
        // widest, which sets the column's width.
        QTest::newRow("zoom 1.25 at 96 dpi")
            << QList<QSizeF>{letter, landscape} << QSize(400, 300) << 96.0 / 72 << 1.25
            << QList<QRect>{{197, 6, 1020, 1320}, {6, 1334, 1403, 992}} << QSize(1415, 2332);
        QTest::newRow("nothing") << QList<QSizeF>{} << QSize(400, 300) << 1.0 << 0.0 << QList<QRect>{}
                                 << QSize(400, 300);
    }
    void layout()
    {
        QFETCH(QList<QSizeF>, pages);
        QFETCH(QSize, viewport);
        QFETCH(double, perPoint);
        QFETCH(double, zoom);
        QFETCH(QList<QRect>, rects);
        QFETCH(QSize, content);
        const PreviewPageLayout laidOut(pages, viewport, perPoint,
                                        zoom > 0 ? std::optional<double>(zoom) : std::nullopt);
        QCOMPARE(laidOut.pageCount(), rects.size());
        for (int page = 0; page < rects.size(); ++page) {
            QCOMPARE(laidOut.pageRect(page), rects[page]);
            const double expected = zoom > 0 ? zoom : PreviewPageLayout::fittedScale(pages[page], viewport, perPoint);
            QCOMPARE(laidOut.scaleOf(page), expected);
        }
        QCOMPARE(laidOut.contentSize(), content);
    }

    void pageAt()
    {
        const PreviewPageLayout laidOut({a4, a4, a4}, QSize(412, 612), 1.0, std::nullopt);
        QCOMPARE(laidOut.pageAt(0), 0);
        QCOMPARE(laidOut.pageAt(laidOut.pageRect(0).bottom()), 0);
        QCOMPARE(laidOut.pageAt(laidOut.pageRect(0).bottom() + 1), 1); // in the gap: the page below
        QCOMPARE(laidOut.pageAt(laidOut.pageRect(2).top()), 2);
        QCOMPARE(laidOut.pageAt(100000), 2);
        QCOMPARE(PreviewPageLayout().pageAt(0), -1);
    }

    // A result is opened in the background, laid out fitted, and its pages in sight are drawn
    // with their text; the fitted scale is reported as automatic.
    void showsAndDrawsPages()
    {
        PDFPreviewView &view = makeView();
        const QByteArray bytes = pdfBytes(m_env->path("a.pdf"), {letter, landscape, a4});
        view.showDocument(bytes);
        QVERIFY(view.isLoading());
        QCOMPARE(view.pageCount(), 0);
        QTRY_VERIFY(!view.isLoading());
        QCOMPARE(view.pageCount(), 3);
        QVERIFY(view.isFitting());
        settle(view);
        const double fitted
            = PreviewPageLayout::fittedScale(letter, view.viewport()->size(), view.logicalDpiY() / 72.0);
        QCOMPARE(view.shownScale(), fitted);
        QCOMPARE(m_reports.last(), std::make_pair(fitted, true));

        QTRY_VERIFY(view.visiblePagesDrawn());
        const QImage shown = view.viewport()->grab().toImage();
        const QRect page = view.pageLayout().pageRect(0);
        QVERIFY(page.height() > 200);
        const int dark = darkPixels(shown, page);
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
        QVERIFY(dark < page.width() * page.height() / 10); // paper, with a few lines of text
    }

    // The page and zoom the pane asks for; zooms it applies itself are reported as not automatic,
    // and a Ctrl+wheel zoom as the user's.
    void applyPageAndZoom_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("zoom"); // 0: fit
        QTest::addColumn<int>("current");
        QTest::newRow("third page at 125%") << 2 << 1.25 << 2;
        QTest::newRow("second page fitted") << 1 << 0.0 << 1;
        QTest::newRow("past the end") << 9 << 0.8 << 3;
        QTest::newRow("first page at 600%") << 0 << 6.0 << 0;
    }
    void applyPageAndZoom()
    {
        QFETCH(int, page);
        QFETCH(double, zoom);
        QFETCH(int, current);
        PDFPreviewView &view = makeView();
        view.showDocument(pdfBytes(m_env->path("a.pdf"), {a4, a4, letter, a4}));
        QTRY_VERIFY(!view.isLoading());
        settle(view);
        m_reports.clear();

        const std::optional<double> wanted = zoom > 0 ? std::optional<double>(zoom) : std::nullopt;
        view.apply(page, wanted);
        QCOMPARE(view.currentPage(), current);
        QCOMPARE(view.isFitting(), !wanted);
        if (wanted) {
            QCOMPARE(view.shownScale(), zoom);
            QTRY_COMPARE(m_reports.size(), 1);
            QCOMPARE(m_reports.last(), std::make_pair(zoom, false));
            QCOMPARE(view.pageLayout().pageRect(current).width(),
                     qRound((current == 2 ? letter : a4).width() * view.logicalDpiY() / 72.0 * zoom));
        }
        // The page shown is where the view is scrolled to.
        QCOMPARE(view.verticalScrollBar()->value(),
                 std::min(view.verticalScrollBar()->maximum(),
                          view.pageLayout().pageRect(current).top() - PreviewPageLayout::margin));
        QTRY_VERIFY(view.visiblePagesDrawn());

        m_reports.clear();
        const double before = view.shownScale();
        QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(!view.isFitting());
        QCOMPARE(view.shownScale(), std::clamp(before * 1.1, 0.1, 6.0));
        QTRY_COMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports.last().second, false);
    }

    // Only the newest result is shown; an empty one shows nothing at once.
    void newestDocumentWins()
    {
        PDFPreviewView &view = makeView();
        view.showDocument(pdfBytes(m_env->path("two.pdf"), {a4, a4}));
        view.showDocument(pdfBytes(m_env->path("five.pdf"), QList<QSizeF>(5, letter)));
        QTRY_VERIFY(!view.isLoading());
        QCOMPARE(view.pageCount(), 5);
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        QCOMPARE(view.pageCount(), 5);
        view.showDocument({});
        QVERIFY(!view.isLoading());
        QCOMPARE(view.pageCount(), 0);
        QVERIFY(view.visiblePagesDrawn());
    }

    // A file the renderer cannot read shows no pages rather than failing.
    void unreadableDocument()
    {
        PDFPreviewView &view = makeView();
        view.showDocument("%PDF-1.7 not really");
        QTRY_VERIFY(!view.isLoading());
        QCOMPARE(view.pageCount(), 0);
        QCOMPARE(view.shownScale(), 1.0);
    }

    // Merged pages pass the same drawing check as every other page: one whose instructions
    // unpack beyond the limit is not drawn, and says so.
    void pageOverTheDrawingLimitIsNotDrawn()
    {
        const qint64 saved = PdfDocument::drawnContentLimit();
        PdfDocument::setDrawnContentLimit(1 << 20);
        const auto restore = qScopeGuard([saved] { PdfDocument::setDrawnContentLimit(saved); });
        PDFPreviewView &view = makeView();
        view.showDocument(inflatingPage(3 << 20));
        QTRY_VERIFY(!view.isLoading());
        QCOMPARE(view.pageCount(), 1);
        QTRY_VERIFY(view.visiblePagesDrawn());
        const QImage shown = view.viewport()->grab().toImage();
        const QRect page = view.pageLayout().pageRect(0);
        QVERIFY2(darkPixels(shown, page) < page.width() * page.height() / 4, "the page was drawn");
        QCOMPARE(view.pageProblem(0), pageDrawProblem(PageDrawStatus::tooComplex));
    }

    // A page that would draw for ever is stopped at the time limit with a word on the page, and
    // the pages after it are drawn.
    void pageOverTheTimeLimitSaysSo()
    {
        PdfPageDrawer::setPageTimeLimit(std::chrono::milliseconds(1500));
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        PDFPreviewView &view = makeView();
        view.showDocument(endlessPage());
        QTRY_VERIFY(!view.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(view.visiblePagesDrawn(), 60000);
        QCOMPARE(view.pageProblem(0), pageDrawProblem(PageDrawStatus::timedOut));
    }

    // Closing the view ends a drawing under way: nothing waits for its ten minutes.
    void closingEndsTheDrawing()
    {
        PdfPageDrawer::setPageTimeLimit(std::chrono::minutes(10));
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        PDFPreviewView &view = makeView();
        view.showDocument(endlessPage());
        QTRY_VERIFY(!view.isLoading());
        QTRY_VERIFY(view.isDrawing());
        m_view.reset();
        waitForBackgroundWork();
    }

private:
    // Several fitted pages bring the scroll bar in a later turn, which resizes the view once
    // more; the last report then tells the scale shown.
    void settle(PDFPreviewView &view)
    {
        QTRY_VERIFY(view.verticalScrollBar()->isVisible());
        QTRY_VERIFY(!m_reports.isEmpty() && m_reports.last() == std::make_pair(view.shownScale(), view.isFitting()));
    }

    PDFPreviewView &makeView()
    {
        m_reports.clear();
        m_view = std::make_unique<PDFPreviewView>();
        m_view->resize(500, 700);
        m_view->setScaleReport([this](double scale, bool automatic) { m_reports.append({scale, automatic}); });
        m_view->show();
        return *m_view;
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<PDFPreviewView> m_view;
    QList<std::pair<double, bool>> m_reports;
};

QTEST_MAIN(PDFPreviewViewTest)
#include "tst_PDFPreviewView.moc"
