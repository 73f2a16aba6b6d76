#include "Loc.h"
#include "ManualTime.h"
#include "OutputPanel.h"
#include "PDFMergeModel.h"
#include "PDFMergePanels.h"
#include "PDFMergeView.h"
#include "PDFMergeViewState.h"
#include "PDFCompressor.h"
#include "PDFMergeWindowController.h"
#include "PDFPreviewView.h"
#include "PageGridPane.h"
#include "PageGridView.h"
#include "PageToolbar.h"
#include "PdfFixtures.h"
#include "PreviewPane.h"
#include "ScratchMount.h"
#include "SourceListPane.h"
#include "SourceRow.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "WorkerPool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <tuple>

using namespace qb;
using namespace qb::test;
using MergeViewState::PageTool;

namespace {

// The area a widget painted since the log began.
class PaintLog final : public QObject
{
public:
    explicit PaintLog(QWidget *widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

class WindowFakePanels final : public PDFMergePanels
{
public:
    void chooseFilesToAdd(const LiveText &, const LiveText &, std::function<void(const QStringList &)> done) override
    {
        done(openAnswer);
    }
    void chooseSaveDestination(const QString &, const QString &,
                               std::function<void(const std::optional<QString> &)> done) override
    {
        done(saveAnswer);
    }
    void reveal(const QString &path) override { revealed << path; }
    QStringList openAnswer;
    std::optional<QString> saveAnswer;
    QStringList revealed;
};

} // namespace

// The merge window built with its real model, driven through the model, the mouse and the
// keyboard on the offscreen platform.
class PDFMergeWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_time = std::make_unique<test::ManualTime>();
        Loc::shared().setLanguage(AppLanguage::vi);
    }
    void cleanup()
    {
        if (QWidget *window = PDFMergeWindowController::shared().window())
            window->close();
        QCoreApplication::processEvents();
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        m_time.reset();
        m_env.reset();
    }

    void emptyWindow()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        controller.show();
        QWidget *window = controller.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Hợp nhất PDF"));
        QCOMPARE(window->minimumSize(), QSize(1000, 640));
        // Its default 1360×840 shrunk to the screen's available area, never below its minimum.
        const QRect area = window->screen()->availableGeometry();
        QVERIFY(window->width() <= 1360 && window->height() <= 840);
        QVERIFY(window->width() == std::max(1000, std::min(1360, area.width())) || area.width() < 1360);
        QVERIFY(window->height() < area.height());
        QVERIFY(area.contains(window->geometry().topLeft()));
        PDFMergeView *view = controller.view();
        QCOMPARE(view->splitter()->count(), 3);

        SourceListPane *sources = view->sourcePane();
        QVERIFY(sources->showsEmptyState());
        QCOMPARE(sources->countLine(), QStringLiteral("0 file · 0 trang"));
        QVERIFY(!sources->actionsButton()->isEnabled());
        QVERIFY(sources->addButton()->isEnabled());

        PageGridPane *pages = view->pagePane();
        QVERIFY(pages->showsDropHint());
        QCOMPARE(pages->pageCountText(), QStringLiteral("0 trang"));
        QVERIFY(pages->selectionText().isEmpty());
        QCOMPARE(pages->activityText(), MergeViewState::gridHint());
        for (PageTool tool : {PageTool::rotateLeft, PageTool::duplicate, PageTool::selectMenu, PageTool::undo})
            QVERIFY(!pages->toolbar()->button(tool)->isEnabled());

        PreviewPane *preview = view->previewPane();
        QVERIFY(preview->showsPlaceholder());
        QVERIFY(!preview->zoomBar()->isEnabled());
        QVERIFY(preview->headerCount().isEmpty());
        QCOMPARE(preview->scaleText(), QStringLiteral("100%"));
        QCOMPARE(preview->fitButton()->text(), QStringLiteral("Đang vừa khung"));
        OutputPanel *output = preview->outputPanel();
        QVERIFY(!output->saveButton()->isEnabled() && !output->extractButton()->isEnabled());
        QVERIFY(output->ghostscriptNote()->isHidden());
        for (PDFCompressLevel level : PDFCompressLevels::allCases)
            QCOMPARE(output->sizeText(level), QStringLiteral("…"));
        snapshot("empty");

