/*
 * Exercises the model behind a PDF merge window without any window: pages and sources go in,
 * operations run, and the resulting page order, selection, undo history, messages, preview and
 * thumbnails are compared with expected values. The helpers at the end of the class write small
 * PDFs, add them to a model and turn its pages into letter strings, so an arrangement can be
 * compared as text such as "ABBCDDE". Delays run on a hand-driven clock, while background
 * rendering is real and is waited for. Undo depth is measured by undoing everything and redoing
 * it, so checks on the selection have to come before it.
 */
#include "Loc.h"
#include "ManualTime.h"
#include "PDFMergeModel.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "Runtime.h"
#include "SourcePalette.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace qb;
using namespace qb::test;

// Page slots are named by letters: the first source's pages are A, B, C…, a blank page is "_".
class PDFMergeModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test slot and each data row, so no files or pending timers
    // carry over from one row to the next. The environment comes first and the clock second;
    // cleanup takes them down in reverse.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_time = std::make_unique<test::ManualTime>();
    }
    void cleanup()
    {
        m_time.reset();
        m_env.reset();
    }

    void newModel()
    {
        PDFMergeModel model;
        QVERIFY(model.document().sources().isEmpty() && model.document().pages().isEmpty());
        QVERIFY(model.selection().ids().isEmpty());
        QCOMPARE(model.thumbSize(), 130.0);
        QCOMPARE(model.saver().compression(), PDFCompressLevel::none);
        // The default name is in Vietnamese, as are the messages compared below, so a test that
        // switches the language has to switch it back.
        QCOMPARE(model.saver().outputName(), QStringLiteral("Hợp nhất"));
        QVERIFY(model.saver().openAfterSave());
        QVERIFY(!model.document().canUndo() && !model.document().canRedo());
        QCOMPARE(model.previewScale(), 1.0);
        QVERIFY(model.preview().isNull());
    }

    void palette()
    {
        // Ten colours are used in rotation, so index 10 starts again at 0. A negative index wraps
        // too, which a plain C++ remainder would not do: -1 % 10 is -1, not 9.
        QCOMPARE(sourceColor(10), sourceColor(0));
        QCOMPARE(sourceColor(-1), sourceColor(9));
        QSet<QRgb> colours;
        for (int i = 0; i < 10; ++i)
            colours.insert(sourceColor(i).rgb());
        QCOMPARE(colours.size(), 10);
    }

    // Qt Test pairs this with clicks() by name and runs that slot once for each row. The last
    // column is the zero-based slot that the preview shows after the final click.
    void clicks_data()
    {
        QTest::addColumn<QStringList>("clicks"); // "B", "shift D", "cmd C"
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("previewPage");
        QTest::newRow("plain") << QStringList{"B"} << "B" << 1;
        QTest::newRow("plain replaces") << QStringList{"B", "D"} << "D" << 3;
        QTest::newRow("shift range") << QStringList{"B", "shift D"} << "BCD" << 3;
        // B then shift D gives BCD; shift A then adds the stretch from A to B without dropping C
        // and D. A range that replaced the selection would leave only AB.
        QTest::newRow("shift adds, anchor stays") << QStringList{"B", "shift D", "shift A"} << "ABCD" << 0;
        QTest::newRow("shift without anchor") << QStringList{"shift C"} << "C" << 2;
        QTest::newRow("shift cmd without anchor") << QStringList{"B", "cmd B", "shift cmd B"} << "B" << 1;
        QTest::newRow("cmd toggles on") << QStringList{"A", "cmd C"} << "AC" << 2;
        // Toggling A off leaves only C selected but makes A the anchor, so shift E covers A to E.
        // With the anchor still on C the result would be CDE.
        QTest::newRow("cmd toggles off, moves anchor") << QStringList{"A", "cmd C", "cmd A", "shift E"} << "ABCDE" << 4;
    }
    void clicks()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, selected);
        QFETCH(int, previewPage);
        PDFMergeModel model;
        addLetters(model, 5);
        for (const QString &click : clicks) {
            ClickModifiers modifiers;
            // The words before the page letter are looked up by content, so "shift cmd B" sets
            // both modifiers. The letter is the last character, which is why back() finds it with
            // or without modifiers.
            if (click.contains("shift"))
                modifiers |= ClickModifier::shift;
            if (click.contains("cmd"))
                modifiers |= ClickModifier::command;
            model.clickPage(idOf(model, click.back()), modifiers);
        }
        // Read the selection, the preview page and canRedo() before undoDepth(), which undoes and
        // redoes the whole history.
        QCOMPARE(selectionText(model), selected);
        QCOMPARE(model.previewPage(), previewPage);
        QVERIFY(!model.document().canRedo());
        QCOMPARE(undoDepth(model), 1); // selecting takes no undo step
    }

    void groupSelections()
    {
        PDFMergeModel model;
        addLetters(model, 5);
        // Parity counts pages from 1: true picks the odd pages, slots 0, 2 and 4, and false the
        // even ones. Each call replaces the previous selection.
        model.selection().selectParity(true);
        QCOMPARE(selectionText(model), QStringLiteral("ACE"));
        model.selection().selectParity(false);
        QCOMPARE(selectionText(model), QStringLiteral("BD"));
        model.selection().selectAll();
        QCOMPARE(selectionText(model), QStringLiteral("ABCDE"));
        // Ids passed explicitly take the place of the selection: all five pages are selected, yet
        // only A goes and the other four stay selected.
        model.deletePages({{idOf(model, 'A')}});
        QCOMPARE(selectionText(model), QStringLiteral("BCDE"));
        PDFMergeModel empty;
        empty.selection().selectParity(false);
        QVERIFY(empty.selection().ids().isEmpty());
    }

    // All rows start from ABCDE. The columns are the letters selected first, the operation, the
    // pages and selection expected afterwards, and whether the operation adds an undo step.
    void pageOperations_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("undoStep");
        // A copy lands directly behind its original and the copies become the selection. They
        // still read as B and D because the letter comes from the page's index in its source, not
        // from its id.
        QTest::newRow("duplicate") << "BD"
                                   << "duplicate"
                                   << "ABBCDDE"
                                   << "BD" << true;
        // With nothing selected, duplicate and delete do nothing and record no step, unlike
        // reverse, which then takes all pages.
        QTest::newRow("duplicate nothing") << ""
                                           << "duplicate"
                                           << "ABCDE"
                                           << "" << false;
        QTest::newRow("delete") << "BD"
                                << "delete"
                                << "ACE"
                                << "" << true;
        QTest::newRow("delete nothing") << ""
                                        << "delete"
                                        << "ABCDE"
                                        << "" << false;
        // Deleting a single page by id leaves D alone although it was selected along with B.
        QTest::newRow("delete one through its cell") << "BD"
                                                     << "delete B"
                                                     << "ACDE"
                                                     << "D" << true;
        // The blank goes behind the last selected page, here D, and becomes the only selected
        // page; with no selection it goes to the end.
        QTest::newRow("blank after last selected") << "BD"
                                                   << "blank"
                                                   << "ABCD_E"
                                                   << "_" << true;
        QTest::newRow("blank at the end") << ""
                                          << "blank"
                                          << "ABCDE_"
                                          << "_" << true;
        // Only the selected pages swap among their own slots, so A, C and E stay put. The
        // selection reads "DB" because it is listed in page order, not in the order of clicking.
        QTest::newRow("reverse selection") << "BD"
                                           << "reverse"
                                           << "ADCBE"
                                           << "DB" << true;
        QTest::newRow("reverse all") << ""
                                     << "reverse"
                                     << "EDCBA"
                                     << "" << true;
        // The moved pages keep their relative order, B before D, and so do the pages they pass.
        QTest::newRow("to start") << "BD"
                                  << "start"
                                  << "BDACE"
                                  << "BD" << true;
        QTest::newRow("to end") << "BD"
                                << "end"
                                << "ACEBD"
                                << "BD" << true;
        QTest::newRow("move nothing") << ""
                                      << "start"
                                      << "ABCDE"
                                      << "" << false;
        // Dragging a page outside the selection moves that page alone and inserts it before the
        // target; A and B stay selected. Dragging a selected page, as in the next row, takes the
        // whole selection along.
        QTest::newRow("drag unselected onto B") << "AB"
                                                << "drag D B"
                                                << "ADBCE"
                                                << "AB" << true;
        QTest::newRow("drag group to the end") << "AB"
                                               << "drag A end"
                                               << "CDEAB"
                                               << "AB" << true;
        // A drop that leaves the order as it was must not add a step, or one undo would appear to
        // do nothing.
        QTest::newRow("drop group on itself") << "AB"
                                              << "drag A B"
                                              << "ABCDE"
                                              << "AB" << false;
    }
    void pageOperations()
    {
        QFETCH(QString, selection);
        QFETCH(QString, operation);
        QFETCH(QString, pages);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, undoStep);
        PDFMergeModel model;
        addLetters(model, 5);
        select(model, selection);
        // Copied before the operation, so that a single undo can be compared with the exact
        // earlier arrangement.
        const QList<MergePage> before = model.document().pages();
        const QStringList words = operation.split(' ');
        const QString op = words.first();
        if (op == "duplicate")
            model.duplicatePages();
        else if (op == "delete" && words.size() == 1)
            model.deletePages();
        else if (op == "delete")
            model.deletePages({{idOf(model, words[1].front())}});
        else if (op == "blank")
            model.insertBlankPage();
        else if (op == "reverse")
            model.reverseOrder();
        else if (op == "start" || op == "end")
            model.moveSelected(op == "start");
        else if (op == "drag") {
            // A drag takes two calls: first the id of the page being dragged is set, then the move
            // names the page to insert before. The move clears the dragging id itself.
            model.setDraggingID(idOf(model, words[1].front()));
            // A null id as the target means the end of the list.
            model.moveDraggedPages(words[2] == "end" ? QUuid() : idOf(model, words[2].front()));
            QVERIFY(model.draggingID().isNull());
        }
        QCOMPARE(pageText(model), pages);
        QCOMPARE(selectionText(model), selectedAfter);
        // Adding the file is step one, so an operation that counts brings the depth to 2 and one
        // that changes nothing leaves it at 1.
        QCOMPARE(undoDepth(model), undoStep ? 2 : 1);
        if (undoStep) {
            model.document().undo();
            QCOMPARE(model.document().pages(), before);
            QVERIFY(model.document().canRedo());
        }
        // Duplicates get new ids; the originals of a duplication are no longer selected.
        if (op == "duplicate" && undoStep)
            QVERIFY(!model.selection().ids().contains(before[1].id));
    }

    // Angles are added up and brought back into 0 to 359. From 0, -90 gives 270; 270 + 180 = 450
    // gives 90; four quarter turns plus 450 make 810, which is two full turns and 90.
    void rotation_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("rotation");
        QTest::newRow("left from 0") << QList<int>{-90} << 270;
        QTest::newRow("right from 270") << QList<int>{-90, 90} << 0;
        QTest::newRow("half from 270") << QList<int>{-90, 180} << 90;
        QTest::newRow("full turns") << QList<int>{90, 90, 90, 90, 450} << 90;
    }
    void rotation()
    {
        QFETCH(QList<int>, steps);
        QFETCH(int, rotation);
        PDFMergeModel model;
        addLetters(model, 3);
        select(model, "B");
        for (int step : steps)
            model.rotatePages(step);
        QCOMPARE(model.document().pages()[1].rotation, rotation);
        QCOMPARE(model.document().pages()[0].rotation, 0);
        // B is still selected, but the explicit id wins and only A turns.
        model.rotatePages(90, {{idOf(model, 'A')}});
        QCOMPARE(model.document().pages()[0].rotation, 90);
    }

    void rotateAllOrNothing()
    {
        PDFMergeModel model;
        // With no pages there is nothing to turn and no step is recorded. With pages but no
        // selection, as below, the turn applies to all of them.
        model.rotatePages(90);
        QVERIFY(!model.document().canUndo());
        addLetters(model, 3);
        model.rotatePages(90);
        for (const MergePage &p : model.document().pages())
            QCOMPARE(p.rotation, 90);
        PDFMergeModel empty;
        empty.reverseOrder(); // reversing nothing still counts as a step
        QVERIFY(empty.document().canUndo());
    }

    // The history keeps the latest forty steps and drops the oldest beyond that. The test makes 42
    // changes in all: one add and 41 quarter turns of A.
    void undoKeepsFortySteps()
    {
        PDFMergeModel model;
        addLetters(model, 2); // step 1
        for (int i = 0; i < 40; ++i)
            model.rotatePages(90, {{idOf(model, 'A')}}); // steps 2..41
        // There have been 41 changes by now, so the add has already fallen off the history and
        // undoing cannot empty the document any more.
        QCOMPARE(undoDepth(model), 40);
        QCOMPARE(model.document().pages()[0].rotation, 0); // 40 quarter turns
        model.rotatePages(90, {{idOf(model, 'A')}});
        for (int i = 0; i < 40; ++i)
            model.document().undo();
        QVERIFY(!model.document().canUndo());
        // The oldest step kept is the state after the second change.
        QCOMPARE(model.document().pages().size(), 2);
        // Forty of the 42 changes are undone, which leaves the add and the first quarter turn,
        // hence 90. A further undo finds nothing and changes nothing; one redo gives 180.
        QCOMPARE(model.document().pages()[0].rotation, 90);
        model.document().undo();
        QCOMPARE(model.document().pages()[0].rotation, 90);
        model.document().redo();
        QCOMPARE(model.document().pages()[0].rotation, 180);
        model.deletePages({{idOf(model, 'B')}});
        // A new change after an undo discards the steps that could still be redone.
        QVERIFY(!model.document().canRedo());
    }

    void undoRestoresSourcesAndFiltersSelection()
    {
        PDFMergeModel model;
        const QString a = file("a.pdf", 2), b = file("b.pdf", 3);
        // Two separate calls make two undo steps, which lets the second file be undone on its own
        // further down.
        model.addURLs({a});
        model.addURLs({b});
        const QUuid second = model.document().sources()[1].id;
        model.selection().selectAll();
        // Removing a source takes its pages and their selection with it: of five selected pages,
        // the two from the first file remain.
        model.document().removeSource(second);
        QCOMPARE(model.document().sources().size(), 1);
        QCOMPARE(model.document().pageCount(second), 0);
        QCOMPARE(model.selection().ids().size(), 2);
        model.document().undo();
        QCOMPARE(model.document().sources().size(), 2);
        QCOMPARE(model.document().pages().size(), 5);
        QCOMPARE(model.selection().ids().size(), 2); // the restored pages are not selected again
        model.document().undo(); // removes the second file's pages
        QCOMPARE(model.document().pages().size(), 2);
        // The history is add, add, remove. Two undos went back to just after the first add, so
        // this redo brings the second file and its three pages back.
        model.document().redo();
        QCOMPARE(model.document().pageCount(second), 3);

        model.selection().selectAll();
        // Clearing is one undoable step: a single undo restores all five pages, but not the
        // selection.
        model.clearAll();
        QVERIFY(model.document().sources().isEmpty() && model.document().pages().isEmpty());
        QVERIFY(model.selection().ids().isEmpty());
        model.document().undo();
        QCOMPARE(model.document().pages().size(), 5);
        QVERIFY(model.selection().ids().isEmpty());
    }

    // A source's file stays open while an undo step, a redo step or the preview can still use
    // it, and is closed once none can.
    void removedSourcesReleaseTheirFile()
    {
        PDFMergeModel model;
        const QString kept = file("kept.pdf", 1), removed = file("removed.pdf", 2), undone = file("undone.pdf", 1);
        model.addURLs({kept, removed});
        // The preview holds on to sources as well, so it has to catch up with the current
        // arrangement before each check of open files. Otherwise a file could be open for the
        // preview's sake and not for the undo history's.
        settlePreview(model);
        QVERIFY(isFileOpen(kept) && isFileOpen(removed));

        model.document().removeSource(model.document().sources()[1].id);
        settlePreview(model);
        QVERIFY(isFileOpen(removed)); // one undo brings it back
        // As many new steps as the history holds push the removal out of it, and with it the last
        // way of bringing the file back.
        for (int i = 0; i < PDFMergeDocument::undoLimit; ++i)
            model.rotatePages(90);
        settlePreview(model);
        QVERIFY(!isFileOpen(removed));
        QVERIFY(isFileOpen(kept));

        model.addURLs({undone});
        model.document().undo();
        settlePreview(model);
        QVERIFY(isFileOpen(undone)); // redo brings it back
        model.rotatePages(90); // a new step forgets the redo
        settlePreview(model);
        QVERIFY(!isFileOpen(undone));

        // Deleting every page of a file keeps the file: its row can add the pages again.
        model.deletePages(model.selection().idsOrAll());
        // These steps push the deletion out of the history, so what still keeps the file open is
        // its entry in the source list.
        for (int i = 0; i < PDFMergeDocument::undoLimit; ++i)
            model.insertBlankPage();
        settlePreview(model);
        QVERIFY(isFileOpen(kept));
        // Now the source leaves the list too. After another full history of steps no undo can
        // reach it, and the file closes.
        model.clearAll();
        for (int i = 0; i < PDFMergeDocument::undoLimit; ++i)
            model.insertBlankPage();
        settlePreview(model);
        QVERIFY(!isFileOpen(kept));
    }

    // Releasing the merge of a closing window empties the model at once; what it held, an undo
    // step's source and the thumbnails included, is let go on the worker pool: with every worker
    // held, the files stay open until the workers run.
    void releaseHandsTheContentsToTheWorkerPool()
    {
        PDFMergeModel model;
        const QString kept = file("kept.pdf", 2), removed = file("removed.pdf", 1);
        model.addURLs({kept, removed});
        // Held as a copy, since it is used again after the model has been emptied.
        const MergePage first = model.document().pages().first();
        QTRY_VERIFY(!model.thumbnail(first).isNull()); // the file has been drawn from
        settlePreview(model);
        // From here on the removed file is reachable only through the undo step, so the release
        // has to let go of the history as well as the current sources.
        model.document().removeSource(model.document().sources()[1].id);
        {
            // No worker runs until this block ends. The block has to close before the wait below,
            // because the release itself needs a worker to finish.
            HeldWorkers held;
            model.releaseInBackground();
            QVERIFY(model.document().sources().isEmpty() && model.document().pages().isEmpty());
            QVERIFY(!model.document().canUndo() && !model.document().canRedo());
            QVERIFY(model.preview().isNull() && !model.previewPending());
            QVERIFY(!model.estimator().estimating());
            QVERIFY(isFileOpen(kept) && isFileOpen(removed));
        }
        waitForBackgroundWork();
        QVERIFY(!isFileOpen(kept) && !isFileOpen(removed));
        QVERIFY(model.thumbnail(first).isNull()); // the image went with them
    }

    void sourceOperations()
    {
        PDFMergeModel model;
        const QString dir = m_env->path("docs");
        QDir().mkpath(dir);
        // Names mixing case and numbers, added in an unsorted order. The files in the list keep
        // the order in which they were passed.
        model.addURLs({file("docs/Doc 10.pdf", 1), file("docs/doc 2.pdf", 2), file("docs/Doc 1.pdf", 1)});
        QCOMPARE(names(model), QStringLiteral("Doc 10.pdf|doc 2.pdf|Doc 1.pdf"));
        model.selection().selectAll();
        model.reverseOrder(); // interleave the pages
        select(model, "");
        model.insertBlankPage();
        // The sort ignores case and compares numbers by value: 1, 2, 10. Plain character order
        // would put "Doc 10" before "doc 2". Pages are regrouped to follow the sources, with the
        // blank last.
        model.document().sortSourcesByName();
        QCOMPARE(names(model), QStringLiteral("Doc 1.pdf|doc 2.pdf|Doc 10.pdf"));
        QCOMPARE(pageSources(model), QStringLiteral("0 1 1 2 _"));
        // The target is a gap in the list as it stands before the move, so 3 means behind the last
        // of three sources.
        model.document().moveSources({0}, 3);
        QCOMPARE(names(model), QStringLiteral("doc 2.pdf|Doc 10.pdf|Doc 1.pdf"));
        // Several sources move as a block and keep their order; their pages move along with them.
        model.document().moveSources({1, 2}, 0);
        QCOMPARE(names(model), QStringLiteral("Doc 10.pdf|Doc 1.pdf|doc 2.pdf"));
        QCOMPARE(pageSources(model), QStringLiteral("0 1 2 2 _"));

        const QUuid two = model.document().sources()[2].id;
        select(model, "");
        // Appending adds the two pages of the source a second time, at the end, for four in all.
        // An id that matches no source changes nothing and records no step.
        model.document().appendAllPages(two);
        QCOMPARE(model.document().pageCount(two), 4);
        const int steps = undoDepth(model);
        model.document().appendAllPages(QUuid::createUuid());
        QCOMPARE(undoDepth(model), steps);
        model.selection().selectSourcePages(two);
        QCOMPARE(model.selection().ids().size(), 4);
        // The pages now read 0 1 2 2 _ 2 2 by source, so the first selected one sits in slot 2.
        QCOMPARE(model.selection().pages().first().id, model.document().pages()[2].id);
    }

    // A folder is expanded to the PDFs directly inside it: the upper-case extension counts, while
    // the hidden file, the subfolder and the text file are left out. Case is ignored in the order
    // too, as "a" comes before "B".
    void addingFiles()
    {
        const QString dir = m_env->path("in");
        file("in/a.pdf", 1);
        file("in/B.PDF", 2);
        file("in/.c.pdf", 1);
        file("in/sub/d.pdf", 1);
        QVERIFY(writeFile(m_env->path("in/notes.txt"), "text"));
        PDFMergeModel model;
        model.addURLs({dir});
        QCOMPARE(names(model), QStringLiteral("a.pdf|B.PDF"));
        QCOMPARE(model.document().pages().size(), 3);
        QCOMPARE(model.saver().outputName(), QStringLiteral("Hợp nhất"));
        QCOMPARE(model.document().sources()[1].colorIndex, 1);

        PDFMergeModel other;
        // When no path given is a usable PDF, the user gets a message and the document keeps an
        // empty history.
        other.addURLs({m_env->path("in/notes.txt"), m_env->path("missing.pdf")});
        QCOMPARE(other.message(), QStringLiteral("Chỉ nhận file PDF"));
        QVERIFY(!other.document().canUndo());
    }

    // The kind column lists which fixtures to add, joined by "+". Two reasons for skipping are
    // reported in one message, and an undo step is recorded only if a good file came along.
    void skippedFilesAreReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("undoStep");
        QTest::newRow("locked beside a good one") << "locked+good"
                                                  << "Bỏ qua 1 file có mật khẩu" << true;
        QTest::newRow("unreadable alone") << "broken"
                                          << "Không đọc được PDF: 1 file" << false;
        QTest::newRow("both") << "locked+broken"
                              << "Bỏ qua 1 file có mật khẩu · Không đọc được PDF: 1 file" << false;
        QTest::newRow("no pages beside a good one") << "empty+good"
                                                    << "Bỏ qua 1 file PDF không có trang nào" << true;
    }
    void skippedFilesAreReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, undoStep);
        // Written for every row, even those that do not add it, because the locked file is made by
        // encrypting this one.
        const QString good = file("good.pdf", 2);
        QStringList paths;
        if (kind.contains("locked")) {
            paths << m_env->path("locked.pdf");
            QVERIFY(encryptPdf(good, paths.last()));
        }
        if (kind.contains("broken")) {
            paths << m_env->path("broken.pdf");
            // It has a PDF header and nothing else, so the file type looks right but reading
            // fails.
            QVERIFY(writeFile(paths.last(), "%PDF-1.4 nothing else"));
        }
        if (kind.contains("empty")) {
            paths << m_env->path("empty.pdf");
            // A well-formed document whose page tree is empty. It can be read, so it gets a
            // message of its own and does not count as unreadable.
            QVERIFY(writeFile(paths.last(),
                              rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})));
        }
        if (kind.contains("good"))
            paths << good;
        PDFMergeModel model;
        model.addURLs(paths);
        QCOMPARE(model.message(), message);
        QCOMPARE(model.document().canUndo(), undoStep);
        QCOMPARE(model.document().sources().size(), undoStep ? 1 : 0);
    }

    // The suggested name is settled by the first add: one file lends its name, several files give
    // the general name. Later adds do not change it, and a typed name is never overwritten.
    void outputNameRule()
    {
        const QString report = file("Report.pdf", 1), other = file("Other.pdf", 1);
        PDFMergeModel model;
        model.addURLs({report});
        QCOMPARE(model.saver().outputName(), QStringLiteral("Report - hợp nhất"));
        model.addURLs({other});
        QCOMPARE(model.saver().outputName(), QStringLiteral("Report - hợp nhất"));

        PDFMergeModel both;
        both.addURLs({report, other});
        QCOMPARE(both.saver().outputName(), QStringLiteral("Hợp nhất"));
        both.saver().setOutputName("Mine");
        both.addURLs({report});
        QCOMPARE(both.saver().outputName(), QStringLiteral("Mine"));

        PDFMergeModel single;
        single.addURLs({report});
        single.saver().setOutputName("Typed");
        // The same path may be added twice: it becomes a second source with its own colour and
        // pages and is not merged with the first.
        single.addURLs({report}); // two sources now, and the name is not the default
        QCOMPARE(single.saver().outputName(), QStringLiteral("Typed"));
        QCOMPARE(single.document().sources()[1].colorIndex, 1);
        QCOMPARE(single.document().pages().size(), 2);
    }

    // A name the window made follows the interface language; a typed one stays as typed.
    void madeNamesFollowTheLanguage()
    {
        const QString report = file("Report.pdf", 1), other = file("Other.pdf", 1);
        PDFMergeModel fresh, single, several, typed;
        single.addURLs({report});
        several.addURLs({report, other});
        typed.addURLs({report, other});
        typed.saver().setOutputName("Mine");
        Loc::shared().setLanguage(AppLanguage::en);
        // The names are collected before anything is compared. A failed comparison leaves the test
        // at once, and the shared language would then stay English for the tests after it.
        const QStringList english = {fresh.saver().outputName(), single.saver().outputName(),
                                     several.saver().outputName(), typed.saver().outputName()};
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(english, QStringList({"Merged", "Report - merged", "Merged", "Mine"}));
        QCOMPARE(single.saver().outputName(), QStringLiteral("Report - hợp nhất"));
        QCOMPARE(typed.saver().outputName(), QStringLiteral("Mine"));
    }

    void messagesClearAfterSixSeconds()
    {
        PDFMergeModel model;
        model.showMessage(QStringLiteral("one"));
        m_time->scheduler.advance(3s);
        model.showMessage(QStringLiteral("two"));
        // Now at 6.01 s: the timer of "one" has run out, but "two" was shown at 3 s and stays
        // until 9 s.
        m_time->scheduler.advance(3.01s);
        QCOMPARE(model.message(), QStringLiteral("two")); // the first timer leaves a newer text
        m_time->scheduler.advance(3s);
        QVERIFY(!model.message());
        model.showMessage(QStringLiteral("same"));
        m_time->scheduler.advance(4s);
        model.showMessage(QStringLiteral("same"));
        // Now 6.01 s after the first "same" and only 2.01 s after the second. A timer clears the
        // message if the text is still its own, so the repeat does not extend the display.
        m_time->scheduler.advance(2.01s);
        QVERIFY(!model.message()); // the first timer clears the repeated text
    }

    void previewIsDebounced()
    {
        PDFMergeModel model;
        addLetters(model, 5);
        // Lets the delay started by adding the pages run out, so it cannot fall into the steps
        // counted below.
        m_time->scheduler.advance(1s);
        QSignalSpy built(&model, &PDFMergeModel::previewChanged);
        // Each turn restarts the delay. They come 200 ms apart, too close for a preview to start;
        // the 50 ms after the loop complete 250 ms since the last turn.
        for (int i = 0; i < 5; ++i) {
            model.rotatePages(90);
            m_time->scheduler.advance(200ms);
        }
        QCOMPARE(built.count(), 0);
        m_time->scheduler.advance(50ms);
        QVERIFY(model.previewPending()); // built in the background
        QTRY_COMPARE(built.count(), 1);
        QCOMPARE(model.preview().pageCount, 5);
        // Five quarter turns of all pages make 450 degrees, which is 90.
        QCOMPARE(openPreview(model).rotation(0), 90);

        model.clickPage(model.document().pages().last().id, {});
        QCOMPARE(model.previewPage(), 4);
        // The previewed page, slot 4, goes away. With three pages left, the preview page falls
        // back to the last one, slot 2, when the delay runs out.
        model.deletePages({{model.document().pages()[3].id, model.document().pages()[4].id}});
        m_time->scheduler.advance(250ms);
        QCOMPARE(model.previewPage(), 2);
        model.selection().selectAll();
        model.deletePages();
        m_time->scheduler.advance(250ms);
        // Checked without waiting: for an empty arrangement the preview, its page and the size
        // estimates are reset as soon as the delay is over.
        QVERIFY(model.preview().isNull());
        QCOMPARE(model.previewPage(), 0);
        QVERIFY(model.estimator().estimates().isEmpty());
        QVERIFY(!model.estimator().estimating());
    }

    // A preview asked for while an older one is still being built: only the newest arrangement
    // is shown, the older result is dropped.
    void overtakenPreviewIsDropped()
    {
        PDFMergeModel model;
        addLetters(model, 3);
        settlePreview(model);
        QSignalSpy built(&model, &PDFMergeModel::previewChanged);
        // Called directly, so it does not wait for the delay. The clock stands still from here on,
        // so the delayed refresh after the deletion never fires and only the two direct requests
        // count.
        model.refreshPreview(); // three pages, in the background
        model.deletePages({{model.document().pages()[0].id}});
        model.refreshPreview(); // two pages, asked for before the first is in
        QTRY_VERIFY(!model.previewPending());
        QCOMPARE(built.count(), 1);
        QCOMPARE(model.preview().pageCount, 2);
        QCOMPARE(openPreview(model).pageCount(), 2);
    }

    void zoomSteps()
    {
        PDFMergeModel model;
        // A zoom step starts from the scale just set, not from where the previous step ended:
        // after reaching 6.0, setting 0.11 and zooming out gives 0.1.
        model.setPreviewScale(5.0);
        model.zoomIn();
        QCOMPARE(model.previewZoom(), 6.0);
        model.setPreviewScale(0.11);
        model.zoomOut();
        QCOMPARE(model.previewZoom(), 0.1);
    }

    void thumbnails()
    {
        PDFMergeModel model;
        addLetters(model, 2);
        model.duplicatePages({{idOf(model, 'A')}});
        model.insertBlankPage();
        // Drawn in the background: the first ask answers nothing and the image follows.
        QSignalSpy ready(&model, &PDFMergeModel::thumbnailReady);
        QVERIFY(model.thumbnail(model.document().pages()[0]).isNull());
        // Thumbnails are kept by source page, not by slot, so A and its copy share one rendering.
        // That is why a single ready signal is expected.
        QVERIFY(model.thumbnailPending(model.document().pages()[1])); // the same source page
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(ready[0][0].toString(), thumbnailKey(model.document().pages()[0]));
        const QImage first = model.thumbnail(model.document().pages()[0]);
        // A letter page is 612 x 792 points. The width decides: 240 / 612 = 0.392, and 792 x 0.392
        // = 310.6, rounded to 311.
        QCOMPARE(first.size(), QSize(240, 311)); // letter fitted into 240 x 320
        // Equal cache keys mean that both slots hand out the same image data and not two
        // renderings that look alike.
        QCOMPARE(model.thumbnail(model.document().pages()[1]).cacheKey(), first.cacheKey());
        QVERIFY(model.thumbnail(model.document().pages()[2]).isNull()); // the blank page
    }

    // Renders under way when the merge is cleared, or for a file removed meanwhile, leave nothing.
    void staleThumbnailsAreDropped()
    {
        PDFMergeModel model;
        addLetters(model, 3);
        QSignalSpy ready(&model, &PDFMergeModel::thumbnailReady);
        // Copies outlive the clearing below, and undo brings back the pages they describe, so they
        // can be used for asking throughout.
        const QList<MergePage> pages = model.document().pages();
        for (const MergePage &p : pages)
            QVERIFY(model.thumbnail(p).isNull());
        model.clearAll();
        waitForBackgroundWork();
        // Results from the workers reach the model through the event loop. Waiting for the workers
        // alone would leave a late signal undelivered and the count at 0 for the wrong reason.
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 0);
        model.document().undo();
        QVERIFY(model.thumbnail(pages[2]).isNull()); // asked for anew
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(!model.thumbnail(pages[2]).isNull());
        // Asking for pages of a file that is then removed draws none of them.
        for (const MergePage &p : pages)
            model.thumbnail(p);
        model.document().removeSource(pages[0].sourceID);
        // Two rounds of waiting and event handling, so that work started while the first results
        // are handled is over as well.
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        // One signal came from pages[2] earlier, which leaves room for one more rendering that had
        // already begun at the removal.
        QVERIFY(ready.count() <= 2); // at most the one already under way
        QVERIFY(!model.thumbnailPending(pages[0]) && !model.thumbnailPending(pages[1]));
    }

    // A page that would draw for ever is stopped at the time limit and its slot says so; clearing
    // the merge ends a drawing under way instead of waiting for its limit.
    void thumbnailOverTheTimeLimitSaysSo()
    {
        PdfPageDrawer::setPageTimeLimit(std::chrono::milliseconds(1500));
        // The limit applies to the whole process. The guard restores it on every way out,
        // including the early return of a failed check, so later tests draw with the normal limit.
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        const QString path = m_env->path("endless.pdf");
        QVERIFY(writeFile(path, endlessPage()));
        PDFMergeModel model;
        model.addURLs({path});
        const MergePage page = model.document().pages().first();
        QVERIFY(model.thumbnail(page).isNull());
        // Allows far more than the 1.5 s limit, as a slow machine may take longer to stop the
        // drawing and deliver the result.
        QTRY_VERIFY_WITH_TIMEOUT(!model.thumbnailPending(page), 60000);
        QVERIFY(model.thumbnail(page).isNull());
        QCOMPARE(model.thumbnailProblem(page), pageDrawProblem(PageDrawStatus::timedOut));

        // With ten minutes allowed, the wait at the end returns soon only if clearing really ends
        // the drawing.
        PdfPageDrawer::setPageTimeLimit(std::chrono::minutes(10));
        model.clearAll();
        model.addURLs({path});
        QVERIFY(model.thumbnail(model.document().pages().first()).isNull());
        model.clearAll();
        waitForBackgroundWork(); // not ten minutes
    }

    // The cache has two limits, a number of images and a number of bytes, and drops the oldest
    // entries when either is exceeded.
    void thumbnailCacheBoundedByBytes()
    {
        ThumbnailCache cache(400, 1000 * 1000);
        QImage big(300, 300, QImage::Format_RGB32); // 360,000 bytes
        // One image takes 300 x 300 x 4 = 360,000 bytes. Two make 720,000 and a third would make
        // 1,080,000, over the limit, so only the last two remain. copy() gives each entry pixels
        // of its own.
        for (int i = 0; i < 5; ++i)
            cache.insert(QString::number(i), big.copy());
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.bytes() <= 1000 * 1000);
        QVERIFY(cache.object("0").isNull());
        QVERIFY(!cache.object("4").isNull());
        // Images of 2 x 2 take 16 bytes each, so here only the limit of three entries comes into
        // play.
        ThumbnailCache counted(3);
        for (int i = 0; i < 5; ++i)
            counted.insert(QString::number(i), QImage(2, 2, QImage::Format_RGB32));
        QCOMPARE(counted.count(), 3);
    }

