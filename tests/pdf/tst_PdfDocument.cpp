/*
 * Exercises PdfDocument on real files: opening, merging, writing, rendering and reading text,
 * including with damaged files, several threads and few descriptors. Tests build their inputs with
 * writePdf, rawPdf or related helpers, open them, and often write a merge that is opened again or
 * given to the qpdf tool, so that a second reader confirms the result. Inputs live under the
 * TestEnvironment that init() creates and cleanup() drops. The drawing limit, the descriptor
 * budget and the process's own file limit outlast a test, so whoever changes one restores it
 * through a scope guard.
 */
#include "PdfDocument.h"
#include "PdfFixtures.h"
#include "ReopenableFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace qb;
using namespace qb::test;

namespace {

// A PDF whose page tree nests `levels` /Pages nodes above its one page; nothing but the
// depth is wrong with it.
QByteArray nestedPageTree(int levels)
{
    // The references count objects from 1 in list order, so the catalog is object 1 and the node
    // made in round i is object 2 + i. With 20 levels the nodes are objects 2 to 21 and the page
    // is object 22.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < levels; ++i) {
        const int self = 2 + i;
        // The topmost node is the root of the tree and has no parent; each later one names the
        // object just before it.
        const QByteArray parent = i == 0 ? QByteArray() : " /Parent " + QByteArray::number(self - 1) + " 0 R";
        objects << "<< /Type /Pages /Kids [" + QByteArray::number(self + 1) + " 0 R] /Count 1" + parent + " >>";
    }
    // Object levels + 1 is the last node, whose /Kids already names this page as levels + 2. With
    // no levels the parent would be the catalog, so callers pass at least 1.
    objects << "<< /Type /Page /Parent " + QByteArray::number(levels + 1) + " 0 R /MediaBox [0 0 200 200] >>";
    return rawPdf(objects);
}

// Two 200 x 200 pt pages with a form whose fields span them: the text field "shared" (value
// "Alice") and the radio group "choice" (set to /B) have a widget on each page, the signature
// field "sig" its one widget on the second page; the form says signatures exist (/SigFlags 3).
QByteArray twoPageForm()
{
    // Left open on purpose: each use adds its own entries and the closing brackets.
    const QByteArray widget = "<< /Type /Annot /Subtype /Widget /F 4 ";
    // The position in this list is the object number: pages are 3 and 4, "shared" is 5 with
    // widgets 6 and 7, "choice" is 8 with widgets 9 and 10, "sig" is 11 and the empty appearance
    // is 12. An object put in between would shift the references after it.
    return rawPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 8 0 R 11 0 R] /SigFlags 3 >> >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R 9 0 R] >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R 10 0 R 11 0 R] >>",
                   "<< /FT /Tx /T (shared) /V (Alice) /Kids [6 0 R 7 0 R] >>",
                   widget + "/Parent 5 0 R /P 3 0 R /Rect [20 150 180 180] >>",
                   widget + "/Parent 5 0 R /P 4 0 R /Rect [20 150 180 180] >>",
                   "<< /FT /Btn /Ff 49152 /T (choice) /V /B /Kids [9 0 R 10 0 R] >>",
                   widget + "/Parent 8 0 R /P 3 0 R /Rect [20 100 40 120] /AS /Off /AP << /N << /A 12 0 R >> >> >>",
                   widget + "/Parent 8 0 R /P 4 0 R /Rect [20 100 40 120] /AS /B /AP << /N << /B 12 0 R >> >> >>",
                   widget + "/FT /Sig /T (sig) /P 4 0 R /Rect [20 20 180 60] >>",
                   "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"});
}

// Counts this process's open descriptors through the Linux /proc folder. The listing may count the
// descriptor it reads the folder with, so compare two results rather than trusting one as an exact
// number.
int openDescriptors()
{
    // Links to sockets and pipes have no real path behind them, so QDir takes them for broken
    // links and leaves them out unless System is given.
    const auto filter = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(filter).size());
}

} // namespace

