/*
 * Exercises how a merge of PDF files is built, saved, compressed and measured for size, by driving
 * a merge model and reading back the files it writes. Tests add files, choose the save path
 * through fake panels that answer at once, and then wait for the saver's busy text to clear before
 * they look at the result. Building and estimating run on a worker pool, while delays run on a
 * manual clock, so a test advances the clock for the preview and estimate delays and lets the
 * event loop run for worker results. Environment and clock are made anew around each test, and
 * background work is drained before they go.
 */
#include "ManualTime.h"
#include "PDFMergeModel.h"
#include "PDFMergePanels.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "PrivateTemp.h"
#include "Runtime.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

using namespace qb;
using namespace qb::test;

namespace {

// Answers from preset fields and calls done before returning, so a save gets past the choice of
// destination inside the save() call itself and tests can check the busy text on the very next
// line. Tests declare it before the model, so it is destroyed after the model that was given its
// address.
class FakePanels final : public PDFMergePanels
{
public:
    void chooseFilesToAdd(const LiveText &, const LiveText &, std::function<void(const QStringList &)> done) override
    {
        done(openAnswer);
    }
    void chooseSaveDestination(const QString &name, const QString &folder,
                               std::function<void(const std::optional<QString> &)> done) override
    {
        // Kept so a test can see what was proposed; a name that is still empty after a save means
        // the destination was not asked for.
        proposedName = name;
        startFolder = folder;
        done(saveAnswer);
    }
    void reveal(const QString &path) override { revealed << path; }