private:
    // Moves past the preview's delay and waits for the preview built in the background (and for
    // the sources it held to come back).
    void settlePreview(PDFMergeModel &model)
    {
        m_time->advance(PDFMergeModel::previewDelay);
        // Keeps the event loop running so the finished preview can be delivered. A failed check
        // returns from this helper only; the calling test is marked as failed but carries on.
        QTRY_VERIFY(!model.previewPending());
    }
    // PdfDocument opens a path, so the bytes are written out first. Every call uses a new file
    // name and does not overwrite a preview that may still be open.
    PdfDocument openPreview(const PDFMergeModel &model)
    {
        const QString path = m_env->path(QStringLiteral("preview-%1.pdf").arg(++m_previews));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(model.preview().bytes) != model.preview().bytes.size())
            qFatal("cannot write the preview");
        out.close();
        return PdfDocument::open(path);
    }
    QString file(const QString &relative, int pages)
    {
        const QString path = m_env->path(relative);
        // Creates missing parent folders, so callers can pass nested paths such as "in/sub/d.pdf"
        // directly.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!writePdf(path, QList<QSizeF>(pages, letter), QFileInfo(path).baseName()))
            qFatal("cannot write a fixture");
        return path;
    }
    // Adds one file of the given length as a single undo step and records which id carries which
    // letter. The map covers only the latest model set up this way, so idOf() must not be used
    // with an earlier one.
    void addLetters(PDFMergeModel &model, int count)
    {
        model.addURLs({file(QStringLiteral("letters%1.pdf").arg(count), count)});
        m_letters.clear();
        for (const MergePage &p : model.document().pages())
            m_letters.insert(p.id, QChar('A' + p.pageIndex));
    }
    // Finds the original page by its recorded id. A copy made later is not in the map, so B still
    // means the first B after duplicating. A letter whose page is gone gives a null id.
    QUuid idOf(const PDFMergeModel &model, QChar letter)
    {
        for (const MergePage &p : model.document().pages())
            if (m_letters.value(p.id) == letter)
                return p.id;
        return {};
    }
    // Goes by the page's index within its source, so copies share a letter and the pages of a
    // second file would start at A again.
    QChar letterOf(const MergePage &p) const { return p.isBlank() ? QChar('_') : QChar('A' + p.pageIndex); }
    QString pageText(const PDFMergeModel &model) const
    {
        QString text;
        for (const MergePage &p : model.document().pages())
            text += letterOf(p);
        return text;
    }
    QString selectionText(const PDFMergeModel &model) const
    {
        QString text;
        for (const MergePage &p : model.selection().pages())
            text += letterOf(p);
        return text;
    }
    void select(PDFMergeModel &model, const QString &letters)
    {
        // Brings the model to a known selection, the even pages, then toggles each of them off
        // with a command click, which leaves nothing selected. An empty string stops there.
        model.selection().selectParity(true);
        model.selection().selectParity(false);
        for (const MergePage &p : model.document().pages())
            if (model.selection().ids().contains(p.id))
                model.clickPage(p.id, ClickModifier::command);
        // Command clicks add one page at a time without replacing the others. They also toggle, so
        // a letter given twice would end up unselected.
        for (QChar c : letters)
            model.clickPage(idOf(model, c), ClickModifier::command);
    }
    // Leaves the pages as they were, but not the selection: undoing the add takes the pages away,
    // and pages that come back are not selected again.
    static int undoDepth(PDFMergeModel &model)
    {
        // Counts the steps by undoing them all, then redoes them.
        int depth = 0;
        while (model.document().canUndo()) {
            model.document().undo();
            ++depth;
        }
        for (int i = 0; i < depth; ++i)
            model.document().redo();
        return depth;
    }
    static QString names(const PDFMergeModel &model)
    {
        QStringList list;
        for (const MergeSource &s : model.document().sources())
            list << QFileInfo(s.url).fileName();
        return list.join('|');
    }
    // For each slot: the position of its source in the list at the time of the call, "_" blank.
    static QString pageSources(const PDFMergeModel &model)
    {
        QStringList list;
        for (const MergePage &p : model.document().pages()) {
            // Stays at -1 if no source in the list matches, which would show up in the text as
            // "-1".
            int index = -1;
            for (int i = 0; i < model.document().sources().size(); ++i)
                if (model.document().sources()[i].id == p.sourceID)
                    index = i;
            list << (p.isBlank() ? QStringLiteral("_") : QString::number(index));
        }
        return list.join(' ');
    }

    std::unique_ptr<TestEnvironment> m_env;
    // Not reset between tests; it only has to keep the preview file names apart.
    int m_previews = 0;
    // Declared after m_env, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<test::ManualTime> m_time;
    // Page id to letter, filled by addLetters() and read by idOf().
    QHash<QUuid, QChar> m_letters;
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(PDFMergeModelTest)
#include "tst_PDFMergeModel.moc"