// QTest runs each private slot as a test, and one with a matching _data slot once for each row. A
// failed QVERIFY or QCOMPARE returns from the function at once, so clean-up that must happen
// anyway belongs in a guard or in cleanup().
class PdfDocumentTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row, but after the _data slot has filled the table, so
    // _data slots must not use m_env.
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    // The test function has returned by now, so its local documents are gone before the
    // environment they were opened in.
    void cleanup() { m_env.reset(); }

    // The kind tells the test how to build the file, and digits at its end are a parameter:
    // "deep2000" asks for 2000 levels. A new kind needs its own branch in the test, or the row
    // quietly opens the plain PDF.
    void openReportsWhyItFailed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("pdf") << "pdf" << int(PdfOpenStatus::opened);
        QTest::newRow("missing") << "missing" << int(PdfOpenStatus::missing);
        QTest::newRow("text") << "text" << int(PdfOpenStatus::notPdf);
        QTest::newRow("locked") << "locked" << int(PdfOpenStatus::locked);
        QTest::newRow("noise, 8 MB") << "noise" << int(PdfOpenStatus::notPdf);
        // Depth alone decides these three rows, as the builder is the same: 20 levels must open,
        // while 2,000 and 30,000 must be refused with a status instead of exhausting the stack.
        QTest::newRow("page tree 30,000 deep") << "deep30000" << int(PdfOpenStatus::notPdf);
        QTest::newRow("page tree 2,000 deep") << "deep2000" << int(PdfOpenStatus::notPdf);
        QTest::newRow("page tree 20 deep") << "deep20" << int(PdfOpenStatus::opened);
        QTest::newRow("a folder") << "folder" << int(PdfOpenStatus::missing);
        // Sharing by itself is no reason to refuse a file: the node counts once for each parent
        // that names it, giving 100 pages.
        QTest::newRow("page tree node shared by 100 parents") << "shared100" << int(PdfOpenStatus::opened);
        // 40 levels of nodes each naming the next twice: 2^40 pages in a few kilobytes.
        QTest::newRow("shared nodes doubling 40 times") << "doubling40" << int(PdfOpenStatus::notPdf);
    }
    // A plain PDF is written for each row, and path keeps pointing at it unless a branch below
    // replaces it; the "pdf" row matches none of them. The "locked" row also needs it as the input
    // to encrypt.
    void openReportsWhyItFailed()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        const QString plain = m_env->path("plain.pdf");
        QVERIFY(writePdf(plain, {letter}));
        QString path = plain;
        if (kind == "missing")
            path = m_env->path("nothing.pdf");
        if (kind == "text") {
            path = m_env->path("text.pdf");
            QVERIFY(writeFile(path, "just words\n"));
        }
        if (kind == "locked") {
            path = m_env->path("locked.pdf");
            QVERIFY(encryptPdf(plain, path));
        }
        if (kind == "noise") {
            path = m_env->path("noise.pdf");
            QByteArray noise(8 << 20, '\0');
            // The shifted term changes every 128 bytes, so the noise does not simply repeat every
            // 256. Byte 0 is 0, byte 1 is 239 and byte 128 is 129.
            for (qsizetype i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + (i >> 7)) & 0xff);
            QVERIFY(writeFile(path, noise + "%PDF-1.4")); // the marker too late to count
        }
        // mid() skips the word and leaves the number: "deep" has four letters, "shared" six and
        // "doubling" eight.
        if (kind.startsWith("deep")) {
            path = m_env->path(kind + ".pdf");
            QVERIFY(writeFile(path, nestedPageTree(kind.mid(4).toInt())));
        }
        if (kind.startsWith("shared")) {
            path = m_env->path(kind + ".pdf");
            QVERIFY(writeFile(path, sharedPageTree(kind.mid(6).toInt(), 1)));
        }
        if (kind.startsWith("doubling")) {
            path = m_env->path(kind + ".pdf");
            QVERIFY(writeFile(path, doublingPageTree(kind.mid(8).toInt())));
        }
        // A folder exists under this name, yet it must be reported like a file that is not there.
        if (kind == "folder") {
            path = m_env->path("folder.pdf");
            QVERIFY(QDir().mkpath(path));
        }
        // Starts as opened, so a row that expects a failure can pass only if open() really sets
        // the status.
        PdfOpenStatus got = PdfOpenStatus::opened;
        const PdfDocument doc = PdfDocument::open(path, &got);
        QCOMPARE(int(got), status);
        // The status and the document must agree: a null document goes with every status except
        // opened.
        QCOMPARE(doc.isNull(), status != int(PdfOpenStatus::opened));
        // For "shared100" our count, the qpdf tool's count and the renderer must agree on 100
        // pages; drawing index 99 shows that the last one can be reached.
        if (kind.startsWith("shared")) {
            QCOMPARE(doc.pageCount(), kind.mid(6).toInt());
            QCOMPARE(runTool("qpdf", {"--show-npages", path}).trimmed(), kind.mid(6).toUtf8());
            QVERIFY(!doc.renderPage(doc.pageCount() - 1, QSize(20, 20)).isNull());
        }
    }

    void boxesAndRotation()
    {
        const QString plain = m_env->path("mixed.pdf"), turned = m_env->path("turned.pdf");
        QVERIFY(writePdf(plain, {letter, landscape, a4}));
        // rotatePdf counts pages from 1 and PdfDocument from 0, so page 2 here is index 1 below.
        // The turn of -90 reads back as 270.
        QVERIFY(rotatePdf(plain, turned, 2, -90));
        const PdfDocument doc = PdfDocument::open(turned);
        QCOMPARE(doc.pageCount(), 3);
        QCOMPARE(doc.mediaBox(0).size(), letter);
        QCOMPARE(doc.cropBox(1).size(), landscape);
        QCOMPARE(doc.rotation(0), 0);
        QCOMPARE(doc.rotation(1), 270);
        // A quarter turn swaps the sides: the page is 842 x 595 and is shown as 595 x 842, while
        // its boxes above stay unturned.
        QCOMPARE(doc.displayedSize(1), QSizeF(595, 842));
        // An index past the end gives an empty box.
        QVERIFY(doc.mediaBox(7).isEmpty());
    }

    void copiesPagesWithTheirOwnRotation()
    {
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter, landscape}, "A"));
        const PdfDocument source = PdfDocument::open(a);
        PdfDocument merged = PdfDocument::create();
        QVERIFY(merged.appendCopyOfPage(source, 1, 90));
        QVERIFY(merged.appendCopyOfPage(source, 1, 180)); // the same page twice
        QVERIFY(merged.appendCopyOfPage(source, 0, -90));
        // The source has pages 0 and 1, so this copy is refused. It must add nothing either: the
        // count of 4 below is three copies and the blank.
        QVERIFY(!merged.appendCopyOfPage(source, 5, 0));
        merged.appendBlankPage(QSizeF(300, 400), 90);
        merged.setTitleAndCreator(QStringLiteral("Báo cáo"), QStringLiteral("Quillbrook"));
        const QString out = m_env->path("out.pdf");
        QVERIFY(merged.writeToFile(out));

        const PdfDocument back = PdfDocument::open(out);
        QCOMPARE(back.pageCount(), 4);
        QCOMPARE(back.rotation(0), 90);
        QCOMPARE(back.rotation(1), 180);
        QCOMPARE(back.rotation(2), 270);
        QCOMPARE(back.rotation(3), 90);
        QCOMPARE(back.mediaBox(0).size(), landscape);
        QCOMPARE(back.mediaBox(3), QRectF(0, 0, 300, 400));
        QCOMPARE(back.title(), QStringLiteral("Báo cáo"));
        QCOMPARE(back.creator(), QStringLiteral("Quillbrook"));
        QCOMPARE(source.rotation(1), 0); // the input is untouched
        QVERIFY(runTool("qpdf", {"--check", out}).contains("No syntax or stream encoding errors"));
        // The same document is written a second time, now to memory, so writing to a file must not
        // use it up.
        const auto bytes = merged.writeToMemory();
        QVERIFY(bytes && bytes->startsWith("%PDF-"));
    }

    // Merges of the same files built and written on two threads while this one lays out their
    // pages (as the merge window's preview and save do): every merge comes out whole and every
    // answer stays right. Before each document guarded its qpdf, this crashed or wrote garbage.
    void mergesOfSharedFilesOnSeveralThreads()
    {
        const QString a = m_env->path("a.pdf"), b = m_env->path("b.pdf");
        QVERIFY(writePdf(a, QList<QSizeF>(30, letter), "A"));
        QVERIFY(writePdf(b, QList<QSizeF>(30, landscape), "B"));
        const PdfDocument docA = PdfDocument::open(a), docB = PdfDocument::open(b);
        // Each of the two threads makes six merges and adds one for each that comes out whole, so
        // 12 is expected. The counter is atomic because both threads add to it; the merge made on
        // this thread is not counted.
        std::atomic<int> whole = 0;
        const auto merge = [&] {
            for (int round = 0; round < 6; ++round) {
                PdfDocument merged = PdfDocument::create();
                for (int i = 0; i < 30; ++i) {
                    // The rotation runs from 0 to 450 over the rounds, so it also passes a full
                    // turn.
                    merged.appendCopyOfPage(docA, i, 90 * round);
                    // One file is copied forwards and the other backwards, so the threads ask both
                    // sources for differing pages in turn. Each round adds 30 pages from each
                    // file, the 60 checked below.
                    merged.appendCopyOfPage(docB, 29 - i, 0);
                }
                const auto bytes = merged.writeToMemory();
                if (bytes && bytes->startsWith("%PDF-") && merged.pageCount() == 60)
                    ++whole;
            }
        };
        std::thread first(merge), second(merge);
        bool sizesRight = true;
        // Walks the 30 pages a hundred times, reading the very documents the threads copy from.
        // After one wrong answer the flag stays false and the remaining rounds ask nothing more.
        for (int i = 0; i < 3000; ++i) {
            sizesRight = sizesRight && docA.displayedSize(i % 30) == letter && docB.mediaBox(i % 30).size() == landscape
                && docA.pageCount() == 30 && docB.rotation(i % 30) == 0;
        }
        PdfDocument mine = PdfDocument::create();
        for (int i = 0; i < 30; ++i)
            QVERIFY(mine.appendCopyOfPage(docB, i, 0));
        const QString out = m_env->path("mine.pdf");
        QVERIFY(mine.writeToFile(out));
        first.join();
        second.join();
        QVERIFY(sizesRight);
        QCOMPARE(whole.load(), 12);
        QVERIFY(runTool("qpdf", {"--check", out}).contains("No syntax or stream encoding errors"));
    }

    void rendersTheShownPage()
    {
        const QString plain = m_env->path("p.pdf"), turned = m_env->path("t.pdf");
        QVERIFY(writePdf(plain, {letter}));
        QVERIFY(rotatePdf(plain, turned, 1, 90));
        const PdfDocument doc = PdfDocument::open(turned);
        // The letter page is 612 x 792, so turned by 90 it is shown as 792 x 612 and this size
        // draws it at one pixel per point.
        const QImage image = doc.renderPage(0, QSize(792, 612));
        // Kept for looking at by eye; the test does not depend on it being saved.
        image.save(outputFolder() + "/pdf-rendered-turned-page.png");
        QCOMPARE(image.size(), QSize(792, 612));
        QCOMPARE(image.pixelColor(396, 306), QColor(Qt::white));
        // Turned a quarter clockwise, the label written at the top left lands at the top right.
        auto darkIn = [&image](QRect area) {
            // QRect's bottom() and right() are the last row and column inside it, so the
            // comparisons include them. The first area below covers x from 680 to 759.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        return true;
            return false;
        };
        QVERIFY(darkIn(QRect(680, 30, 80, 120)));
        // The corner the label came from must be empty, otherwise a page drawn without its turn
        // could go unnoticed.
        QVERIFY(!darkIn(QRect(30, 30, 150, 120)));
        QVERIFY(doc.renderPage(3, QSize(10, 10)).isNull());
    }

    void rendersAnnotations()
    {
        // Stamps, highlights and filled-in form fields are annotations: a page shown without
        // them is not the page the user sees.
        const QString path = m_env->path("annotated.pdf");
        QVERIFY(writeAnnotatedPdf(path));
        const QImage image = PdfDocument::open(path).renderPage(0, QSize(200, 200));
        QVERIFY(!image.isNull());
        // Both pixels are needed: the dark centre shows that the annotation was drawn, and the
        // light corner that the whole image did not just turn dark.
        QVERIFY(qGray(image.pixel(100, 100)) < 60);
        QVERIFY(qGray(image.pixel(20, 20)) > 200);
    }

    // qpdf and the renderer share one descriptor, so hundreds of open sources stay within the
    // usual limit of open files.
    void oneDescriptorPerDocument()
    {
        const QString path = m_env->path("src.pdf");
        QVERIFY(writePdf(path, {letter}));
        // The renderer's first use loads fonts and libraries that keep files of their own.
        QVERIFY(!PdfDocument::open(path).renderPage(0, QSize(61, 79)).isNull());
        // Counted after the first drawing above, so that files the renderer keeps for itself are
        // already in the number.
        const int before = openDescriptors();
        {
            // The inner scope ends the document before the last count, which must be back at the
            // first: rendering took no second descriptor, and closing gave back the one in use.
            const PdfDocument doc = PdfDocument::open(path);
            QVERIFY(!doc.renderPage(0, QSize(61, 79)).isNull());
            QCOMPARE(openDescriptors(), before + 1);
        }
        QCOMPARE(openDescriptors(), before);
    }

    // Copied pages keep their form fields, filled in, and the merged file has a form again.
    void formsSurviveCopying()
    {
        const QString in = m_env->path("form.pdf"), out = m_env->path("merged.pdf");
        // Object 4 is both the field and its widget, so the form's /Fields and the page's /Annots
        // name the same object.
        QVERIFY(writeFile(in,
                          rawPdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
                                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Nguyen Van A)"
                                  " /Rect [20 20 180 50] /P 3 0 R >>"})));
        const PdfDocument source = PdfDocument::open(in);
        PdfDocument merged = PdfDocument::create();
        QVERIFY(merged.appendCopyOfPage(source, 0, 0));
        QVERIFY(merged.appendCopyOfPage(source, 0, 90));
        QVERIFY(merged.writeToFile(out));
        const QString plain = m_env->path("plain.pdf");
        // Written plainly, without compression or object streams, the dictionaries can be found by
        // searching the bytes; in the merged file they may be packed away.
        runTool("qpdf", {"--qdf", "--object-streams=disable", out, plain});
        QFile file(plain);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("/AcroForm"));
        QCOMPARE(text.count("/FT /Tx"), 2); // one field for each copy of the page
        QCOMPARE(text.count("(Nguyen Van A)"), 2);
    }

    // A field keeps its name, value and widgets when its pages are merged together, in any
    // order; the fields of two files that share names are told apart by renaming the later ones.
    void formFieldsSpanningPagesStayWhole_data()
    {
        // The letter names the file and the digit its page, counted from 0. The fields column
        // holds one "name=value" for each widget expected, so a field spanning both pages is
        // listed twice.
        QTest::addColumn<QStringList>("pages"); // "a0": page 0 of a.pdf
        QTest::addColumn<QStringList>("fields");
        const QStringList whole{"choice=/B", "choice=/B", "shared=u:Alice", "shared=u:Alice", "sig="};
        QTest::newRow("pages in order") << QStringList{"a0", "a1"} << whole;
        QTest::newRow("pages swapped") << QStringList{"a1", "a0"} << whole;
        QTest::newRow("a blank between") << QStringList{"a0", "blank", "a1"} << whole;
        // Page 1 carries one widget each of "shared" and "choice" as well as the signature, so
        // each name appears once and the widgets of page 0 must be gone.
        QTest::newRow("one page of them") << QStringList{"a1"} << QStringList{"choice=/B", "shared=u:Alice", "sig="};
        // The pages of the two files alternate, so the merge has to remember for each source which
        // names it has already given out: "a1" must join the fields of "a0", not those of "b0".
        QTest::newRow("another file with the same names")
            << QStringList{"a0", "b0", "a1", "b1"}
            << whole + QStringList{"choice+1=/B", "choice+1=/B", "shared+1=u:Alice", "shared+1=u:Alice", "sig+1="};
    }
    void formFieldsSpanningPagesStayWhole()
    {
        QFETCH(QStringList, pages);
        QFETCH(QStringList, fields);
        const QString a = m_env->path("a.pdf"), b = m_env->path("b.pdf"), out = m_env->path("merged.pdf");
        QVERIFY(writeFile(a, twoPageForm()));
        QVERIFY(writeFile(b, twoPageForm()));
        // The comparison with 'b' further down is used as the index: "a1" gives false, so 0 and
        // the first file, and "b1" gives 1 and the second.
        const PdfDocument sources[] = {PdfDocument::open(a), PdfDocument::open(b)};
        PdfDocument merged = PdfDocument::create();
        for (const QString &page : pages) {
            if (page == "blank")
                merged.appendBlankPage(QSizeF(200, 200), 0);
            else
                QVERIFY(merged.appendCopyOfPage(sources[page[0] == 'b'], page.mid(1).toInt(), 0));
        }
        QVERIFY(merged.writeToFile(out));
        // The rows list the fields file by file, but they are compared in sorted order. Since '+'
        // sorts before '=', "choice+1=/B" comes ahead of "choice=/B".
        fields.sort();
        QCOMPARE(formFields(out), fields); // once for each widget on a page
        const QString plain = m_env->path("plain.pdf");
        runTool("qpdf", {"--qdf", "--object-streams=disable", out, plain});
        QFile file(plain);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The flag belongs to the form and not to a field, so copying fields alone would lose it.
        QVERIFY(text.contains("/SigFlags 3"));
        // No field keeps widgets of pages left out.
        QCOMPARE(text.count("/Subtype /Widget"), fields.size());
        QVERIFY(runTool("qpdf", {"--check", out}).contains("No syntax or stream encoding errors"));
    }

    void keepsReadingTheFileItOpened()
    {
        const QString path = m_env->path("src.pdf"), other = m_env->path("other.pdf");
        QVERIFY(writePdf(path, {letter, letter, letter}));
        QVERIFY(writePdf(other, {a4}));
        const PdfDocument doc = PdfDocument::open(path);
        // On Linux a removed file stays readable through a descriptor that is still open. The path
        // then names a file with one page, so the three copies made after the swap can only come
        // from the original.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
        PdfDocument merged = PdfDocument::create();
        for (int i = 0; i < 3; ++i)
            QVERIFY(merged.appendCopyOfPage(doc, i, 0));
        const QString out = m_env->path("merged.pdf");
        QVERIFY(merged.writeToFile(out));
        QCOMPARE(PdfDocument::open(out).pageCount(), 3);
        QVERIFY(!doc.renderPage(2, QSize(61, 79)).isNull());
    }

    // More sources than descriptors to spare: those not read lately are closed and open again
    // when read, so every one is merged and drawn.
    void moreSourcesThanDescriptorsToSpare()
    {
        // The budget is shared by the whole process, so it is put back even when a check fails
        // half way.
        const int budget = ReopenableFile::budget();
        ReopenableFile::setBudget(4);
        const auto restore = qScopeGuard([budget] { ReopenableFile::setBudget(budget); });
        QList<PdfDocument> docs;
        for (int i = 0; i < 20; ++i) {
            const QString path = m_env->path(QStringLiteral("src%1.pdf").arg(i));
            // One large source, read in more than one piece.
            QVERIFY(i == 1 ? writeImagePdf(path) : writePdf(path, {i % 2 ? letter : a4}, QString::number(i)));
            docs << PdfDocument::open(path);
            QVERIFY(!docs.last().isNull());
            // All documents opened so far are still alive in the list, up to 20 of them, yet no
            // more than four may hold a descriptor.
            QVERIFY(ReopenableFile::heldCount() <= 4);
        }
        PdfDocument merged = PdfDocument::create();
        for (const PdfDocument &doc : std::as_const(docs))
            QVERIFY(merged.appendCopyOfPage(doc, 0, 0));
        const QString out = m_env->path("merged.pdf");
        QVERIFY(merged.writeToFile(out));
        QVERIFY(ReopenableFile::heldCount() <= 4);
        const PdfDocument written = PdfDocument::open(out);
        QCOMPARE(written.pageCount(), 20);
        // Odd sources are letter and even ones A4, apart from source 1, so page 19 shows that the
        // order was kept.
        QCOMPARE(written.mediaBox(19).size(), letter);
        QVERIFY(!docs[0].renderPage(0, QSize(61, 79)).isNull());

        // A closed source whose path now names another file reads nothing rather than it.
        QVERIFY(!docs[1].renderPage(0, QSize(61, 79)).isNull());
        // Eighteen other sources are read with room for four, which pushes out the descriptor that
        // docs[1] had just taken again.
        for (int i = 2; i < 20; ++i)
            QVERIFY(!docs[i].renderPage(0, QSize(8, 8)).isNull()); // docs[1] is closed again
        QVERIFY(QFile::remove(m_env->path("src1.pdf")));
        QVERIFY(writeImagePdf(m_env->path("src1.pdf")));
        PdfDocument again = PdfDocument::create();
        // Copying the page still succeeds. The replaced file shows when the page's data is needed
        // for writing, so the result of writeToFile() has to be checked too.
        QVERIFY(again.appendCopyOfPage(docs[1], 0, 0));
        QVERIFY(!again.writeToFile(m_env->path("again.pdf")));
    }

    // Descriptors used up elsewhere in the process: the open says so instead of "not a PDF".
    void noDescriptorLeftIsSaid()
    {
        const QString path = m_env->path("src.pdf");
        QVERIFY(writePdf(path, {letter}));
        struct rlimit saved { };
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        QList<int> held;
        {
            // Runs at the end of the inner scope, also after a failed check: it closes the held
            // descriptors and lifts the limit before the last open below.
            const auto restore = qScopeGuard([&] {
                for (const int fd : std::as_const(held))
                    ::close(fd);
                ::setrlimit(RLIMIT_NOFILE, &saved);
            });
            struct rlimit low = saved;
            // Just above what is in use, so a few duplicates fill it. Only the soft limit is
            // lowered; the hard one stays, and so the process may raise it again.
            low.rlim_cur = rlim_t(openDescriptors() + 8);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
            int fd;
            // A new descriptor must lie below the soft limit, so dup() fails once no number is
            // free and the loop ends there.
            while ((fd = ::dup(0)) >= 0)
                held << fd;
            PdfOpenStatus status = PdfOpenStatus::opened;
            QVERIFY(PdfDocument::open(path, &status).isNull());
            QCOMPARE(status, PdfOpenStatus::tooManyOpen);
        }
        // The same file opens once descriptors are free again, so the refusal came from the
        // shortage and leaves nothing behind.
        QVERIFY(!PdfDocument::open(path).isNull());
    }

    // A small file whose drawing instructions unpack far beyond what any page needs is not
    // handed to the renderer; its other pages are drawn.
    void pageThatUnpacksBeyondTheLimitIsNotDrawn()
    {
        const qint64 saved = PdfDocument::drawnContentLimit();
        // One mebibyte, against the three that the first page unpacks to. The setting is static,
        // so the guard must restore it for later tests.
        PdfDocument::setDrawnContentLimit(1 << 20);
        const auto restore = qScopeGuard([saved] { PdfDocument::setDrawnContentLimit(saved); });
        // qCompress() puts four bytes of length before the zlib data. /FlateDecode expects the
        // zlib data alone, so mid(4) drops them.
        const QByteArray packed = qCompress(QByteArray(3 << 20, ' ') + "0 0 m 10 10 l S\n", 9).mid(4);
        const QByteArray small = "0 g 10 10 80 80 re f\n";
        const QString path = m_env->path("bomb.pdf");
        QVERIFY(writeFile(
            path,
            rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
                    "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
                        + "\nendstream",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>",
                    "<< /Length " + QByteArray::number(small.size()) + " >>\nstream\n" + small + "\nendstream"})));
        // The file itself stays small, so its size cannot be what gives the page away.
        QVERIFY(QFileInfo(path).size() < 100000);
        const PdfDocument doc = PdfDocument::open(path);
        QCOMPARE(doc.pageCount(), 2);
        QVERIFY(!doc.contentWithin(0, 1 << 20));
        QVERIFY(doc.contentWithin(1, 1 << 20));
        QVERIFY(doc.renderPage(0, QSize(50, 50)).isNull());
        const QImage drawn = doc.renderPage(1, QSize(50, 50));
        QVERIFY(!drawn.isNull());
        // The page is drawn at half size, so pixel (25, 25) is the point (50, 50), inside the
        // black square from 10 to 90.
        QVERIFY(qGray(drawn.pixel(25, 25)) < 60);
    }

    // What a page draws through its resources counts as well: the instructions of its forms, at
    // any depth, and the pixels its images claim, which a renderer allocates before decoding.
    void pageWhoseResourcesUnpackBeyondTheLimitIsNotDrawn_data()
    {
        // The test writes content as the page's own instructions and numbers the row's objects
        // from 5, which is why the resources refer to 5 and a nested form to 6.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("resources");
        QTest::addColumn<QList<QByteArray>>("objects");
        QTest::addColumn<bool>("drawn");
        // Makes one stream object, and /Length has to be the size of the stored bytes, so it is
        // taken after packing.
        const auto stream = [](const QByteArray &dictionary, const QByteArray &data, bool packed) {
            const QByteArray bytes = packed ? qCompress(data, 9).mid(4) : data;
            return "<< " + dictionary + (packed ? " /Filter /FlateDecode" : "") + " /Length "
                + QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
        };
        const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
        const QByteArray fill = "0 g 10 10 80 80 re f\n";
        const QByteArray spaces = QByteArray(3 << 20, ' ');
        QTest::newRow("small form") << QByteArray("/F1 Do") << QByteArray("<< /XObject << /F1 5 0 R >> >>")
                                    << QList<QByteArray>{stream(form, fill, false)} << true;
        QTest::newRow("form that unpacks beyond")
            << QByteArray("/F1 Do") << QByteArray("<< /XObject << /F1 5 0 R >> >>")
            << QList<QByteArray>{stream(form, spaces + fill, true)} << false;
        // The outer form has only a few bytes of its own; the excess lies in object 6, found by
        // following the form's own resources.
        QTest::newRow("form within a form that unpacks beyond")
            << QByteArray("/F1 Do") << QByteArray("<< /XObject << /F1 5 0 R >> >>")
            << QList<QByteArray>{stream(form + " /Resources << /XObject << /F2 6 0 R >> >>", "/F2 Do\n", false),
                                 stream(form, spaces + fill, true)}
            << false;
        // The form's resources name the form itself, so following them without remembering what
        // was visited would not end. Its instructions are few, so the page must still be drawn.
        QTest::newRow("form that draws itself")
            << QByteArray("/F1 Do") << QByteArray("<< /XObject << /F1 5 0 R >> >>")
            << QList<QByteArray>{stream(form + " /Resources << /XObject << /F1 5 0 R >> >>", fill, false)} << true;
        const QByteArray image = "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8";
        // At one byte a pixel this image is 250,000 bytes, well within the limit of 1,048,576.
        QTest::newRow("image of its size")
            << QByteArray("q 100 0 0 100 0 0 cm /I1 Do Q") << QByteArray("<< /XObject << /I1 5 0 R >> >>")
            << QList<QByteArray>{stream(image + " /Width 500 /Height 500", QByteArray(500 * 500, '\0'), true)} << true;
        // The data unpacks to 1000 bytes, but the stated size asks for 3,600,000,000 at one byte a
        // pixel. The row fails if the unpacked data is measured instead of the claim.
        QTest::newRow("image that claims 60000 x 60000 pixels")
            << QByteArray("q 100 0 0 100 0 0 cm /I1 Do Q") << QByteArray("<< /XObject << /I1 5 0 R >> >>")
            << QList<QByteArray>{stream(image + " /Width 60000 /Height 60000", QByteArray(1000, '\0'), true)} << false;
    }
    void pageWhoseResourcesUnpackBeyondTheLimitIsNotDrawn()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, resources);
        QFETCH(QList<QByteArray>, objects);
        QFETCH(bool, drawn);
        const qint64 saved = PdfDocument::drawnContentLimit();
        PdfDocument::setDrawnContentLimit(1 << 20);
        const auto restore = qScopeGuard([saved] { PdfDocument::setDrawnContentLimit(saved); });
        const QString path = m_env->path("resources.pdf");
        // These are objects 1 to 4, and the row's own follow. Another object added here would
        // break the numbers used in the rows.
        QList<QByteArray> all{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources " + resources + " >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
        all += objects;
        QVERIFY(writeFile(path, rawPdf(all)));
        QVERIFY(QFileInfo(path).size() < 100000);
        const PdfDocument doc = PdfDocument::open(path);
        QCOMPARE(doc.pageCount(), 1);
        QCOMPARE(doc.contentWithin(0, 1 << 20), drawn);
        // The check and the renderer must agree: a page over the limit gives a null image, and one
        // within it is drawn.
        QCOMPARE(doc.renderPage(0, QSize(50, 50)).isNull(), !drawn);
    }

    void readsTheTextOfEveryPage()
    {
        const QString path = m_env->path("words.pdf");
        QVERIFY(writePdf(path, {letter, a4}, "Báo cáo"));
        const PdfDocument opened = PdfDocument::open(path);
        const auto text = opened.text();
        QVERIFY(text);
        // Pages are separated by one line break, so two pages split into two pieces, each with the
        // label of its page.
        const QStringList pages = text->split(QLatin1Char('\n'));
        QVERIFY2(pages.size() == 2 && pages[0].contains("Báo cáo page 1") && pages[1].contains("Báo cáo page 2"),
                 qPrintable(*text));

        // A document built in memory is read from the bytes it would write.
        PdfDocument built = PdfDocument::create();
        // The label was written into the page, so the copy still reads "page 2" although it is the
        // first page here.
        QVERIFY(built.appendCopyOfPage(opened, 1, 90));
        QVERIFY(built.text().value_or(QString()).contains("Báo cáo page 2"));
        built.appendBlankPage(QSizeF(100, 100), 0);
        // A blank page has no text but keeps its place as an empty piece, so pieces can still be
        // matched to pages by index.
        QCOMPARE(built.text().value_or(QString()).split(QLatin1Char('\n')).size(), 2);
        // A null document gives no value at all, which callers can tell from a document whose text
        // is empty.
        QVERIFY(!PdfDocument().text());
    }

private:
    // Set only between init() and cleanup().
    std::unique_ptr<TestEnvironment> m_env;
};

// The .moc file is included below because a class with Q_OBJECT declared in a source file needs
// its generated code compiled in the same file.
QTEST_MAIN(PdfDocumentTest)
#include "tst_PdfDocument.moc"
