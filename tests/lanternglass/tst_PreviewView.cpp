/*
 * Drives the preview window, its view and the entry panel as a user would, on real folders,
 * archives and PDF files. A window gets a listing function, reads the path in the background and
 * reports previewInstalled, after which its view can be filtered, folded and clicked. Opening a
 * row either shows a file directly or extracts it first under an overlay. Other tests build a view
 * straight from a result made by hand. The interface language and the PDF page time limit are
 * shared by the whole process, so the tests that change them set them back.
 */
#include "EntryPreviewPanel.h"
#include "FolderScanner.h"
#include "Loc.h"
#include "Localized.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "PreviewLoader.h"
#include "PreviewRowFilter.h"
#include "PreviewTreeModel.h"
#include "PreviewView.h"
#include "PreviewWindow.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "WorkerPool.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

// The path of the listing program comes from the build as a macro and is handed to
// buildPreviewResult by the windows opened here.
const QString kViewHelper = QStringLiteral(LANTERNGLASS_LIST_PROGRAM);

// Succeeds only when the program ended within a minute, did not crash and returned 0; a program
// that cannot be started fails the first condition. The working folder decides which relative
// names an archive stores.
bool runProgramIn(const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Docs/2024/Tài liệu.txt, Docs/readme.md, photo.png, notes.txt.
QString makeViewTree(const test::TestEnvironment &env)
{
    // The space and the accents in the name take the paths through the code in their harder form.
    // The tree holds four files and two folders, 6 rows, of which Docs, notes.txt and photo.png
    // are at the top level.
    const QString tree = env.path("Dự án");
    test::writeFile(tree + "/Docs/2024/Tài liệu.txt", "tài liệu\n");
    test::writeFile(tree + "/Docs/readme.md", "# readme\n");
    test::writeFile(tree + "/notes.txt", "ghi chú trong file nén\n");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // QImage::save makes no folder, so the text files, which bring the tree into being, are
    // written first.
    image.save(tree + "/photo.png");
    return tree;
}

// Writes a picture of the widget for a person to look at; nothing is compared with it.
void savePng(QWidget &widget, const QString &name)
{
    widget.grab().save(test::outputFolder() + "/" + name + ".png");
}

// The order matters: a worker may post its answer to this thread just before it ends, so the
// events are delivered after the work is over.
void settle()
{
    waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
}

// Returns a shown window whose view is in place, or null when the listing did not arrive within a
// minute. The caller owns the window.
PreviewWindow *openWindow(const QString &path)
{
    auto *window = new PreviewWindow([](const QUrl &url) { return buildPreviewResult(url, kViewHelper); });
    // Connected before the preview is asked for, so that the signal cannot be missed.
    QSignalSpy installed(window, &PreviewWindow::previewInstalled);
    window->preparePreview(QUrl::fromLocalFile(path));
    window->show();
    if (!installed.wait(60000)) {
        delete window;
        return nullptr;
    }
    return window;
}

// Gives the row in the tree model, not in the filtered list, because selectRow,
// handleRowDoubleClick and isCollapsed take tree rows, which stay the same whatever is folded or
// filtered. The first item of that name counts; -1 means there is none.
int sourceRowOf(PreviewView *view, const QString &name)
{
    for (int i = 0; i < view->tree()->rowCount(); ++i) {
        if (view->tree()->item(i).name == name)
            return i;
    }
    return -1;
}

// Fills in what follows from the path: "Docs/a.txt" gives the name "a.txt" and depth 1. The rest
// stays at its defaults, enough for a view that reads no real file.
PreviewItem item(const QString &path, bool folder = false)
{
    PreviewItem entry;
    entry.relativePath = path;
    entry.name = path.mid(path.lastIndexOf('/') + 1);
    entry.isDirectory = folder;
    entry.depth = int(path.count('/'));
    return entry;
}

} // namespace