    QStringList openAnswer;
    // No value stands for the user cancelling the dialog, so a test that wants a file written has
    // to set this before it calls save().
    std::optional<QString> saveAnswer;
    QString proposedName, startFolder;
    QStringList revealed;
};

// Names of what is left in a folder. Hidden entries and subfolders count too, so a staging file
// with a leading dot would show up, and a folder that does not exist gives an empty list.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs init() before and cleanup() after each test, and once per row for a test with a
// matching _data function. A failed QVERIFY or QCOMPARE returns from the function it stands in, so
// code that has to run afterwards needs a guard or must come before the check.
class PDFMergeOutputTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_time = std::make_unique<test::ManualTime>();
        // Estimates and most saves need no Ghostscript; the tests that do put it back.
        PDFCompressor::setGhostscriptSearchList(QStringList{});
    }
    void cleanup()
    {
        // The order matters: jobs may still use the temporary folder, so they finish first, then
        // the results they queued for this thread are delivered, and the clock and the environment
        // go last.
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        PDFCompressor::setGhostscriptSearchList(std::nullopt);
        m_time.reset();
        m_env.reset();
    }

    void buildsPagesInOrderWithRotations()
    {
        PDFMergeModel model;
        const QString a = m_env->path("a.pdf"), turned = m_env->path("b.pdf");
        QVERIFY(writePdf(a, {letter, a4}, "A"));
        QVERIFY(writePdf(m_env->path("b0.pdf"), {landscape}, "B"));
        QVERIFY(rotatePdf(m_env->path("b0.pdf"), turned, 1, 90));
        model.addURLs({a, turned});
        // An explicit empty list gives a document without pages; it is not taken as a request for
        // the model's own pages, which the call without arguments builds in
        // estimatesAfterPagesSettle().
        QVERIFY(model.document().buildMergedDocument(QList<MergePage>{}).pageCount() == 0);

        // A1 A2 B1, then B1 turned 270 by the user, a blank after it, a blank at the head.
        QList<MergePage> slotList = model.document().pages();
        slotList[2].rotation = 270;
        slotList.append(MergePage{QUuid::createUuid(), {}, 0, 90});
        slotList.prepend(MergePage{QUuid::createUuid(), {}, 0, 0});
        // Uses the first page of A a second time. After the prepend, index 0 is the blank and
        // index 1 is A1, so the list ends up as blank, A1, A2, B1, blank, A1: six pages.
        slotList.append(slotList[1]);
        const QString out = m_env->path("merged.pdf");
        QVERIFY(model.document().buildMergedDocument(slotList).writeToFile(out));
        QCOMPARE(runTool("qpdf", {"--show-npages", out}).trimmed(), QByteArray("6"));
        const PdfDocument back = PdfDocument::open(out);
        // Media boxes are compared unrotated. The blank at the head has no page before it and gets
        // a4, and the blank after B1 takes B1's landscape box.
        const QList<QSizeF> sizes{a4, letter, a4, landscape, landscape, letter};
        // The user's turn is added to the one in the file: B1 has 90 already, and 90 + 270 = 360,
        // which is 0. The blank after it takes B1's size but not its turn, and keeps its own 90.
        const QList<int> rotations{0, 0, 0, 0, 90, 0};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(back.mediaBox(i).size(), sizes[i]);
            QCOMPARE(back.rotation(i), rotations[i]);
        }
        QCOMPARE(model.document().sources()[1].document.rotation(0), 90); // the input keeps its own
        QVERIFY(runTool("qpdf", {"--check", out}).contains("No syntax or stream encoding errors"));
    }

    void blankPageSizes()
    {
        PDFMergeModel model;
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter}));
        model.addURLs({a});
        const MergePage page = model.document().pages().first();
        const MergePage blank{QUuid::createUuid(), {}, 0, 0};
        // A blank takes the size of the nearest real page before it. At index 0 there is none, so
        // a4 is the fallback; at index 2 the search passes over the blank at index 1 and finds the
        // letter page at index 0.
        QCOMPARE(model.document().blankPageSize(0, {blank}), a4);
        QCOMPARE(model.document().blankPageSize(1, {page, blank}), letter);
        QCOMPARE(model.document().blankPageSize(2, {page, blank, blank}), letter);
        // The page in the list now points to a source that is gone, so its size can no longer be
        // looked up and the blank falls back to a4.
        model.document().removeSource(model.document().sources().first().id);
        QCOMPARE(model.document().blankPageSize(2, {page, blank, blank}), a4);
        // The model has no sources left here, and lists of blanks still build, with one page per
        // slot even though both slots in the first list share one id.
        const PdfDocument one = model.document().buildMergedDocument(QList<MergePage>{blank, blank});
        const PdfDocument two = model.document().buildMergedDocument(QList<MergePage>{blank});
        QCOMPARE(one.pageCount(), 2);
        QCOMPARE(two.pageCount(), 1);
    }

    void savesTheWholeMerge()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString a = m_env->path("in/a.pdf");
        QDir().mkpath(m_env->path("in"));
        QVERIFY(writePdf(a, {letter, letter, a4}));
        model.addURLs({a});
        panels.saveAnswer = m_env->path("out/Kết quả.pdf");
        QDir().mkpath(m_env->path("out"));
        // The destination exists already, so this save also covers replacing a file.
        QVERIFY(writeFile(*panels.saveAnswer, "an older file"));
        QSignalSpy busy(&model.saver(), &PDFMergeSaver::busyTextChanged);
        model.saver().save(false);
        // With no output name set, the proposal comes from the source's name, a.pdf, plus a
        // suffix, and the dialog starts in the source's folder.
        QCOMPARE(panels.proposedName, QStringLiteral("a - hợp nhất.pdf"));
        QCOMPARE(panels.startFolder, m_env->path("in"));
        QCOMPARE(model.saver().busyText(), QStringLiteral("Đang lưu…"));
        QTRY_VERIFY(!model.saver().busyText());
        const PdfDocument saved = PdfDocument::open(*panels.saveAnswer);
        QCOMPARE(saved.pageCount(), 3);
        // The title follows the name chosen in the dialog without its extension, not the name that
        // was proposed.
        QCOMPARE(saved.title(), QStringLiteral("Kết quả"));
        QCOMPARE(saved.creator(), QStringLiteral("Quillbrook"));
        QVERIFY(model.message()->startsWith(QStringLiteral("Đã lưu Kết quả.pdf (")));
        // The saved file is revealed by default; tests that expect no reveal after a good save
        // turn this off with setOpenAfterSave(false).
        QCOMPARE(panels.revealed, QStringList{*panels.saveAnswer});
        // Just the finished file may remain, both beside the destination and in the private
        // temporary folder, so whatever the save staged on the way has been moved or removed.
        QCOMPARE(leftovers(m_env->path("out")), QStringList{"Kết quả.pdf"});
        QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
    }

    // The merge is built and written on the worker pool, from the slots as they were when the
    // save was asked for: with every worker held, nothing is written before they are let go, and
    // pages removed meanwhile are still in the saved file.
    void savesOffTheGuiThreadAsAsked()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        model.saver().setOpenAfterSave(false);
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter, a4, landscape}));
        model.addURLs({a});
        panels.saveAnswer = m_env->path("out.pdf");
        {
            // The workers are held until this block ends, which leaves the job queued while the
            // test changes the model.
            HeldWorkers held;
            model.saver().save(false);
            QCOMPARE(model.saver().busyText(), QStringLiteral("Đang lưu…"));
            QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
            // The job must not depend on the live document: the source and its three pages leave
            // the model here, and the file is still expected to have 3 pages.
            model.document().removeSource(model.document().sources().first().id);
            QVERIFY(model.document().pages().isEmpty());
        }
        QTRY_VERIFY(!model.saver().busyText());
        QVERIFY2(model.message()->startsWith(QStringLiteral("Đã lưu out.pdf (")), qPrintable(*model.message()));
        QCOMPARE(PdfDocument::open(*panels.saveAnswer).pageCount(), 3);
        QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
    }

    // A merge that cannot be written in the background (its temporary folder went away before
    // the job ran) is reported as such, and nothing is placed.
    void mergeUnwritableInTheBackground()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter, a4}));
        model.addURLs({a});
        panels.saveAnswer = m_env->path("out.pdf");
        {
            HeldWorkers held;
            model.saver().save(false);
            // Confirms that the save got past its checks and queued a job before the folder is
            // removed; otherwise the failure would come from the immediate path that
            // unwritableMergeIsReported() covers.
            QVERIFY(model.saver().busyText());
            QVERIFY(QDir(*privateTempFolder()).removeRecursively());
        }
        QTRY_VERIFY(!model.saver().busyText());
        QCOMPARE(model.message(), QStringLiteral("Không ghi được PDF"));
        QCOMPARE(model.messageKind(), MergeMessageKind::failure);
        QVERIFY(!QFileInfo::exists(*panels.saveAnswer));
        QVERIFY(panels.revealed.isEmpty());
    }

    void saveMessages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<bool>("selectSome");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("message");
        // A name of nothing but spaces counts as no name, so the default is proposed.
        QTest::newRow("blank name") << "   " << false << false << false << "Hợp nhất.pdf"
                                    << "Đã lưu";
        // The name is trimmed at both ends, including the line break, before the suffix for an
        // extract is added.
        QTest::newRow("extract") << " Hồ sơ \n"
                                 << true << true << false << "Hồ sơ - trích trang.pdf"
                                 << "Đã lưu";
        QTest::newRow("extract blank name") << "" << true << true << false << "Hợp nhất - trích trang.pdf"
                                            << "Đã lưu";
        // The empty proposal shows that the save stops before the destination is asked for, unlike
        // the cancelled row, where x.pdf has already been proposed.
        QTest::newRow("nothing selected") << "x" << true << false << false << ""
                                          << "Chưa chọn trang nào";
        QTest::newRow("cancelled") << "x" << false << false << true << "x.pdf"
                                   << "";
    }
    void saveMessages()
    {
        QFETCH(QString, name);
        QFETCH(bool, selectedOnly);
        QFETCH(bool, selectSome);
        QFETCH(bool, cancel);
        QFETCH(QString, proposed);
        QFETCH(QString, message);
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        model.saver().setOpenAfterSave(false);
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter, a4, landscape}));
        model.addURLs({a});
        model.saver().setOutputName(name);
        if (selectSome)
            model.selection().selectParity(false);
        if (!cancel)
            panels.saveAnswer = m_env->path("saved.pdf");
        model.saver().save(selectedOnly);
        QCOMPARE(panels.proposedName, proposed);
        // Passes at once when no job was started, as with nothing selected or a cancelled dialog.
        QTRY_VERIFY(!model.saver().busyText());
        // Compares just the start of the message, because the rows give no more than its opening
        // words.
        QCOMPARE(model.message().value_or(QString()).left(message.size()), message);
        QVERIFY(panels.revealed.isEmpty());
        if (message == "Đã lưu") {
            const PdfDocument saved = PdfDocument::open(m_env->path("saved.pdf"));
            QCOMPARE(saved.pageCount(), selectedOnly ? 1 : 3);
            QCOMPARE(saved.mediaBox(0).size(), selectedOnly ? a4 : letter);
        }
    }

    void saveWithNoPages()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        model.saver().save(false);
        QCOMPARE(model.message(), QStringLiteral("Chưa có trang nào để lưu"));
        // The check for pages comes before the dialog, so no destination is proposed.
        QVERIFY(panels.proposedName.isEmpty());
    }

    void compressedSaveMessages_data()
    {
        QTest::addColumn<bool>("images");
        QTest::addColumn<bool>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("made smaller") << true << false << "Đã lưu out.pdf: ";
        QTest::newRow("already compact") << false << false << "Đã lưu out.pdf (";
        // Without Ghostscript a form could only be redrawn as pictures, losing its fields.
        QTest::newRow("form kept") << true << true << "Đã lưu out.pdf (";
    }
    void compressedSaveMessages()
    {
        QFETCH(bool, images);
        QFETCH(bool, form);
        QFETCH(QString, message);
        // The form row has to run with no Ghostscript to be found, while the other two use the
        // default search, so init()'s setting is replaced either way.
        PDFCompressor::setGhostscriptSearchList(form ? std::optional<QStringList>(QStringList{}) : std::nullopt);
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString in = m_env->path("in.pdf");
        // The form flag wins over images: the "form kept" row sets both and still gets a form
        // file.
        QVERIFY(form ? writeFormPdf(in) : images ? writeImagePdf(in) : writePdf(in, {letter}));
        model.addURLs({in});
        model.saver().setCompression(PDFCompressLevel::small);
        panels.saveAnswer = m_env->path("out.pdf");
        model.saver().save(false);
        // The busy text tells the two kinds of save apart: with a compression level set it speaks
        // of compressing, without one of saving.
        QCOMPARE(model.saver().busyText(), QStringLiteral("Đang nén…"));
        // Compression can take far longer than the 5 seconds QTRY_VERIFY waits by default, hence
        // the limit of 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!model.saver().busyText(), 60000);
        QVERIFY2(model.message()->startsWith(message), qPrintable(*model.message()));
        if (form)
            QVERIFY(model.message()->endsWith(QStringLiteral("giữ nguyên để không mất các ô biểu mẫu")));
        else if (images)
            QVERIFY(model.message()->contains(QStringLiteral("(giảm ")));
        else
            QVERIFY(model.message()->endsWith(QStringLiteral("file đã gọn sẵn, không cần nén thêm")));
        // When compression brings nothing the merge is kept as it is, and rewriting a file can add
        // a little to it. The 4096 bytes allow for that but would catch a compressed result that
        // grew.
        QVERIFY(PDFCompressor::fileSize(m_env->path("out.pdf")) <= PDFCompressor::fileSize(in) + 4096);
    }

    // An XFA form stays with its file saved whole; merged with another file it is left out, and
    // the result says so.
    void xfaFormKeptOnlyWhole_data()
    {
        QTest::addColumn<bool>("withOther");
        // The level travels as an int, so the enum itself needs no meta type for the test table,
        // and is cast back before use.
        QTest::addColumn<int>("level");
        QTest::newRow("the file whole") << false << int(PDFCompressLevel::none);
        QTest::newRow("the file whole, compressed") << false << int(PDFCompressLevel::small);
        QTest::newRow("with another file") << true << int(PDFCompressLevel::none);
    }
    void xfaFormKeptOnlyWhole()
    {
        QFETCH(bool, withOther);
        QFETCH(int, level);
        PDFCompressor::setGhostscriptSearchList(std::nullopt);
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString form = m_env->path("form.pdf"), other = m_env->path("other.pdf");
        QVERIFY(writeFormPdf(form, false, true));
        QVERIFY(writePdf(other, {letter}));
        model.addURLs(withOther ? QStringList{form, other} : QStringList{form});
        model.saver().setCompression(PDFCompressLevel(level));
        panels.saveAnswer = m_env->path("out.pdf");
        model.saver().save(false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.saver().busyText(), 60000);
        QVERIFY2(model.message()->startsWith("Đã lưu out.pdf"), qPrintable(*model.message()));
        // Both checks compare against withOther, so each row tests both directions: the note about
        // the dropped form has to be there exactly when another file was added, and the form has
        // to be in the output exactly when none was.
        QCOMPARE(model.message()->endsWith(" – biểu mẫu XFA bị bỏ: chỉ giữ được khi lưu nguyên một file"), withOther);
        QCOMPARE(hasXfaForm(*panels.saveAnswer), !withOther);
    }

    void failedReplaceKeepsTheOldFile()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter}));
        model.addURLs({a});
        // A folder where the file should go cannot be replaced by a file.
        const QString target = m_env->path("out/taken.pdf");
        // Writing keep.txt below it makes taken.pdf a folder, and one with content, so a replace
        // that deleted it first would be noticed.
        QVERIFY(writeFile(target + "/keep.txt", "kept"));
        panels.saveAnswer = target;
        model.saver().save(false);
        QTRY_VERIFY(!model.saver().busyText());
        QCOMPARE(model.message().value_or(QString()),
                 QStringLiteral("Không lưu được file: ở đó đã có một thư mục tên taken.pdf"));
        QVERIFY(QFileInfo(target + "/keep.txt").isFile());
        // The merge itself succeeded and just the placing failed, so the written file has to be
        // cleaned up in both folders.
        QCOMPARE(leftovers(m_env->path("out")), QStringList{"taken.pdf"});
        QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
        QVERIFY(panels.revealed.isEmpty());
    }

    void unwritableMergeIsReported()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter}));
        model.addURLs({a});
        exposeTempFolder(true); // a temporary folder others could read is not used
        panels.saveAnswer = m_env->path("out.pdf");
        // The unusable folder is noticed inside save(), before a job is queued, so the message is
        // checked without waiting. In mergeUnwritableInTheBackground() the folder goes away later
        // and the job reports it.
        model.saver().save(false);
        // Restored before the checks, since a failed check would leave the function early.
        exposeTempFolder(false);
        QCOMPARE(model.message(), QStringLiteral("Không ghi được PDF"));
        QVERIFY(!model.saver().busyText());
        QVERIFY(!QFileInfo::exists(m_env->path("out.pdf")));
    }

    void saveOverOneOfItsSources()
    {
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        const QString a = m_env->path("a.pdf"), b = m_env->path("b.pdf");
        QVERIFY(writePdf(a, {letter, letter}, "A"));
        QVERIFY(writePdf(b, {landscape, landscape, landscape}, "B"));
        model.addURLs({a, b});
        // Opened before the save, to have the original pages of a.pdf to compare with once its
        // path holds the merge.
        const PdfDocument old = PdfDocument::open(a);
        panels.saveAnswer = a;
        model.saver().save(false);
        QTRY_VERIFY(!model.saver().busyText());
        // The 2 pages of A and the 3 of B, now under A's path.
        QCOMPARE(PdfDocument::open(a).pageCount(), 5);

        // The model still holds the file as it was when added, and its page helper is handed
        // that file: a page not drawn yet is drawn from it, not from the file saved over it; the
        // other source's pages are drawn as before.
        m_time->scheduler.advance(250ms);
        QTRY_COMPARE(model.preview().pageCount, 5);
        // Index 1 is the second page of A, whose file was saved over; index 2 is the first page of
        // B, whose file was not touched.
        const MergePage replaced = model.document().pages()[1], kept = model.document().pages()[2];
        // The first call asks for the drawing, which is made in the background; the image is taken
        // by a second call once nothing is pending.
        model.thumbnail(replaced);
        QTRY_VERIFY(!model.thumbnailPending(replaced));
        const QImage drawn = model.thumbnail(replaced);
        QCOMPARE(model.thumbnailProblem(replaced), QString());
        QCOMPARE(drawn, old.renderPage(1, drawn.size()));
        // The page is fitted into a box of 240 by 320 with its proportions kept, and the size is
        // then rounded to whole pixels.
        QCOMPARE(drawn.size(), letter.scaled(QSizeF(240, 320), Qt::KeepAspectRatio).toSize());
        model.thumbnail(kept);
        QTRY_VERIFY(!model.thumbnail(kept).isNull());
        panels.saveAnswer = m_env->path("again.pdf");
        model.saver().save(false);
        QTRY_VERIFY(!model.saver().busyText());
        const PdfDocument again = PdfDocument::open(m_env->path("again.pdf"));
        QCOMPARE(again.pageCount(), 5);
        // A second save still reads A as it was when added: its second page is letter and B starts
        // right after it, at index 2.
        QCOMPARE(again.mediaBox(1).size(), letter);
        QCOMPARE(again.mediaBox(2).size(), landscape);
    }

    void sampleIndexes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("indexes");
        // Sample i of 16 is i * count / 16, rounded down. For 25 pages, i = 3 gives 75 / 16 = 4
        // and i = 15 gives 375 / 16 = 23.
        QTest::newRow("25") << 25 << QList<int>{0, 1, 3, 4, 6, 7, 9, 10, 12, 14, 15, 17, 18, 20, 21, 23};
        QTest::newRow("100") << 100 << QList<int>{0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93};
    }
    void sampleIndexes()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, indexes);
        QCOMPARE(PDFSizeEstimator::estimateSampleIndexes(count), indexes);
    }

    // Runs of slots, each a count and a source letter ("-": blank pages), e.g. "40A 2B".
    void sampleOverSources_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QList<int>>("indexes");
        // A short file after a long one: the even rule alone would pick none of its pages.
        QTest::newRow("short file at the end")
            << "40A 2B" << QList<int>{0, 2, 5, 8, 11, 14, 17, 20, 22, 25, 28, 31, 34, 37, 40, 41};
        QTest::newRow("one source, as the even rule")
            << "25A" << QList<int>{0, 1, 3, 4, 6, 7, 9, 10, 12, 14, 15, 17, 18, 20, 21, 23};
        // A source's slots are one group wherever they stand; blank pages are a group too.
        QTest::newRow("interleaved, with blanks")
            << "10A 1- 10B 10A" << QList<int>{0, 2, 4, 6, 8, 10, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29};
        // More sources than sample slots: one page of sources spread over their order.
        QTest::newRow("thirty two sources")
            << "2A 2B 2C 2D 2E 2F 2G 2H 2I 2J 2K 2L 2M 2N 2O 2P 2Q 2R 2S 2T 2U 2V 2W 2X 2Y 2Z 2a 2b 2c 2d 2e 2f"
            << QList<int>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60};
    }
    void sampleOverSources()
    {
        QFETCH(QString, runs);
        QFETCH(QList<int>, indexes);
        // One id per letter, so a letter that comes back in a later run is the same source. Case
        // counts: 2A and 2a are two sources.
        QHash<QChar, QUuid> ids;
        QList<QUuid> slotSources;
        for (const QString &run : runs.split(QLatin1Char(' '))) {
            // The last character is the source and the rest the count: "40A" adds 40 slots with
            // the id of A.
            const QChar source = run.back();
            if (source != QLatin1Char('-') && !ids.contains(source))
                ids.insert(source, QUuid::createUuid());
            for (int i = 0; i < run.chopped(1).toInt(); ++i)
                slotSources.append(ids.value(source)); // blank pages: the null id
        }
        const QList<int> sample = PDFSizeEstimator::estimateSampleIndexes(slotSources);
        QCOMPARE(sample, indexes);
        QCOMPARE(QSet<int>(sample.begin(), sample.end()).size(), 16);
    }

    void estimatesAfterPagesSettle_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("approx");
        QTest::newRow("24 pages, measured whole") << 24 << false;
        QTest::newRow("25 pages, sampled") << 25 << true;
    }
    void estimatesAfterPagesSettle()
    {
        QFETCH(int, pages);
        QFETCH(bool, approx);
        PDFMergeModel model;
        const PDFSizeEstimator &estimator = model.estimator();
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, QList<QSizeF>(pages, QSizeF(100, 100))));
        model.addURLs({a});
        m_time->scheduler.advance(250ms);
        // Work counts as under way from here, though no figure exists until the estimate's own
        // delay has passed.
        QVERIFY(estimator.estimating());
        QVERIFY(estimator.estimates().isEmpty());
        QTRY_VERIFY(!model.previewPending()); // the preview is in, the delay is not over
        // 1.19 s and then 10 ms more make 1.2 s, so the two steps pin the delay from both sides:
        // no figure just before it ends, the first one when it does.
        m_time->scheduler.advance(1.19s);
        QCoreApplication::processEvents();
        QVERIFY(estimator.estimates().isEmpty());
        m_time->scheduler.advance(10ms);
        QCOMPARE(estimator.estimates().size(), 1);
        // Writes the same merge independently. The uncompressed figure has to equal that file's
        // size and the preview's byte count, so it is exact even when the other levels are
        // sampled.
        const PdfDocument full = model.document().buildMergedDocument();
        const QString fullPath = m_env->path("full.pdf");
        QVERIFY(full.writeToFile(fullPath));
        QCOMPARE(estimator.estimates().value(PDFCompressLevel::none), PDFCompressor::fileSize(fullPath));
        QCOMPARE(estimator.estimates().value(PDFCompressLevel::none), model.preview().bytes.size());
        QCOMPARE(estimator.estimateApprox(), approx);
        QTRY_VERIFY_WITH_TIMEOUT(!estimator.estimating(), 60000);
        QCOMPARE(estimator.estimates().size(), 5);
        // Vector pages redrawn as pictures only grow: every level keeps the full size.
        for (PDFCompressLevel level : PDFCompressLevels::allCases) {
            // A level without a figure would read as 0 here and fail, so this also shows that each
            // level has one.
            QCOMPARE(estimator.estimates().value(level), estimator.estimates().value(PDFCompressLevel::none));
            QVERIFY(!estimator.estimateSaving(level));
        }
        QVERIFY(!estimator.estimateText(PDFCompressLevel::none)->startsWith("≈"));
        QCOMPARE(estimator.estimateText(PDFCompressLevel::tiny)->startsWith("≈"), approx);
        QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
    }

    void staleEstimatesAreDropped()
    {
        PDFMergeModel model;
        const PDFSizeEstimator &estimator = model.estimator();
        const QString a = m_env->path("a.pdf");
        QVERIFY(writeImagePdf(a, 2));
        model.addURLs({a});
        m_time->scheduler.advance(250ms);
        QTRY_VERIFY(!model.previewPending());
        m_time->scheduler.advance(1.2s); // the run starts
        QVERIFY(estimator.estimating());
        // auto makes a copy, so the comparison further down is against the figures as they were at
        // this point.
        const auto started = estimator.estimates();
        QCOMPARE(started.size(), 1);
        model.deletePages({{model.document().pages().first().id}});
        // 250 ms is enough for the new preview but not for the 1.2 s before a new estimate, so the
        // first run is outdated while the second has not begun.
        m_time->scheduler.advance(250ms); // a newer arrangement takes over before any figure arrives
        QTRY_VERIFY(!model.previewPending());
        // Lets the outdated jobs finish and their results be delivered; had they been accepted,
        // estimates() would differ from the copy.
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        QCOMPARE(estimator.estimates(), started);
        QVERIFY(estimator.estimating());
        QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
        // The second run now starts and brings all five figures, with a real saving at the
        // smallest level because the remaining page is a picture.
        m_time->scheduler.advance(1.2s);
        QTRY_VERIFY_WITH_TIMEOUT(!estimator.estimating(), 60000);
        QCOMPARE(estimator.estimates().size(), 5);
        QVERIFY(estimator.estimateSaving(PDFCompressLevel::tiny).value_or(0) > 0);
    }

    void failedWriteClearsEstimates()
    {
        PDFMergeModel model;
        const PDFSizeEstimator &estimator = model.estimator();
        const QString a = m_env->path("a.pdf");
        QVERIFY(writePdf(a, {letter, letter}));
        model.addURLs({a});
        // Covers the 250 ms of the preview and the 1.2 s of the estimate in one step.
        m_time->scheduler.advance(1.45s);
        QTRY_VERIFY_WITH_TIMEOUT(!estimator.estimating(), 60000);
        QCOMPARE(estimator.estimates().size(), 5);
        exposeTempFolder(true);
        model.rotatePages(90);
        m_time->scheduler.advance(1.45s);
        QTRY_VERIFY(!estimator.estimating()); // once the preview is in
        exposeTempFolder(false);
        // The five figures belong to the pages before the turn, so a run that cannot write its
        // files has to clear them instead of leaving them on show.
        QVERIFY(estimator.estimates().isEmpty());
    }

    // Hundreds and thousands of sources under the usual soft limit of 1024 descriptors (the
    // program raises it; this test keeps it): every file opens, and the save reads them all.
    void manySourcesUnderTheUsualLimit_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("six hundred") << 600;
        // More sources than descriptors: those not read lately are closed until read again.
        QTest::newRow("two thousand") << 2000;
    }
    void manySourcesUnderTheUsualLimit()
    {
        QFETCH(int, count);
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
        // The soft limit cannot be set above the hard one, so the test has nothing to measure on
        // such a machine.
        if (limit.rlim_max < 1024)
            QSKIP("the hard limit of open files is below 1024 here");
        const rlimit before = limit;
        limit.rlim_cur = 1024;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
        // The limit holds for the whole process, so the guard puts it back however the function is
        // left, including by a failed check or between the two rows.
        const auto restore = qScopeGuard([before] { setrlimit(RLIMIT_NOFILE, &before); });

        QDir().mkpath(m_env->path("many"));
        // The smallest useful file: a catalog, a page tree and one empty page of 200 by 200,
        // written under every name so that thousands of sources stay cheap.
        const QByteArray onePage
            = rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
        for (int i = 0; i < count; ++i)
            QVERIFY(writeFile(m_env->path(QStringLiteral("many/p%1.pdf").arg(i, 4, 10, QLatin1Char('0'))), onePage));
        FakePanels panels;
        PDFMergeModel model;
        model.setPanels(&panels);
        // Adds the folder itself; the PDFs inside it become the sources.
        model.addURLs({m_env->path("many")});
        QCOMPARE(model.document().sources().size(), count);
        QVERIFY(!model.message()); // nothing skipped
        m_time->advance(PDFMergeModel::previewDelay);
        QTRY_COMPARE_WITH_TIMEOUT(model.preview().pageCount, count, 60000);

        panels.saveAnswer = m_env->path("all.pdf");
        model.saver().save(false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.saver().busyText(), 60000);
        // Counted by qpdf, so the result does not rest on the program's own reader.
        QCOMPARE(runTool("qpdf", {"--show-npages", *panels.saveAnswer}).trimmed(), QByteArray::number(count));
        QVERIFY(model.message()->startsWith(QStringLiteral("Đã lưu all.pdf")));
    }

    // Closing the window while an estimate and a save run: their results are dropped, the
    // saved file still lands and nothing is left in the temporary folder.
    void resultsForAClosedWindowAreDropped()
    {
        FakePanels panels;
        // On the heap, so that the model can be destroyed while its jobs run; panels stays alive
        // to record a reveal that came too late.
        auto model = std::make_unique<PDFMergeModel>();
        model->setPanels(&panels);
        const QString a = m_env->path("a.pdf");
        QVERIFY(writeImagePdf(a, 2));
        model->addURLs({a});
        m_time->scheduler.advance(250ms);
        QTRY_VERIFY(!model->previewPending());
        m_time->scheduler.advance(1.2s); // the estimate's job is under way
        QVERIFY(model->estimator().estimating());
        QCOMPARE(model->estimator().estimates().size(), 1);
        panels.saveAnswer = m_env->path("out.pdf");
        model->saver().save(false);
        QVERIFY(model->saver().busyText());
        model.reset();
        // The jobs end with the model already gone, and processEvents() then delivers whatever
        // they queued for it. The result must reach neither the model nor the panels, although
        // revealing is on by default.
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        QVERIFY(panels.revealed.isEmpty());
        QCOMPARE(PdfDocument::open(m_env->path("out.pdf")).pageCount(), 2);
        QCOMPARE(leftovers(*privateTempFolder()), QStringList{});
    }

private:
    // Makes the private temporary folder readable by others, or private again. Permissions are
    // replaced as a whole: 0705 when exposed, 0700 otherwise. A failed check in here returns to
    // the caller, which carries on, though the test is marked as failed.
    void exposeTempFolder(bool exposed)
    {
        if (exposed)
            QVERIFY(privateTempFolder());
        const QString folder = m_env->path("tmp/quillbrook-") + QString::number(getuid());
        QVERIFY(QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | (exposed ? QFile::ReadOther | QFile::ExeOther : QFile::Permissions())));
    }

    std::unique_ptr<TestEnvironment> m_env;
    // Delays elapse when a test advances this clock, while the QTRY macros wait in real time, so
    // waiting alone does not start a preview or an estimate.
    std::unique_ptr<test::ManualTime> m_time;
};

// The class with Q_OBJECT is declared in this .cpp, so the code moc generates for it has to be
// included below, after the declaration.
QTEST_MAIN(PDFMergeOutputTest)
#include "tst_PDFMergeOutput.moc"
