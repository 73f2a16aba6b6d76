/*
 * Builds PDFs whose page trees reuse nodes, opens them through PdfDocument and checks both sides
 * of the shared-page limit. The accepted file is then asked for its last page, which is copied
 * into a new document, saved and read back.
 */
#include "PdfDocument.h"
#include "PdfFixtures.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QTest>

using namespace qb;
using namespace qb::test;

// A page tree of shared nodes is read up to the pages it may stand for, and refused past them.
class PdfPageTreeLimitTest : public QObject
{
    Q_OBJECT
private slots:
    void sharedNodesUpToTheLimit_data()
    {
        QTest::addColumn<int>("parents");
        QTest::addColumn<bool>("opens");
        // The rows rest on this value: 1000 parents of 100 pages make exactly 100,000, and 1001
        // make 100,100. A changed limit stops the build here.
        static_assert(kMaxSharedTreePages == 100'000);
        QTest::newRow("at the limit") << 1000 << true;
        QTest::newRow("one parent more") << 1001 << false;
    }
    void sharedNodesUpToTheLimit()
    {
        QFETCH(int, parents);
        QFETCH(bool, opens);
        TestEnvironment env;
        const QString path = env.path("shared.pdf");
        QVERIFY(writeFile(path, sharedPageTree(parents, 100)));
        PdfOpenStatus status = PdfOpenStatus::opened;
        const PdfDocument doc = PdfDocument::open(path, &status);
        QCOMPARE(status, opens ? PdfOpenStatus::opened : PdfOpenStatus::notPdf);
        if (!opens)
            return;
        QCOMPARE(doc.pageCount(), parents * 100);
        // Pages count from 0, so this is page 99,999.
        QCOMPARE(doc.mediaBox(parents * 100 - 1), QRectF(0, 0, 200, 200));
        PdfDocument merged = PdfDocument::create();
        QVERIFY(merged.appendCopyOfPage(doc, parents * 100 - 1, 0));
        QVERIFY(merged.writeToFile(env.path("last.pdf")));
        QCOMPARE(PdfDocument::open(env.path("last.pdf")).pageCount(), 1);
    }
};

QTEST_MAIN(PdfPageTreeLimitTest)
#include "tst_PdfPageTreeLimit.moc"