// The tests share one environment, so makeViewTree writes the same files to the same place for
// each test that calls it.
class PreviewViewTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void folderPreview()
    {
        const QString tree = makeViewTree(m_env);
        std::unique_ptr<PreviewWindow> window(openWindow(tree));
        QVERIFY(window);
        QCOMPARE(window->size(), PreviewWindow::kSize);
        PreviewView *view = window->view();
        QCOMPARE(view->content(), PreviewContent::list);
        // The third text is compared with itself, so this pins the first two and the number of
        // chips; the next line checks how the third ends. The words about unpacking belong to
        // archives.
        QCOMPARE(view->chipTexts(), (QStringList{"4 tệp", "2 thư mục", view->chipTexts()[2]}));
        QVERIFY(!view->chipTexts()[2].endsWith(" khi giải nén"));
        QCOMPARE(view->footerCountText(), QString("Hiển thị 6/6 mục"));
        QCOMPARE(view->footerNoteText(), QString());
        // Nothing is selected yet, so there is nothing the button could open.
        QVERIFY(!view->previewButton()->isEnabled());

        // Filter: accents ignored, the folder structure hidden, the clear button shown.
        view->filterField()->setText("tai lieu");
        QCOMPARE(view->rows()->rowCount(), 1);
        QCOMPARE(view->rows()->index(0, 0).data(PreviewTreeModel::ParentLocationRole).toString(), QString("Docs/2024"));
        // A filter ignores the folds, so the two fold buttons have no effect to offer while one is
        // set.
        QVERIFY(!view->expandAllButton()->isEnabled() && !view->collapseAllButton()->isEnabled());
        // isVisibleTo asks whether the widget would show if the view did, so the answer does not
        // depend on the window being on the screen.
        QVERIFY(view->clearFilterButton()->isVisibleTo(view));
        QCOMPARE(view->footerCountText(), QString("Hiển thị 1/6 mục"));
        savePng(*window, "lantern-folder-filter");
        QVERIFY(click(view->clearFilterButton()));
        QCOMPARE(view->rows()->rowCount(), 6);

        // Collapse to the top level, then a file of the folder opens at once, without the overlay.
        QVERIFY(click(view->collapseAllButton()));
        // Docs folded, notes.txt and photo.png are left, and the footer counts these 3 against the
        // full 6.
        QCOMPARE(view->rows()->rowCount(), 3);
        QCOMPARE(view->footerCountText(), QString("Hiển thị 3/6 mục"));
        const int notes = sourceRowOf(view, "notes.txt");
        view->selectRow(notes);
        QVERIFY(view->previewButton()->isEnabled());
        QVERIFY(click(view->previewButton()));
        // The file is already on the disk, so no extraction is needed and the overlay must not
        // appear.
        QVERIFY(!view->preparingOverlay()->isVisibleTo(view));
        QVERIFY(view->entryPanel()->isVisibleTo(view));
        QCOMPARE(view->entryPanel()->shownKind(), EntryPreviewKind::text);
        auto *text = view->entryPanel()->findChild<QPlainTextEdit *>();
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QString("ghi chú trong file nén\n"));
        // Escape closes the panel only: the selection and the folding behind it have to be as they
        // were.
        QTest::keyClick(view->entryPanel(), Qt::Key_Escape);
        QVERIFY(!view->entryPanel()->isVisibleTo(view));
        QCOMPARE(view->selectedItem()->name, QString("notes.txt"));
        QCOMPARE(view->rows()->rowCount(), 3); // the folding is kept
        QVERIFY(click(view->expandAllButton()));

        // The selection outlives folding its row away.
        const int readme = sourceRowOf(view, "readme.md");
        // readme.md lies inside Docs, so the next click takes its row out of the list while it is
        // selected.
        view->selectRow(readme);
        QVERIFY(click(view->collapseAllButton()));
        // The view answers from its own record of the selection, not from the list, which has no
        // row for this file now.
        QCOMPARE(view->selectedItem()->name, QString("readme.md"));
        QVERIFY(view->previewButton()->isEnabled());
        QVERIFY(click(view->expandAllButton()));
        // Unfolding has to make the row current in the list again and also select it; the two are
        // separate states in Qt, so both are checked.
        QCOMPARE(view->rows()->mapToSource(view->list()->currentIndex()).row(), readme);
        QVERIFY(view->list()->selectionModel()->isSelected(view->list()->currentIndex()));
        savePng(*window, "lantern-folder");
    }

    void archivePreviewAndEntry()
    {
        const QString tree = makeViewTree(m_env);
        // Run inside the tree, so the archive stores "Docs/..." and not the path to the tree, and
        // the archive itself lands beside the tree. The test needs bsdtar on the machine.
        QVERIFY(runProgramIn(tree, "bsdtar", {"-czf", "../du-an.tar.gz", "Docs", "notes.txt", "photo.png"}));
        std::unique_ptr<PreviewWindow> window(openWindow(m_env.path("du-an.tar.gz")));
        QVERIFY(window);
        PreviewView *view = window->view();
        QCOMPARE(view->content(), PreviewContent::list);
        QVERIFY(view->result().isArchive);
        QVERIFY(view->chipTexts()[2].endsWith(" khi giải nén"));
        savePng(*window, "lantern-archive");

        // An archived file is extracted first: the overlay shows until it is there.
        const int notes = sourceRowOf(view, "notes.txt");
        QVERIFY(notes >= 0);
        view->handleRowDoubleClick(notes);
        // Checked before the wait below runs the event loop again, while the entry is still being
        // prepared.
        QVERIFY(view->preparingOverlay()->isVisibleTo(view));
        savePng(*window, "lantern-archive-preparing");
        QTRY_VERIFY_WITH_TIMEOUT(!view->entryPreview()->isPreparing(), 30000);
        QVERIFY(!view->preparingOverlay()->isVisibleTo(view));
        QVERIFY(view->entryPanel()->isVisibleTo(view));
        QCOMPARE(view->entryPanel()->url().fileName(), QString("notes.txt")); // the entry's own name
        auto *text = view->entryPanel()->findChild<QPlainTextEdit *>();
        QVERIFY(text);
        // The same text as in the folder's file, so the entry has come through packing and
        // extraction unchanged, accents included.
        QCOMPARE(text->toPlainText(), QString("ghi chú trong file nén\n"));
        savePng(*window, "lantern-archive-entry");

        // An image entry is drawn.
        view->handleRowDoubleClick(sourceRowOf(view, "photo.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->entryPreview()->isPreparing(), 30000);
        QCOMPARE(view->entryPanel()->shownKind(), EntryPreviewKind::image);
        auto *picture = view->entryPanel()->content()->findChild<QLabel *>();
        QVERIFY(picture && !picture->pixmap().isNull());
        // The size makeViewTree gave the picture: a small image is not enlarged to fill the panel.
        QCOMPARE(picture->pixmap().size(), QSize(40, 30));
        QVERIFY(click(view->entryPanel()->closeButton()));
        QVERIFY(!view->entryPanel()->isVisibleTo(view));

        // A folder double-clicked folds; in filter mode it is only selected.
        const int docs = sourceRowOf(view, "Docs");
        view->handleRowDoubleClick(docs);
        QVERIFY(view->tree()->isCollapsed(docs));
        // The folder is folded at this point. A double-click that still toggled would unfold it,
        // so finding it folded afterwards shows that the filter turned folding off.
        view->setFilter("doc");
        view->handleRowDoubleClick(docs);
        QVERIFY(view->tree()->isCollapsed(docs));
        // The selection is kept as the item's id and not as a row number, so it is compared with
        // the id of Docs.
        QCOMPARE(*view->selectedID(), view->tree()->item(docs).id);
    }

    // A PDF entry's pages are laid out at once and drawn in the background: a normal page is
    // drawn, a page that would draw for ever says it was stopped, and showing another file or
    // closing the panel ends a drawing under way instead of waiting for its limit.
    void pdfPagesAreDrawnWithinTheTimeLimit()
    {
        // The limit is one setting for the whole process. It is short here so that the endless
        // page is stopped soon, and the guard on the next line puts the default back even when a
        // check leaves the function early.
        PdfPageDrawer::setPageTimeLimit(std::chrono::milliseconds(1500));
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        const QString normal = m_env.path("pdf-normal.pdf"), endless = m_env.path("pdf-endless.pdf");
        QVERIFY(writePdf(normal, {letter}));
        QVERIFY(test::writeFile(endless, endlessPage()));
        // Held by a pointer so that the test can destroy the panel in the middle of a drawing.
        auto panel = std::make_unique<EntryPreviewPanel>();
        panel->resize(700, 600);
        panel->show();
        // Looks the page's label up anew at each call, because showing another file can replace
        // the panel's content and leave a kept pointer dangling.
        const auto page = [&] { return panel->content()->findChild<QLabel *>(QStringLiteral("pdfPage")); };

        panel->showFile(QUrl::fromLocalFile(normal));
        QCOMPARE(panel->shownKind(), EntryPreviewKind::pdf);
        QVERIFY(page());
        // The label is there as soon as the file is shown; its picture follows from the
        // background, so only the picture is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!page()->pixmap().isNull(), 60000);

        panel->showFile(QUrl::fromLocalFile(endless));
        QVERIFY(page());
        // The stopped page shows its reason as text in the place where the picture would have
        // been.
        QTRY_COMPARE_WITH_TIMEOUT(page()->text(), pageDrawProblem(PageDrawStatus::timedOut), 60000);
        QVERIFY(page()->pixmap().isNull());

        // With ten minutes allowed, the limit cannot be what ends the next drawings within the
        // test's time.
        PdfPageDrawer::setPageTimeLimit(std::chrono::minutes(10));
        // The second call takes the panel away from the first drawing, and reset() then destroys
        // the panel during the second. The settle() below returns soon only if both drawings were
        // told to stop.
        panel->showFile(QUrl::fromLocalFile(endless));
        panel->showFile(QUrl::fromLocalFile(endless));
        panel.reset();
        settle(); // not ten minutes
    }

    void entryThatCannotBeExtracted()
    {
        PreviewResult result;
        result.title = "a.zip";
        result.isArchive = true;
        result.sourceURL = QUrl::fromLocalFile("/nonexistent/a.zip");
        result.items = {item("a.txt"), item("b.txt")};
        result.fileCount = 2;
        // The extractor fails for whatever it is asked, so the archive named above does not have
        // to exist.
        PreviewView view(result, [](const QString &, const QUrl &) { return std::optional<QUrl>(); });
        view.resize(PreviewWindow::kSize);
        QCOMPARE(view.footerStatusText(), QString("Double-click hoặc 👁 để xem trước tệp"));
        view.handleRowDoubleClick(0);
        QTRY_VERIFY(!view.entryPreview()->isPreparing());
        QCOMPARE(view.footerStatusText(), QString("Không giải nén được tệp để xem trước."));
        QVERIFY(!view.entryPanel()->isVisibleTo(&view));
        // The next preview clears the label at once.
        view.handleRowDoubleClick(1);
        QCOMPARE(view.footerStatusText(), QString("Double-click hoặc 👁 để xem trước tệp"));
        // Lets the second extraction end while the view it reports to still exists.
        settle();
    }

    void encryptedArchive()
    {
        const QString tree = makeViewTree(m_env);
        // This encryption covers the contents of the files and leaves their names readable, which
        // is why the view can say that it read 2 names.
        QVERIFY(runProgramIn(tree, "zip", {"-q", "-P", "secret", "../locked.zip", "notes.txt", "photo.png"}));
        std::unique_ptr<PreviewWindow> window(openWindow(m_env.path("locked.zip")));
        QVERIFY(window);
        PreviewView *view = window->view();
        QCOMPARE(view->content(), PreviewContent::password);
        // The password page has no preview button at all, unlike the page for an unreadable file,
        // where the button is there but disabled.
        QVERIFY(!view->previewButton());
        QVERIFY(view->chipTexts().isEmpty());
        auto *count = view->findChild<QLabel *>("passwordCount");
        QVERIFY(count);
        QCOMPARE(count->text(), QString("Đọc được tên 2 mục trước khi gặp phần mã hoá."));
        savePng(*window, "lantern-encrypted");
    }

    // A file that is no archive, in the window at its first size and at its smallest: the
    // reason is shown whole, every line of it inside the window.
    void unlistableArchivePictures_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        // Two languages at two sizes give four runs; the text differs in length between the
        // languages and so wraps differently.
        for (const AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            const QByteArray name = rawValue(language).toLatin1();
            QTest::newRow(name + ", first size") << int(language) << PreviewWindow::kSize;
            QTest::newRow(name + ", smallest") << int(language) << PreviewView::kMinimumSize;
        }
    }
    void unlistableArchivePictures()
    {
        QFETCH(int, language);
        QFETCH(QSize, size);
        // Set before the window is built, so its texts are made in this language. The guard sets
        // Vietnamese back even when a check below leaves the function early.
        Loc::shared().setLanguage(AppLanguage(language));
        const auto restore = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        // The name says ZIP and the content is plain text, so the file is taken for an archive and
        // then cannot be read as one.
        QVERIFY(test::writeFile(m_env.path("noise.zip"), "chỉ là chữ, không phải file nén\n"));
        std::unique_ptr<PreviewWindow> window(openWindow(m_env.path("noise.zip")));
        QVERIFY(window);
        window->resize(size);
        // A resize only asks for a new layout. Delivering that request now gives the label its
        // final place and size before they are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(window->view()->content(), PreviewContent::unreadable);
        auto *detail = window->findChild<QLabel *>("errorDetail");
        QVERIFY(detail);
        QCOMPARE(detail->text(), localized("File này không phải file nén, hoặc có định dạng không đọc được"));
        // The label's corner is mapped to the window's coordinates, as the label lies inside other
        // widgets and its own position is relative to its parent.
        const QRect shown(detail->mapTo(window.get(), QPoint()), detail->size());
        QVERIFY2(window->rect().contains(shown), qPrintable(QDebug::toString(shown)));
        // The height the wrapped text needs at this width. A label squeezed below it would lie
        // inside the window and still cut off its last lines.
        QVERIFY(detail->height() >= detail->heightForWidth(detail->width()));
        savePng(*window,
                QString("lantern-unlistable-%1-%2x%3")
                    .arg(rawValue(AppLanguage(language)))
                    .arg(size.width())
                    .arg(size.height()));
    }

    void states_data()
    {
        QTest::addColumn<PreviewResult>("result");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("shown"); // the state's own text
        PreviewResult unreadable;
        unreadable.title = "noise.zip";
        unreadable.isArchive = true;
        const QString notAnArchive = "File này không phải file nén, hoặc có định dạng không đọc được";
        unreadable.errorMessage = notAnArchive;
        // A row next to the error message, to show that the message wins over rows.
        unreadable.items = {item("a.txt")};
        QTest::newRow("unreadable, even with rows") << unreadable << int(PreviewContent::unreadable) << notAnArchive;
        PreviewResult emptyArchive;
        emptyArchive.isArchive = true;
        QTest::newRow("empty archive") << emptyArchive << int(PreviewContent::empty) << "File nén trống";
        QTest::newRow("empty folder") << PreviewResult{} << int(PreviewContent::empty) << "Thư mục trống";
        // A copy that keeps the error and the row, so the password has to win over both.
        PreviewResult locked = unreadable;
        locked.isPasswordProtected = true;
        QTest::newRow("password wins") << locked << int(PreviewContent::password) << "File nén có mật khẩu";
    }
    void states()
    {
        QFETCH(PreviewResult, result);
        QFETCH(int, content);
        QFETCH(QString, shown);
        PreviewView view(result);
        QCOMPARE(int(view.content()), content);
        QStringList texts;
        // Gathers the text of all labels in the view, so the test does not depend on which label
        // carries the message.
        for (QLabel *label : view.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(" | ")));
        // None of these states builds the list, the row of the unreadable result included.
        QVERIFY(!view.list());
        // True for the unreadable result alone: the locked one has the same message but its
        // password takes precedence.
        if (result.errorMessage && !result.isPasswordProtected) {
            QVERIFY(view.previewButton() && !view.previewButton()->isEnabled());
            QVERIFY(view.chipTexts().isEmpty());
        }
    }

    // Counts in the interface language's grouping, whatever the system's locale.
    void truncatedListing_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("vi") << int(AppLanguage::vi)
                            << QStringList{"12.345 tệp", "đã rút gọn", "· danh sách giới hạn để luôn mượt",
                                           "Hiển thị 31/1.200 mục"};
        QTest::newRow("en") << int(AppLanguage::en)
                            << QStringList{"12,345 files", "truncated", "· list capped to stay smooth",
                                           "Showing 31/1,200 items"};
    }
    void truncatedListing()
    {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        Loc::shared().setLanguage(AppLanguage(language));
        PreviewResult result;
        result.title = "big";
        // Makes 1,200 rows, and the loop below then renames the first 120 to f0 to f119. The names
        // left with "g" do not contain "f1".
        for (int i = 0; i < 1200; ++i)
            result.items << item(QString("g%1.txt").arg(i));
        for (int i = 0; i < 120; ++i)
            result.items[i] = item(QString("f%1.txt").arg(i));
        // More files than there are rows, as in a listing that was cut short: the chip shows this
        // number, the footer counts the rows.
        result.fileCount = 12345;
        result.truncated = true;
        PreviewView view(result);
        // One, ten and twenty names match, 31 of the 1,200 rows.
        view.setFilter("f1");
        // f1, f10..f19, f100..f119
        const QStringList got{view.chipTexts().first(), view.chipTexts().last(), view.footerNoteText(),
                              view.footerCountText()};
        // Set back before the comparison, which leaves the function when it fails.
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(got, expected);
    }

    // A damaged archive's rows are what could be read: it says so, never the row cap's words.
    void damagedListing()
    {
        PreviewResult result;
        result.title = "cut.zip";
        result.isArchive = true;
        result.items << item("a.txt");
        result.fileCount = 1;
        // Only the damaged flag is set and not the truncated one, so both texts have to come from
        // the damage.
        result.damaged = true;
        PreviewView view(result);
        QCOMPARE(view.chipTexts().last(), QString("file nén bị hỏng"));
        QCOMPARE(view.footerNoteText(), QString("· file nén bị hỏng, chỉ liệt kê phần đọc được"));
    }

    void loadingThenListedInEnglish()
    {
        const QString tree = makeViewTree(m_env);
        Loc::shared().setLanguage(AppLanguage::en);
        PreviewWindow window([](const QUrl &url) { return buildPreviewResult(url, kViewHelper); });
        QSignalSpy installed(&window, &PreviewWindow::previewInstalled);
        // Only Docs is listed, whose two files are readme.md and, one folder further down, Tài
        // liệu.txt; the count in the chip includes the nested one.
        window.preparePreview(QUrl::fromLocalFile(tree + "/Docs"));
        // The event loop has not run since the request, so the window still has its loading page
        // and no view.
        QVERIFY(!window.view());
        QCOMPARE(window.loadingView()->findChild<QLabel *>("loadingText")->text(), QString("Reading the contents…"));
        QVERIFY(installed.wait(60000));
        QCOMPARE(window.view()->chipTexts()[0], QString("2 files"));
        savePng(window, "lantern-folder-en");
        Loc::shared().setLanguage(AppLanguage::vi);
    }
};

QTEST_MAIN(PreviewViewTest)
#include "tst_PreviewView.moc"