        // A second show raises the same window; closing releases window and model.
        PDFMergeModel *model = controller.model();
        controller.show({file("a.pdf", 2)});
        QCOMPARE(controller.model(), model);
        QCOMPARE(model->document().pages().size(), 2);
        QSignalSpy released(&controller, &PDFMergeWindowController::windowReleased);
        window->close();
        QTRY_COMPARE(released.count(), 1);
        QVERIFY(!controller.window() && !controller.model());
        controller.show();
        QVERIFY(controller.model()->document().pages().isEmpty()); // every reopened merge starts empty
    }

    // The left pane as a user works it: the add button, dragging rows into a new order, a click
    // on a row, the row's menu, its hover button and the "⋯" menu.
    void sourcePaneByTheMouse()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        controller.show({file("b.pdf", 1), file("c.pdf", 2)});
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        PDFMergeModel *model = controller.model();
        WindowFakePanels panels;
        model->setPanels(&panels);
        SourceListPane *pane = controller.view()->sourcePane();
        // The rows once the list has shown them.
        const auto rows = [pane](int count) {
            QList<SourceRow *> shown;
            std::ignore = QTest::qWaitFor([&] {
                shown = pane->rows();
                return shown.size() == count
                    && std::all_of(shown.begin(), shown.end(), [](SourceRow *r) { return r->isVisible(); });
            });
            return shown;
        };

        panels.openAnswer = {file("a.pdf", 3)};
        QVERIFY(click(pane->addButton()));
        QCOMPARE(sourceNames(*model), QStringLiteral("b c a"));
        // Files dropped on the pane go to the whole window's drop, one addition per file.
        QVERIFY(dropFiles(pane, {QUrl::fromLocalFile(file("d.pdf", 1)), QUrl::fromLocalFile(file("e.pdf", 1))}));
        QTRY_COMPARE(sourceNames(*model), QStringLiteral("b c a d e"));
        model->document().undo();
        model->document().undo();
        QCOMPARE(sourceNames(*model), QStringLiteral("b c a"));

        // The last row onto the top half of the first goes first; the first below the last goes last.
        QList<SourceRow *> shown = rows(3);
        QVERIFY(drag(shown[2], {}, shown[0], QPoint(shown[0]->width() / 2, 4)));
        QTRY_COMPARE(sourceNames(*model), QStringLiteral("a b c"));
        shown = rows(3);
        QVERIFY(drag(shown[0], {}, shown[2], QPoint(shown[2]->width() / 2, shown[2]->height() - 4)));
        QTRY_COMPARE(sourceNames(*model), QStringLiteral("b c a"));
        QVERIFY(model->document().canUndo());

        // A click selects the file's pages.
        shown = rows(3);
        QVERIFY(click(shown[1]));
        QCOMPARE(model->selection().ids().size(), 2);

        // Revealing goes to the file manager, and the merge stays as it was.
        QVERIFY(chooseMenuItem(QStringLiteral("Hiện trong trình quản lý file"), [&] { return rightClick(shown[2]); }));
        QCOMPARE(panels.revealed, QStringList{m_env->path("a.pdf")});
        QCOMPARE(sourceNames(*model), QStringLiteral("b c a"));

        // The remove button shows under the pointer and removes without selecting first.
        SourceRow *first = shown[0];
        QVERIFY(hover(first));
        QVERIFY(first->isHovering());
        QVERIFY(click(first, first->removeButtonRect().center()));
        QCOMPARE(sourceNames(*model), QStringLiteral("c a"));
        QCOMPARE(model->selection().ids().size(), 2); // still the pages of c

        QVERIFY(chooseMenuItem(QStringLiteral("Sắp xếp file theo tên"), [&] { return click(pane->actionsButton()); }));
        QCOMPARE(sourceNames(*model), QStringLiteral("a c"));
        QVERIFY(chooseMenuItem(QStringLiteral("Xoá tất cả"), [&] { return click(pane->actionsButton()); }));
        QVERIFY(pane->showsEmptyState());
        QVERIFY(!click(pane->actionsButton())); // disabled with no files
        model->setPanels(nullptr);
    }

    // An edit near the end of a long document leaves the grid where the user scrolled it, and the
    // cells that changed are painted again.
    void editNearTheEndKeepsTheView_data()
    {
        QTest::addColumn<PageTool>("tool");
        QTest::newRow("insert blank page") << PageTool::insertBlank;
        QTest::newRow("move to start") << PageTool::moveToStart;
    }
    void editNearTheEndKeepsTheView()
    {
        QFETCH(PageTool, tool);
        auto [view, model] = openWindow(210);
        QVERIFY(QTest::qWaitForWindowExposed(PDFMergeWindowController::shared().window()));
        PageGridView *grid = view->pagePane()->grid();
        QTRY_VERIFY(grid->visualRect(grid->model()->index(209, 0)).isValid());
        QVERIFY(scroll(grid->viewport(), -400)); // to the end
        QScrollBar *bar = grid->verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
        const int topRow = firstShownRow(grid);
        QVERIFY2(topRow > 190, qPrintable(QString::number(topRow)));
        const int scrolled = bar->value();
        QVERIFY(click(grid->viewport(), cellCenter(grid, 205)));
        QCOMPARE(model->selection().ids().size(), 1);

        PaintLog painted(grid->viewport());
        QVERIFY(click(view->pagePane()->toolbar()->button(tool)));
        QCOMPARE(model->document().pages().size(), tool == PageTool::insertBlank ? 211 : 210);
        QTRY_VERIFY(!painted.region.isEmpty());
        QTest::qWait(100); // any layout still to come would move the view now
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(firstShownRow(grid), topRow);
        // Every cell now shown where another was before is painted again.
        const QRect shown = grid->viewport()->rect();
        for (int row = 200; row < grid->model()->rowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 0)).intersected(shown);
            if (!cell.isEmpty())
                QVERIFY2(painted.region.contains(cell), qPrintable(QStringLiteral("row %1 not painted").arg(row)));
        }
    }

    // Choosing a level shows or hides the Ghostscript note; the level rows stay where they are, so
    // clicks made one after another at the rows' places each choose the level under the pointer.
    void levelRowsStayUnderThePointer()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        controller.show();
        QWidget *window = controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        PDFMergeModel *model = controller.model();
        OutputPanel *output = controller.view()->previewPane()->outputPanel();
        QMap<PDFCompressLevel, QPoint> places;
        for (PDFCompressLevel level : PDFCompressLevels::allCases) {
            QWidget *row = output->levelRow(level);
            places.insert(level, row->mapTo(window, row->rect().center()));
        }
        for (PDFCompressLevel level : {PDFCompressLevel::medium, PDFCompressLevel::none, PDFCompressLevel::tiny,
                                       PDFCompressLevel::high, PDFCompressLevel::none}) {
            QWidget *row = output->levelRow(level);
            QVERIFY(click(row));
            QCOMPARE(model->saver().compression(), level);
            QCOMPARE(output->ghostscriptNote()->isVisible(), level != PDFCompressLevel::none);
            QApplication::processEvents(); // the layout settles
            for (PDFCompressLevel other : PDFCompressLevels::allCases) {
                QWidget *r = output->levelRow(other);
                QCOMPARE(r->mapTo(window, r->rect().center()), places.value(other));
            }
        }
    }

    // The open panel starts in the home folder, never the program's working folder; the next
    // one starts in the folder the user took files from.
    void openPanelStartsWhereTheUserWas()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        SourceListPane *pane = controller.view()->sourcePane();
        const auto openPanel = [&]() -> QFileDialog * {
            QFileDialog *dialog = nullptr;
            if (!click(pane->addButton()))
                return nullptr;
            std::ignore = QTest::qWaitFor([&] {
                dialog = controller.window()->findChild<QFileDialog *>();
                return dialog && dialog->isVisible();
            });
            return dialog;
        };
        QFileDialog *dialog = openPanel();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), QDir(QDir::homePath()).absolutePath());
        QVERIFY(QDir().mkpath(m_env->path("papers")));
        const QString chosen = file("papers/chosen.pdf", 2);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus();
        QTest::keyClicks(name, chosen);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(controller.model()->document().pages().size(), 2);
        QTRY_VERIFY(!controller.window()->findChild<QFileDialog *>());

        dialog = openPanel();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), QFileInfo(chosen).absolutePath());
        dialog->reject();
    }

    // At the window's minimum width the page tools wrap instead of being squeezed: none is cut
    // (the select menu keeps its whole label), none overlaps another, and all stay inside.
    void toolbarFitsAtTheMinimumWidth()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        controller.show();
        QWidget *window = controller.window();
        window->resize(window->minimumSize());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        PageToolbar *toolbar = controller.view()->pagePane()->toolbar();
        QList<QWidget *> tools;
        for (QWidget *child : toolbar->findChildren<QWidget *>())
            if (qobject_cast<QAbstractButton *>(child) || qobject_cast<QSlider *>(child)
                || qobject_cast<QLabel *>(child))
                tools.append(child);
        QVERIFY(tools.size() >= 14);
        QList<QRect> frames;
        for (QWidget *tool : tools) {
            const QRect frame(tool->mapTo(toolbar, QPoint()), tool->size());
            QVERIFY2(toolbar->rect().contains(frame), qPrintable(tool->toolTip()));
            QVERIFY2(tool->width() >= tool->sizeHint().width(), qPrintable(tool->toolTip()));
            for (const QRect &other : frames)
                QVERIFY2(!other.intersects(frame), qPrintable(tool->toolTip()));
            frames.append(frame);
        }
        snapshot("toolbar-minimum-width");
    }

    void toolbarStates_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QList<PageTool>>("enabled");
        const QList<PageTool> all{PageTool::rotateLeft,  PageTool::rotateRight, PageTool::duplicate,
                                  PageTool::remove,      PageTool::insertBlank, PageTool::reverse,
                                  PageTool::moveToStart, PageTool::moveToEnd,   PageTool::selectMenu,
                                  PageTool::undo};
        QTest::newRow("empty") << 0 << false << false << QList<PageTool>{};
        QTest::newRow("pages, no selection")
            << 3 << false << false
            << QList<PageTool>{PageTool::rotateLeft, PageTool::rotateRight, PageTool::insertBlank,
                               PageTool::reverse,    PageTool::selectMenu,  PageTool::undo};
        QTest::newRow("selection") << 3 << true << false << all;
        // Undo follows the history alone: after clearing, it brings the files back.
        QTest::newRow("cleared") << 3 << false << true << QList<PageTool>{PageTool::undo};
    }
    void toolbarStates()
    {
        QFETCH(int, pages);
        QFETCH(bool, select);
        QFETCH(bool, clear);
        QFETCH(QList<PageTool>, enabled);
        PDFMergeModel model;
        PageToolbar toolbar(model);
        if (pages)
            model.addURLs({file("p.pdf", pages)});
        if (select)
            model.clickPage(model.document().pages().first().id, {});
        if (clear)
            model.clearAll();
        for (int t = int(PageTool::rotateLeft); t <= int(PageTool::redo); ++t) {
            const auto tool = PageTool(t);
            QCOMPARE(toolbar.button(tool)->isEnabled(), enabled.contains(tool));
            QCOMPARE(MergeViewState::isEnabled(model, tool), enabled.contains(tool));
        }
    }

    void textsInBothLanguages_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("selection");
        QTest::newRow("vi") << AppLanguage::vi << "1 file · 4 trang"
                            << "Dùng 4/3 trang"
                            << "doc · tr. 1"
                            << "· đã chọn 1";
        QTest::newRow("en") << AppLanguage::en << "Files: 1 · Pages: 4"
                            << "Using 4/3 pages"
                            << "doc · p. 1"
                            << "· 1 selected";
    }
    void textsInBothLanguages()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, countLine);
        QFETCH(QString, detail);
        QFETCH(QString, label);
        QFETCH(QString, selection);
        Loc::shared().setLanguage(language);
        PDFMergeModel model;
        model.addURLs({file("doc.pdf", 3)});
        model.duplicatePages({{model.document().pages().first().id}});
        model.clickPage(model.document().pages().first().id, {});
        QCOMPARE(MergeViewState::sourceCountLine(model), countLine);
        const MergeViewState::SourceDetail d = MergeViewState::sourceDetail(model, model.document().sources().first());
        QCOMPARE(d.text, detail);
        QVERIFY(d.partial);
        QCOMPARE(MergeViewState::pageLabel(model, model.document().pages().first()), label);
        QCOMPARE(MergeViewState::selectionCountText(model).value_or(QString()), selection);
    }

    // The row's "all pages" line compares the pages used, not their number.
    void sourceDetailComparesPageSets()
    {
        PDFMergeModel model;
        model.addURLs({file("ten.pdf", 10)});
        const QUuid source = model.document().sources().first().id;
        QVERIFY(!MergeViewState::sourceDetail(model, model.document().sources().first()).partial);
        model.deletePages({{model.document().pages()[0].id}});
        model.duplicatePages({{model.document().pages()[0].id}}); // ten slots again, one page missing
        QCOMPARE(model.document().pageCount(source), 10);
        const MergeViewState::SourceDetail d = MergeViewState::sourceDetail(model, model.document().sources().first());
        QVERIFY(d.partial);
        QCOMPARE(d.text, QStringLiteral("Dùng 10/10 trang"));
    }

    void gridColumnsAndScale_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("thumb");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("columnWidth");
        QTest::newRow("130 in 600") << 600.0 << 130.0 << 4 << 138.0;
        QTest::newRow("240 in 600") << 600.0 << 240.0 << 2 << 270.0;
        QTest::newRow("narrower than one") << 80.0 << 130.0 << 1 << 130.0;
    }
    void gridColumnsAndScale()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, thumb);
        QFETCH(int, count);
        QFETCH(qreal, columnWidth);
        const MergeViewState::GridColumns columns = MergeViewState::gridColumns(width, thumb);
        QCOMPARE(columns.count, count);
        QCOMPARE(columns.width, columnWidth);
        QCOMPARE(MergeViewState::scaleText(0.125), QStringLiteral("13%"));
        QCOMPARE(MergeViewState::scaleText(0.8701), QStringLiteral("87%"));
    }

    void previewScaleReports()
    {
        PDFMergeModel model;
        MergeViewState::previewScaleChanged(model, 1.0004, true);
        QCOMPARE(model.previewScale(), 1.0);
        MergeViewState::previewScaleChanged(model, 1.002, true);
        QCOMPARE(model.previewScale(), 1.002);
        QVERIFY(!model.previewZoom());
        MergeViewState::previewScaleChanged(model, 1.5, false); // a zoom made in the view
        QCOMPARE(model.previewZoom(), 1.5);
        QCOMPARE(MergeViewState::fitButtonTitle(model), QStringLiteral("Vừa khung"));
    }

    // Failures are never drawn as a success.
    void messageKinds()
    {
        PDFMergeModel model;
        model.addURLs({m_env->path("missing.txt")});
        QCOMPARE(model.messageKind(), MergeMessageKind::failure);
        QCOMPARE(MergeViewState::messageSymbol(model), QStringLiteral("xmark.circle.fill"));
        model.showMessage(QStringLiteral("ok"), MergeMessageKind::success);
        QCOMPARE(MergeViewState::messageSymbol(model), QStringLiteral("checkmark.circle.fill"));
    }

    void dragOnePageOntoAnother()
    {
        auto [view, model] = openWindow(5); // A B C D E
        PageGridView *grid = view->pagePane()->grid();
        dragCell(grid, 4, 1); // E before B
        QCOMPARE(order(*model), QStringLiteral("AEBCD"));
        QVERIFY(model->draggingID().isNull());
        QVERIFY(model->document().canUndo());
        // Dropping a page on itself changes nothing and takes no step.
        model->document().undo();
        model->document().redo();
        dragCell(grid, 1, 1);
        QCOMPARE(order(*model), QStringLiteral("AEBCD"));
    }

    void dragThreeSelectedPages()
    {
        auto [view, model] = openWindow(6); // A B C D E F
        PageGridView *grid = view->pagePane()->grid();
        clickCell(grid, 0, Qt::NoModifier);
        clickCell(grid, 2, Qt::ControlModifier);
        clickCell(grid, 4, Qt::ControlModifier);
        QCOMPARE(model->selection().ids().size(), 3);
        QCOMPARE(view->pagePane()->selectionText(), QStringLiteral("· đã chọn 3"));
        dragCell(grid, 2, 5); // A C E go before F, in their order
        QCOMPARE(order(*model), QStringLiteral("BDACEF"));
        // The end zone: only while a page is dragged.
        QVERIFY(!grid->endZoneRect().isValid());
        dragCell(grid, 0, -1); // B to the end
        QCOMPARE(order(*model), QStringLiteral("DACEFB"));
        // Text from another program is refused while no page drag is recorded.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QDragEnterEvent enter(grid->visualRect(grid->model()->index(0, 0)).center(), Qt::CopyAction, &text,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void deleteUndoAndSave()
    {
        auto [view, model] = openWindow(4);
        WindowFakePanels panels;
        model->setPanels(&panels);
        QWidget *window = PDFMergeWindowController::shared().window();
        PageGridView *grid = view->pagePane()->grid();
        clickCell(grid, 1, Qt::NoModifier);
        QTest::keyClick(window, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(order(*model), QStringLiteral("ACD"));
        QVERIFY(view->pagePane()->toolbar()->button(PageTool::undo)->isEnabled());
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(order(*model), QStringLiteral("ABCD"));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(order(*model), QStringLiteral("ACD"));

        // The preview and the estimates follow; then a real save through the button.
        m_time->advance(PDFMergeModel::previewDelay);
        QTRY_COMPARE(view->previewPane()->headerCount(), QStringLiteral("3 trang"));
        QVERIFY(!view->previewPane()->showsPlaceholder());
        QTRY_COMPARE(view->previewPane()->previewView()->pageCount(), 3);
        m_time->advance(PDFSizeEstimator::delay);
        OutputPanel *output = view->previewPane()->outputPanel();
        QCOMPARE(output->estimateStatus(), QStringLiteral("Đang ước tính…"));
        QVERIFY(output->sizeText(PDFCompressLevel::none) != QStringLiteral("…"));
        snapshot("estimating");
        QTRY_VERIFY(!model->estimator().estimating());

        // The zoom bar: larger, actual size, back to fitting the frame.
        PreviewPane *preview = view->previewPane();
        const auto zoomButton = [preview](const QString &tip) {
            for (QAbstractButton *b : preview->zoomBar()->findChildren<QAbstractButton *>())
                if (b->toolTip() == tip)
                    return b;
            return static_cast<QAbstractButton *>(nullptr);
        };
        const qreal fitted = model->previewScale();
        QVERIFY(click(zoomButton(QStringLiteral("Phóng to (Ctrl++)"))));
        QCOMPARE(model->previewZoom(), std::optional<double>(std::clamp(fitted * 1.25, 0.1, 6.0)));
        QVERIFY(click(zoomButton(QStringLiteral("Kích thước thật"))));
        QCOMPARE(model->previewZoom(), std::optional<double>(1.0));
        QVERIFY(preview->fitButton()->isEnabled());
        QVERIFY(click(preview->fitButton()));
        QVERIFY(!model->previewZoom());
        QVERIFY(!preview->fitButton()->isEnabled());

        panels.saveAnswer = m_env->path("merged.pdf");
        QVERIFY(output->saveButton()->isEnabled());
        // The button is off while the save runs: read as the save starts, since a small save can
        // be over by the time the click returns.
        bool offWhileSaving = false;
        const QMetaObject::Connection watch
            = connect(&model->saver(), &PDFMergeSaver::busyTextChanged, output, [&] {
                  if (model->saver().busyText())
                      offWhileSaving = !output->saveButton()->isEnabled();
              });
        QVERIFY(click(output->saveButton()));
        QTRY_VERIFY(!model->saver().busyText());
        disconnect(watch);
        QVERIFY(offWhileSaving);
        QCOMPARE(runTool("qpdf", {"--show-npages", *panels.saveAnswer}).trimmed(), QByteArray("3"));
        QCOMPARE(model->messageKind(), MergeMessageKind::success);
        QVERIFY(view->pagePane()->activityText().startsWith(QStringLiteral("Đã lưu merged.pdf")));
        snapshot("saved");
        model->setPanels(nullptr);
    }

    // A switch of the language while the grid shows its last pages keeps those pages in view,
    // and the switch back too.
    void languageSwitchKeepsTheGridView()
    {
        auto [view, model] = openWindow(210);
        PageGridView *grid = view->pagePane()->grid();
        QTRY_VERIFY(grid->visualRect(grid->model()->index(209, 0)).isValid());
        QVERIFY(scroll(grid->viewport(), -400)); // to the end
        QTRY_COMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
        const int topRow = firstShownRow(grid);
        QVERIFY2(topRow > 190, qPrintable(QString::number(topRow)));
        for (AppLanguage language : {AppLanguage::en, AppLanguage::vi}) {
            Loc::shared().setLanguage(language);
            QApplication::processEvents();
            PageGridView *shown = PDFMergeWindowController::shared().view()->pagePane()->grid();
            QCOMPARE(firstShownRow(shown), topRow);
        }
    }

    // With the size figures shown, every level's detail (its resolution) is still shown whole,
    // at the window's smallest size, in either language.
    void levelDetailsStayWholeBesideTheFigures_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("vi") << int(AppLanguage::vi);
        QTest::newRow("en") << int(AppLanguage::en);
    }
    void levelDetailsStayWholeBesideTheFigures()
    {
        QFETCH(int, language);
        Loc::shared().setLanguage(AppLanguage(language));
        auto [view, model] = openWindow(3);
        QWidget *window = PDFMergeWindowController::shared().window();
        window->resize(window->minimumSize());
        m_time->advance(PDFMergeModel::previewDelay);
        m_time->advance(PDFSizeEstimator::delay);
        QTRY_VERIFY_WITH_TIMEOUT(!model->estimator().estimating(), 60000);
        QApplication::processEvents();
        OutputPanel *output = PDFMergeWindowController::shared().view()->previewPane()->outputPanel();
        for (PDFCompressLevel level : PDFCompressLevels::allCases) {
            QVERIFY(output->sizeText(level) != QStringLiteral("…"));
            QCOMPARE(output->levelDetail(level), PDFCompressLevels::detail(level));
        }
        snapshot(QStringLiteral("levels-%1").arg(language));
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    // While a save compresses, a switch of the language relabels its status too.
    void busyStatusFollowsTheLanguage()
    {
        auto [view, model] = openWindow(3);
        WindowFakePanels panels;
        model->setPanels(&panels);
        OutputPanel *output = view->previewPane()->outputPanel();
        QVERIFY(click(output->levelRow(PDFCompressLevel::medium)));
        panels.saveAnswer = m_env->path("busy.pdf");
        // Ghostscript that waits for the test to open its gate: the save stays busy meanwhile.
        const QString gate = m_env->path("gate");
        QVERIFY(writeScript(m_env->path("gs"), "while [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.05; done; exit 1"));
        PDFCompressor::setGhostscriptSearchList(QStringList{m_env->path("gs")});
        {
            QVERIFY(click(output->saveButton()));
            QCOMPARE(view->pagePane()->activityText(), QStringLiteral("Đang nén…"));
            Loc::shared().setLanguage(AppLanguage::en);
            QApplication::processEvents();
            QCOMPARE(PDFMergeWindowController::shared().view()->pagePane()->activityText(),
                     QStringLiteral("Compressing…"));
            Loc::shared().setLanguage(AppLanguage::vi);
            QApplication::processEvents();
            QCOMPARE(PDFMergeWindowController::shared().view()->pagePane()->activityText(),
                     QStringLiteral("Đang nén…"));
        }
        QVERIFY(writeFile(gate, ""));
        QTRY_VERIFY_WITH_TIMEOUT(!model->saver().busyText(), 60000);
        PDFCompressor::setGhostscriptSearchList(std::nullopt);
        model->setPanels(nullptr);
    }

    // The outcome a save tells follows a switch of the language while it shows, and the switch
    // back too.
    void savedMessageFollowsTheLanguage()
    {
        auto [view, model] = openWindow(2);
        WindowFakePanels panels;
        model->setPanels(&panels);
        panels.saveAnswer = m_env->path("live.pdf");
        QVERIFY(click(view->previewPane()->outputPanel()->saveButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!model->saver().busyText(), 60000);
        QCOMPARE(model->messageKind(), MergeMessageKind::success);
        const std::pair<AppLanguage, QString> steps[] = {{AppLanguage::vi, QStringLiteral("Đã lưu live.pdf (")},
                                                         {AppLanguage::en, QStringLiteral("Saved live.pdf (")},
                                                         {AppLanguage::vi, QStringLiteral("Đã lưu live.pdf (")}};
        for (const auto &[language, start] : steps) {
            Loc::shared().setLanguage(language);
            QApplication::processEvents();
            const QString shown = PDFMergeWindowController::shared().view()->pagePane()->activityText();
            QVERIFY2(shown.startsWith(start), qPrintable(shown));
        }
        model->setPanels(nullptr);
    }

    // Saving into a folder on a read-only disk says why it failed, in either language.
    void saveIntoReadOnlyFolderSaysWhy_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("start");
        QTest::newRow("vi") << int(AppLanguage::vi) << "Không lưu được file: thư mục %1 nằm trên ổ chỉ đọc";
        QTest::newRow("en") << int(AppLanguage::en) << "Couldn’t save the file: the folder %1 is on a read-only drive";
    }
    void saveIntoReadOnlyFolderSaysWhy()
    {
        QFETCH(int, language);
        QFETCH(QString, start);
        ScratchMount disk(4 << 20);
        if (!disk.isMounted())
            QSKIP("no right to mount a scratch disk here");
        QVERIFY(QDir().mkpath(disk.path(QStringLiteral("Out"))));
        QVERIFY(disk.setReadOnly(true));
        Loc::shared().setLanguage(AppLanguage(language));
        auto [view, model] = openWindow(2);
        WindowFakePanels panels;
        model->setPanels(&panels);
        panels.saveAnswer = disk.path(QStringLiteral("Out/merged.pdf"));
        QVERIFY(click(view->previewPane()->outputPanel()->saveButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!model->saver().busyText(), 60000);
        QCOMPARE(model->messageKind(), MergeMessageKind::failure);
        QCOMPARE(view->pagePane()->activityText(), start.arg(disk.path(QStringLiteral("Out"))));
        model->setPanels(nullptr);
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    // A merge saved over one of its own sources leaves that source's row as it was: the pages
    // and the size of the file that was added, not the new file's size.
    void savingOverASourceKeepsItsRow()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        const QString first = file("first.pdf", 2);
        controller.show({first, file("second.pdf", 5)});
        PDFMergeModel *model = controller.model();
        QTRY_COMPARE(model->document().sources().size(), 2);
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QApplication::processEvents();
        const auto rowTexts = [&controller] {
            QStringList texts;
            for (const SourceRow *row : controller.view()->sourcePane()->rows())
                texts << row->detailText();
            return texts;
        };
        const QStringList before = rowTexts();
        QCOMPARE(before.size(), 2);
        QVERIFY2(before[0].startsWith(QStringLiteral("2 trang · ")), qPrintable(before[0]));
        WindowFakePanels panels;
        model->setPanels(&panels);
        panels.saveAnswer = first;
        QVERIFY(click(controller.view()->previewPane()->outputPanel()->saveButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!model->saver().busyText(), 60000);
        QCOMPARE(model->messageKind(), MergeMessageKind::success);
        QCOMPARE(runTool("qpdf", {"--show-npages", first}).trimmed(), QByteArray("7"));
        QApplication::processEvents();
        QCOMPARE(rowTexts(), before);
        model->setPanels(nullptr);
    }

    // Closing hands what the model held to the worker pool: with every worker held, the window
    // and the model are gone at once while the source's file stays open until the workers run.
    void closingFreesTheSourcesOnTheWorkerPool()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        const QString path = file("closing.pdf", 2);
        controller.show({path});
        PDFMergeModel *model = controller.model();
        for (const MergePage &page : model->document().pages())
            QTRY_VERIFY(!model->thumbnail(page).isNull());
        {
            HeldWorkers held;
            QSignalSpy released(&controller, &PDFMergeWindowController::windowReleased);
            controller.window()->close();
            QTRY_COMPARE(released.count(), 1);
            QVERIFY(!controller.window() && !controller.model());
            QVERIFY(isFileOpen(path));
        }
        waitForBackgroundWork();
        QVERIFY(!isFileOpen(path));
    }

    // Closing the window while a save runs: the file still lands and the outcome goes to the
    // result panel; the estimate under way is dropped; then the model goes.
    void closingWhileSaving()
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        QList<std::pair<QString, MergeMessageKind>> reports;
        controller.setClosedWindowReport([&reports](const QString &text, MergeMessageKind kind) {
            reports.append({text, kind});
        });
        auto [view, model] = openWindow(3);
        WindowFakePanels panels;
        model->setPanels(&panels);
        m_time->advance(PDFMergeModel::previewDelay);
        QTRY_VERIFY(!model->previewPending());
        m_time->advance(PDFSizeEstimator::delay); // the estimate's job starts
        QVERIFY(model->estimator().estimating());
        panels.saveAnswer = m_env->path("closed.pdf");
        model->saver().save(false);
        QVERIFY(model->saver().busyText());
        QPointer<PDFMergeModel> kept(model);
        controller.window()->close();
        QTRY_VERIFY(!controller.window());
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(reports[0].first.startsWith(QStringLiteral("Đã lưu closed.pdf")));
        QCOMPARE(reports[0].second, MergeMessageKind::success);
        QCOMPARE(runTool("qpdf", {"--show-npages", *panels.saveAnswer}).trimmed(), QByteArray("3"));
        QTRY_VERIFY(!kept);
        controller.setClosedWindowReport(nullptr);
    }

private:
    QString file(const QString &name, int pages)
    {
        const QString path = m_env->path(name);
        if (!writePdf(path, QList<QSizeF>(pages, letter), QFileInfo(path).baseName()))
            qFatal("cannot write a fixture");
        return path;
    }
    std::pair<PDFMergeView *, PDFMergeModel *> openWindow(int pages)
    {
        PDFMergeWindowController &controller = PDFMergeWindowController::shared();
        controller.show({file("letters.pdf", pages)});
        QApplication::processEvents();
        PDFMergeView *view = controller.view();
        PDFMergeModel *model = controller.model();
        m_letters.clear();
        for (const MergePage &p : model->document().pages())
            m_letters.insert(p.id, QChar('A' + p.pageIndex));
        // The smallest thumbnails, so that on the small test screen the cells the tests aim at
        // are in view together, as a user would set them to see more pages at once.
        controller.model()->setThumbSize(90);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        PageGridView *grid = view->pagePane()->grid();
        grid->doItemsLayout();
        if (!QTest::qWaitForWindowExposed(controller.window()))
            qFatal("the merge window is not shown");
        return {view, model};
    }
    static QString sourceNames(const PDFMergeModel &model)
    {
        QStringList names;
        for (const MergeSource &s : model.document().sources())
            names.append(QFileInfo(s.url).baseName());
        return names.join(QLatin1Char(' '));
    }
    QString order(const PDFMergeModel &model) const
    {
        QString text;
        for (const MergePage &p : model.document().pages())
            text += m_letters.value(p.id, QChar('_'));
        return text;
    }
    QPoint cellCenter(PageGridView *grid, int row) const
    {
        return grid->visualRect(grid->model()->index(row, 0)).center();
    }
    static int firstShownRow(PageGridView *grid)
    {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->visualRect(grid->model()->index(row, 0)).bottom() > 0)
                return row;
        return -1;
    }
    void clickCell(PageGridView *grid, int row, Qt::KeyboardModifiers modifiers)
    {
        QVERIFY(click(grid->viewport(), cellCenter(grid, row), modifiers));
    }
    // Drags a cell onto the target row's cell (-1: the place after the last cell, where the end
    // zone shows while a page is dragged).
    void dragCell(PageGridView *grid, int from, int to)
    {
        QPoint target;
        if (to >= 0) {
            target = cellCenter(grid, to);
        } else {
            // The grid position after the last cell, on the next row when the row is full.
            const QRect last = grid->visualRect(grid->model()->index(grid->model()->rowCount() - 1, 0));
            QRect next = last.translated(grid->gridSize().width(), 0);
            if (next.right() > grid->viewport()->width())
                next = QRect(grid->visualRect(grid->model()->index(0, 0)).left(),
                             last.top() + grid->gridSize().height(), last.width(), last.height());
            target = next.center();
        }
        QVERIFY(drag(grid->viewport(), cellCenter(grid, from), grid->viewport(), target));
        QVERIFY(!grid->endZoneRect().isValid()); // the zone goes with the drag
    }
    void snapshot(const QString &name)
    {
        QWidget *window = PDFMergeWindowController::shared().window();
        QVERIFY(window->grab().save(outputFolder() + QStringLiteral("/pdf-merge-") + name + QStringLiteral(".png")));
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<test::ManualTime> m_time;
    QHash<QUuid, QChar> m_letters;
};

QTEST_MAIN(PDFMergeWindowTest)
#include "tst_PDFMergeWindow.moc"
