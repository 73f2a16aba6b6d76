/*
 * Drives the shelf's widgets and the controller behind them with synthetic clicks, drags and
 * setting changes, then checks what the widgets show and what the model holds. Each test starts
 * with a fresh controller and known settings from init(), opens shelves through that controller
 * and builds a view or panel over the returned model, so view and test read the same state.
 * cleanup() lets background work finish before the controller goes. Settings and language are
 * shared by the whole process, so a test that changes something init() does not reset has to put
 * it back itself. The pin test must stay first, because it needs a process in which no image
 * plugin is loaded yet.
 */
#include "AppSettings.h"
#include "Controls.h"
#include "CopyMoveSwitch.h"
#include "DropShelfController.h"
#include "DropShelfSettingsView.h"
#include "DropShelfView.h"
#include "FileDragSource.h"
#include "Loc.h"
#include "ManualTime.h"
#include "SegmentedPicker.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "ShelfModel.h"
#include "ShelfPanel.h"
#include "ShelfPileView.h"
#include "ShelfRowList.h"
#include "ShelfRowView.h"
#include "ShelfViewState.h"
#include "SimInput.h"
#include "StatusPill.h"
#include "TestEnvironment.h"
#include "ToggleRow.h"
#include "UserInput.h"
#include "WorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace qb;
using namespace qb::test;
using Key = AppSettings::Key;
using Line = ShelfViewState::StatusLine;

// Lets the status line table keep an optional string in a test column, which stores its values
// through Qt's meta-type system. The macro specialises a Qt template, so it has to stand outside
// any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Sends a drag from another program over the middle of `target` and drops it: the drop's
// accepted state. The events go to the target's window, which hands them to the widget there.
bool dropOn(QWidget *target, QMimeData *data, bool *enteredAccepted = nullptr)
{
    // A widget has no window handle until its native window exists, so the target must be shown
    // first. This early exit returns false just as a refused drop does; the warning is what tells
    // the two apart in the log.
    QWindow *window = target->window()->windowHandle();
    if (!window || !window->isExposed()) {
        qWarning("the drop target's window is not shown");
        return false;
    }
    // The events go to the window, so the position is the target's centre in window coordinates,
    // not in the target's own.
    const QPoint at = target->mapTo(target->window(), target->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the event can live on the stack and its accepted
    // state can be read straight away.
    QApplication::sendEvent(window, &enter);
    if (enteredAccepted)
        *enteredAccepted = enter.isAccepted();
    // The drop is sent even when the enter was refused, so a caller can check both answers from
    // one call.
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each one and around each row of a data table. A slot ending in _data fills the table for the
// slot of the same name and is not a test itself.
class ShelfViewsTest final : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Exists for one test at a time: created before the controller and deleted after it, so the
    // controller never runs without it.
    test::ManualTime *m_time = nullptr;
    // Passed to the controller for both of its input arguments. Unlike the controller it lives as
    // long as the test object, so a change made to it carries over into later tests unless it is
    // undone.
    SimInput m_input;
    DropShelfController *m_controller = nullptr;

    // Writes a file in the test environment's folder and returns its path, ready for
    // QUrl::fromLocalFile(). The default content is four bytes of plain text whatever the suffix,
    // so "report.pdf" made this way is not a real PDF.
    QString file(const QString &name, const QByteArray &bytes = "data")
    {
        test::writeFile(m_env.path("files/" + name), bytes);
        return m_env.path("files/" + name);
    }
    // Shows the widget at a fixed size and writes a picture of it to the output folder. A failed
    // check in here returns only from this helper: the test is marked as failed, but the calling
    // slot goes on with its next line.
    void save(QWidget *widget, const QString &name, QSize size = QSize(340, 480))
    {
        // Qt raises a size below the widget's minimum to that minimum, which is how the comparison
        // further down notices content that needs more room.
        widget->resize(size);
        widget->show();
        QApplication::processEvents();
        QCOMPARE(widget->size(), size); // nothing in it needs more room than that
        QVERIFY(widget->grab().save(test::outputFolder() + "/" + name + ".png"));
    }

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        // The settings outlive a single test, so each value the tests here rely on is written
        // again, whatever the previous test left behind. dsShakeSensitivity is not among them; the
        // test that changes it restores it.
        for (Key key : {Key::dsEnabled, Key::dsShakeEnabled, Key::dsCloseWhenEmpty, Key::dsStatusItemDrop})
            AppSettings::shared().setValue(key, true);
        for (Key key : {Key::dsRemoveAfterDragOut, Key::dsAdvancedMode, Key::dsMoveMode})
            AppSettings::shared().setValue(key, false);
        m_time = new test::ManualTime;
        m_controller = new DropShelfController(m_input, m_input);
        m_controller->start();
    }

    void cleanup()
    {
        // The order matters: first the workers finish, then QTRY_COMPARE turns the event loop
        // until the controller has counted its jobs down to zero, and only then is it shut down
        // and deleted. Deleting it earlier would pull it away under jobs that still report to it.
        waitForBackgroundWork();
        QTRY_COMPARE(m_controller->runningJobs(), 0);
        m_controller->shutdown();
        delete m_controller;
        delete m_time;
        QApplication::processEvents();
    }

    // The pane draws its pin without an image file: showing it loads none of Qt's image plugins,
    // which would stay mapped in the program for good. First, while nothing else has loaded them.
    void thePanesPinLoadsNoImagePlugin()
    {
        // On Linux this file lists what is mapped into the process, loaded plugins included, so a
        // plugin in Qt's imageformats folder shows up by its path.
        const auto imagePluginsMapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
        };
        // Without this check first, the one after painting could not tell a plugin loaded by the
        // pane from one that was already there.
        QVERIFY(!imagePluginsMapped());
        DropShelfSettingsView pane(*m_controller);
        pane.resize(640, pane.heightForWidth(640));
        pane.show();
        QApplication::processEvents();
        // Grabbing forces the pane to paint, so images that are loaded only on painting are
        // covered too.
        QVERIFY(!pane.grab().isNull());
        QVERIFY(!imagePluginsMapped());
        // Shows that the pin really is in the pane, as a symbol reference inside a label's text.
        // Otherwise the plugin check would also pass for a pane with no pin at all. The joined
        // texts double as the failure message.
        QStringList texts;
        for (const QLabel *label : pane.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.join(u'\n').contains(QStringLiteral("qb-symbol:pin.fill")), qPrintable(texts.join(u'\n')));
    }

    void theMiddleFollowsCountAndMode()
    {
        using M = ShelfViewState::Middle;
        // An empty shelf shows the drop zone in both modes; the mode decides only once there is an
        // entry. One entry in basic mode gives the pile, five in advanced mode give the list.
        QCOMPARE(ShelfViewState::middle(0, false), M::dropZone);
        QCOMPARE(ShelfViewState::middle(0, true), M::dropZone);
        QCOMPARE(ShelfViewState::middle(1, false), M::pile);
        QCOMPARE(ShelfViewState::middle(5, true), M::list);
    }

    void theStatusLineShowsTheFirstRuleThatApplies_data()
    {
        QTest::addColumn<std::optional<QString>>("busy");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        const std::optional<QString> none;
        // The count is 0 and both modes are on, so the rule for an empty shelf would match as
        // well; getting the busy text shows that busy is tested first. The next row repeats the
        // same values without the busy text and falls through to the empty rule.
        QTest::newRow("busy beats everything")
            << std::optional<QString>("Đang nén…") << 0 << true << true << "Đang nén…" << int(Line::Tone::accent);
        QTest::newRow("empty") << none << 0 << true << true << "Kệ trống" << int(Line::Tone::secondary);
        QTest::newRow("list, move") << none << 2 << true << true
                                    << "Gạt phải: kéo file ra = DI CHUYỂN (file gốc chuyển đi)"
                                    << int(Line::Tone::orange);
        QTest::newRow("list, copy") << none << 2 << true << false
                                    << "Gạt trái: kéo file ra = SAO CHÉP (file gốc giữ nguyên)"
                                    << int(Line::Tone::secondary);
        // Move is on here but advanced is off: the text still promises a copy and the tone stays
        // secondary, not the orange of the move row.
        QTest::newRow("pile ignores move")
            << none << 2 << false << true
            << "Cơ bản: kéo cả chồng ra = SAO CHÉP · bấm nút bên trái ghim để bật chế độ nâng cao"
            << int(Line::Tone::secondary);
    }

    void theStatusLineShowsTheFirstRuleThatApplies()
    {
        QFETCH(std::optional<QString>, busy);
        QFETCH(int, count);
        QFETCH(bool, advanced);
        QFETCH(bool, move);
        QFETCH(QString, text);
        QFETCH(int, tone);
        const Line line = ShelfViewState::statusLine(busy, count, advanced, move);
        QCOMPARE(line.text, text);
        QCOMPARE(int(line.tone), tone);
        // The checkmark depends on the busy text alone, so no column of its own is needed for it.
        QCOMPARE(line.checkmark, busy.has_value());
    }

    void theSwitchTurnsPastItsMiddle()
    {
        // For a width of 188 the middle is 94, and that position still means copy; 95 is the first
        // that means move. Positions outside the control count as well: 400 is move and -5 is
        // copy.
        QVERIFY(!ShelfViewState::switchChoosesMove(94, 188));
        QVERIFY(ShelfViewState::switchChoosesMove(95, 188));
        QVERIFY(ShelfViewState::switchChoosesMove(400, 188)); // released beyond the right edge
        QVERIFY(!ShelfViewState::switchChoosesMove(-5, 188));
        CopyMoveSwitch control;
        QVERIFY(showWindow(&control));
        const int middle = control.width() / 2;
        // The width must be even for the two clicks below to be exact: only then is width / 2 the
        // true middle and the next pixel the first one past it.
        QCOMPARE(control.width(), 2 * middle);
        QSignalSpy chosen(&control, &CopyMoveSwitch::chosen);
        QVERIFY(click(&control, QPoint(middle, 15)));
        // No signal for choosing what is already chosen, so a listener hears real changes only.
        QCOMPARE(chosen.size(), 0); // the middle is copy, which it is already
        QVERIFY(click(&control, QPoint(middle + 1, 15)));
        QCOMPARE(chosen.size(), 1);
        QVERIFY(control.isMove());
        QCOMPARE(control.accessibleName(), QString("Di chuyển"));
    }

    // Each label, with its symbol, fits its half with room to spare in both languages, and the
    // switch keeps one width whichever language is on.
    void theSwitchFitsEitherLabelInEitherLanguage()
    {
        // Built while init()'s Vietnamese is still on; its width is the reference for the controls
        // made in the loop under each language.
        CopyMoveSwitch vietnamese;
        const QFontMetricsF metrics(vietnamese.labelFont());
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            Loc::shared().setLanguage(language);
            CopyMoveSwitch control;
            QCOMPARE(control.width(), vietnamese.width());
            for (const char *label : {"Sao chép", "Di chuyển"}) {
                // The measured width is the label with its symbol; the padding is added once for
                // each side, and the sum has to fit in half the control. The labels are looked up
                // under the current language, so both translations are measured.
                const qreal needed = CopyMoveSwitch::labelWidth(metrics, localized(label));
                QVERIFY2(needed + 2 * CopyMoveSwitch::kLabelPadding <= control.width() / 2.0,
                         qPrintable(localized(label)));
            }
        }
    }

    void sizeLinesNameFoldersAndTheShelfsOwnCopies()
    {
        QDir().mkpath(m_env.path("files/dir"));
        ShelfItem folder = ShelfItem::make(QUrl::fromLocalFile(m_env.path("files/dir")), false);
        QCOMPARE(ShelfViewState::sizeLine(folder), QString("Thư mục"));
        // Only the flag changes, so the suffix comes from it and not from where the folder lies.
        folder.isTemporary = true;
        QCOMPARE(ShelfViewState::sizeLine(folder), QString("Thư mục · tạm"));
        // Nothing exists at this path, so the size part stays empty and only the separator with
        // the suffix is left.
        ShelfItem missing = ShelfItem::make(QUrl::fromLocalFile(m_env.path("files/none")), true);
        QCOMPARE(ShelfViewState::sizeLine(missing), QString(" · tạm"));
    }

    void dropsOfFilesTextAndImagesLandOnTheShelf()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        DropShelfView view(*model, *m_controller);
        view.resize(340, 480);
        QVERIFY(showWindow(&view));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(file("a.txt")), QUrl::fromLocalFile(file("b.txt"))});
        bool entered = false;
        QVERIFY(dropOn(&view, &files, &entered));
        QVERIFY(entered);
        QCOMPARE(model->items().size(), 2);
        // The highlight set while a drag hovers has to be gone once the drop is done.
        QVERIFY(!model->isTargeted());
        QCOMPARE(view.middle(), view.pile());
        QCOMPARE(view.pile()->title(), QString("2 mục"));

        // Text and image data have no file behind them, so the shelf keeps a copy of its own for
        // each. With the two files before them that makes four entries, the new ones at indexes 2
        // and 3 and both marked temporary.
        QMimeData text;
        text.setText("xin chào");
        QVERIFY(dropOn(&view, &text));
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QMimeData picture;
        picture.setImageData(image);
        QVERIFY(dropOn(&view, &picture));
        QCOMPARE(model->items().size(), 4);
        QVERIFY(model->items()[2].isTemporary && model->items()[3].isTemporary);

        // `entered` is still true from the first drop, so finding it false shows that the enter
        // event itself was refused, not just the drop.
        QMimeData nothing;
        nothing.setData("application/x-unknown", "z");
        QVERIFY(!dropOn(&view, &nothing, &entered));
        QVERIFY(!entered);
        QCOMPARE(model->items().size(), 4);
    }

    void aShelfRefusesItsOwnDrags()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(file("a.txt"))});
        ShelfPanel panel(*model, *m_controller, QRect(0, 0, 340, 480));
        ShelfModel *other = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(file("b.txt"))});
        ShelfPanel otherPanel(*other, *m_controller, QRect(0, 0, 340, 480));
        // The same data is offered three times and only the source widget differs, so the source
        // alone decides the answers. A null source stands for a drag from another program.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file("c.txt"))});
        QVERIFY(!panel.view()->takesDrag(panel.view()->pile()->dragArea(), &data)); // its own pile
        QVERIFY(panel.view()->takesDrag(otherPanel.view()->pile()->dragArea(), &data)); // another shelf
        QVERIFY(panel.view()->takesDrag(nullptr, &data)); // another program
        // Coming from outside is not enough: the format has to be one the shelf can take.
        QMimeData unknown;
        unknown.setData("application/x-unknown", "z");
        QVERIFY(!panel.view()->takesDrag(nullptr, &unknown));
    }

    void theListSelectsWithClicksAndShiftClicks()
    {
        AppSettings::shared().setValue(Key::dsAdvancedMode, true);
        QList<QUrl> urls;
        for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            urls.append(QUrl::fromLocalFile(file(name)));
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), urls);
        DropShelfView view(*model, *m_controller);
        view.resize(340, 480);
        view.show();
        QApplication::processEvents();
        QCOMPARE(view.rows().size(), 4);
        // The first click sets the anchor at "b.txt" and the shift-click on "d.txt" extends from
        // it, which gives three entries. "c.txt" is checked by itself because it was never
        // clicked.
        QVERIFY(click(view.rows()[1]->dragArea(), QPoint(60, 20)));
        QVERIFY(click(view.rows()[3]->dragArea(), QPoint(60, 20), Qt::ShiftModifier));
        QCOMPARE(model->selectedItems().size(), 3);
        QVERIFY(view.rows()[2]->isSelected());
        QVERIFY(view.removeButton()->isVisibleTo(&view));
        QCOMPARE(view.selectionLabel()->text(), QString("Đã chọn 3"));
        // Dragging a selected row carries the selection; an unselected one only itself.
        QCOMPARE(ShelfViewState::rowDragItems(*model, model->items()[3]).size(), 3);
        QCOMPARE(ShelfViewState::rowDragItems(*model, model->items()[0]).size(), 1);
        QCOMPARE(ShelfViewState::targets(*model).size(), 3);
        // Removes the three selected entries at once, leaving "a.txt". The model is up to date
        // right after the click, while the rows may follow through the event loop, hence the retry
        // below.
        QVERIFY(click(view.removeButton()));
        QCOMPARE(model->items().size(), 1);
        QTRY_COMPARE(view.rows().size(), 1);
    }

    // A shelf of thousands of entries makes rows only for what is in sight, and more as it
    // scrolls: the last entry's row exists at the bottom and the first one's is gone.
    void aLongListMakesOnlyTheRowsInSight()
    {
        AppSettings::shared().setValue(Key::dsAdvancedMode, true);
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        QList<ShelfItem> items;
        // The entries are built directly and point at files that are never written, so five
        // thousand of them cost no disk work.
        for (int i = 0; i < 5000; ++i)
            items.append(
                {QUuid::createUuid(), QUrl::fromLocalFile(m_env.path(QString("many/%1.txt").arg(i))), false, false, 4});
        model->appendItems(items);
        DropShelfView view(*model, *m_controller);
        view.resize(340, 480);
        view.show();
        QApplication::processEvents();
        QCOMPARE(view.middle(), static_cast<QWidget *>(view.rowList()));
        // The limit is loose on purpose of robustness to row height: a 480 pixel view needs far
        // fewer than 30 rows, while a row per entry would give 5000.
        QVERIFY2(view.rows().size() < 30, qPrintable(QString::number(view.rows().size())));
        QCOMPARE(view.rows().first()->item(), items.first());
        QVERIFY(view.rows().first()->isVisibleTo(&view));

        QScrollBar *bar = view.rowList()->verticalScrollBar();
        // Rows for the new position may be made only when events are processed, so row pointers
        // are fetched again after that and none from before the scroll is used.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        QVERIFY(view.rows().size() < 30);
        ShelfRowView *last = view.rows().last();
        QCOMPARE(last->item(), items.last());
        // The last row's bottom right corner has to lie inside the viewport, so the end of the
        // scroll range shows that row whole and not cut off.
        QVERIFY(view.rowList()->viewport()->rect().contains(
            last->mapTo(view.rowList()->viewport(), last->rect().bottomRight())));
        QVERIFY(view.rows().first()->item() != items.first());

        // Clicks select through the rows made late, and removing rebuilds the column.
        QVERIFY(click(last->dragArea(), QPoint(60, 20)));
        QCOMPARE(model->selectedItems(), QList<ShelfItem>{items.last()});
        QVERIFY(click(view.removeButton()));
        // 5000 entries less the removed one leave 4999, so the new last entry is the one at index
        // 4998.
        QCOMPARE(model->items().size(), 4999);
        QTRY_COMPARE(view.rows().last()->item(), items[4998]);
    }

    // A drag out of a shelf's list: the receiving program may ask for the dropped files after
    // the drag has returned, when the row that began it is gone (a move rebuilds the list, the
    // shelf left empty closes, a job's entry arriving during the drag rebuilds it), so the drag
    // and its data outlive them. Moved entries leave the shelf; copied ones stay.
    void aDragOutKeepsItsDataWhenItsRowGoes_data()
    {
        // `count` is the number of files on the shelf, `performed` the action the receiver reports
        // back, and `remaining` what the shelf should hold afterwards. A move takes one entry
        // away: 2 - 1 = 1 and 1 - 1 = 0. When an entry arrives during the move it is 2 + 1 - 1 =
        // 2.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("performed");
        QTest::addColumn<bool>("entryArrivesDuringDrag");
        QTest::addColumn<int>("remaining");
        QTest::newRow("move one of two") << 2 << true << int(Qt::MoveAction) << false << 1;
        QTest::newRow("move the only one") << 1 << true << int(Qt::MoveAction) << false << 0;
        QTest::newRow("copy") << 2 << false << int(Qt::CopyAction) << false << 2;
        QTest::newRow("an entry arrives during the move") << 2 << true << int(Qt::MoveAction) << true << 2;
    }

    void aDragOutKeepsItsDataWhenItsRowGoes()
    {
        QFETCH(int, count);
        QFETCH(bool, move);
        QFETCH(int, performed);
        QFETCH(bool, entryArrivesDuringDrag);
        QFETCH(int, remaining);
        AppSettings::shared().setValue(Key::dsAdvancedMode, true);
        AppSettings::shared().setValue(Key::dsMoveMode, move);
        // The panel, model, row and drag are held by QPointer because each may be deleted during
        // this test; the pointer then turns null, which is what the checks look for.
        QPointer<ShelfPanel> panel;
        ShelfServices services = m_controller->services();
        // The controller makes its windows through this factory, so the panel is one that the
        // controller itself closes, and the test still gets hold of it. The lambda captures locals
        // by reference, so it is usable only while this function runs.
        services.windows = [&](ShelfModel &model, const QRect &frame) -> std::unique_ptr<ShelfWindow> {
            panel = new ShelfPanel(model, *m_controller, frame);
            return std::make_unique<ShelfPanelWindow>(panel);
        };
        m_controller->setServices(services);
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.append(QUrl::fromLocalFile(file(QString("f%1.txt").arg(i))));
        QPointer<ShelfModel> model = m_controller->openShelf(QPoint(300, 300), urls);
        QVERIFY(panel);
        QApplication::processEvents();
        // value(0) gives a null pointer for an empty list, so a missing row fails the check below
        // instead of crashing.
        QPointer<ShelfRowView> row = panel->view()->rows().value(0);
        QVERIFY(row);

        QPointer<QDrag> dragged;
        bool rowGoneDuringDrag = false;
        bool dragAliveAfterRow = false;
        // Takes the place of the platform's drag loop, which would wait for a real pointer. It
        // runs inside the mouse move sent below, and what it returns is treated as the action the
        // receiver performed.
        FileDragView::setDragRunner([&](QDrag *drag, Qt::DropActions) {
            dragged = drag;
            if (entryArrivesDuringDrag) {
                // A job's result reaches the shelf while the drag's own loop runs, and that loop
                // deletes the rows the rebuild dropped.
                m_controller->addURLs({QUrl::fromLocalFile(file("late.txt"))}, model, false);
                // Rows given up with deleteLater() stay alive until their DeferredDelete events
                // are delivered, and processEvents() does not promise that. Sending these events
                // by hand deletes the rows now, while the drag is still running.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                rowGoneDuringDrag = !row;
                dragAliveAfterRow = !dragged.isNull();
            }
            return Qt::DropAction(performed);
        });
        QWidget *area = row->dragArea();
        const QPointF down(60, 20);
        QMouseEvent press(QEvent::MouseButtonPress, down, area->mapToGlobal(down), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(area, &press);
        // Twenty pixels is well past Qt's default drag distance of 10, so the movement counts as a
        // drag and not as a click.
        const QPointF moved = down + QPointF(20, 0);
        // A move is not caused by a button, so the first button argument is none, while the second
        // says the left one is still held.
        QMouseEvent motion(QEvent::MouseMove, moved, area->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
        // Returns only after the drag has ended. By then the row and its area may have been
        // deleted, so `area` must not be used from here on.
        QApplication::sendEvent(area, &motion);
        // The runner is static and refers to locals of this function, so it is cleared before any
        // check can return early.
        FileDragView::setDragRunner({});
        // Checked out here because QVERIFY leaves its function with a plain return, which the
        // runner cannot do as it has to return an action.
        if (entryArrivesDuringDrag) {
            QVERIFY(rowGoneDuringDrag);
            QVERIFY(dragAliveAfterRow);
        }

        if (remaining == 0) {
            QCOMPARE(m_controller->openCount(), 0); // the shelf left empty closed
            QTRY_VERIFY(!panel && !model);
        } else {
            QCOMPARE(model->items().size(), remaining);
            // A move takes the first file away, so another entry is now first; a copy leaves it in
            // place. The expected result of the comparison is therefore the opposite of `move`.
            QCOMPARE(model->items().first().url == urls.first(), !move);
            if (move)
                QTRY_VERIFY(!row);
        }
        // What a late request for the drop's data reads.
        QVERIFY(dragged);
        // Nothing was selected, so the dragged row carried its own file only, even with two on the
        // shelf.
        QCOMPARE(dragged->mimeData()->urls(), QList<QUrl>{urls.first()});
        // A QDrag owns its mime data, so this frees both.
        delete dragged; // the platform's drag loop would, once the receiver is done
        m_controller->closeAllShelves();
    }

    // In a shelf's window of the narrowest width the status line gets the height its wrapped
    // lines need, in either language.
    void theStatusLineShowsEachOfItsLines()
    {
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            Loc::shared().setLanguage(language);
            ShelfModel *model = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(file("a.txt"))});
            ShelfPanel panel(*model, *m_controller, QRect(0, 0, 340, 480));
            panel.show();
            QApplication::processEvents();
            QLabel *status = panel.view()->statusLabel();
            QVERIFY(status->text().size() > 40); // the basic mode's hint, two lines or more
            QVERIFY2(status->height() >= status->heightForWidth(status->width()),
                     qPrintable(
                         QStringLiteral("%1 < %2").arg(status->height()).arg(status->heightForWidth(status->width()))));
            // The panel must grow in height for the text, not in width: it keeps the 340 pixels it
            // was given.
            QCOMPARE(panel.width(), 340);
        }
    }

    // The menu button is its round face alone: the menu adds no arrow to it.
    void theMenuButtonDrawsNoArrow()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(file("a.txt"))});
        DropShelfView view(*model, *m_controller);
        view.resize(340, 480);
        view.show();
        QApplication::processEvents();
        QToolButton *button = view.menuButton();
        const QImage withMenu = button->grab().toImage();
        QMenu *menu = button->menu();
        // QToolButton does not own its menu, so taking it off leaves `menu` valid and it can be
        // put back afterwards. The two pictures are compared pixel by pixel, so even a small arrow
        // would show.
        button->setMenu(nullptr);
        const QImage plain = button->grab().toImage();
        button->setMenu(menu);
        QCOMPARE(withMenu, plain);
    }

    void theBulkMenuLeavesOutWhatCannotRun()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(file("a.txt"))});
        DropShelfView view(*model, *m_controller);
        // The dashes stand for separators. The list is in parentheses because the preprocessor
        // would otherwise take the commas between its braces as further macro arguments.
        QCOMPARE(view.bulkMenuTitles(),
                 (QStringList{"Chọn tất cả", "Bỏ chọn tất cả", "—", "Mở tất cả", "Hiện trong trình quản lý file", "—",
                              "Nén tất cả thành ZIP", "—", "Sao chép đường dẫn", "—", "Xoá hết khỏi kệ"}));
        ShelfModel *empty = m_controller->openShelf(QPoint(300, 300));
        DropShelfView emptyView(*empty, *m_controller);
        QVERIFY(!emptyView.menuButton()->isEnabled());
        QCOMPARE(emptyView.statusLabel()->text(), QString("Kệ trống"));
        // This view is never shown, so isVisible() would be false for any child. isVisibleTo()
        // asks whether the button would show if the view did.
        QVERIFY(!emptyView.removeButton()->isVisibleTo(&emptyView));
    }

    // The pile's title and hint each get a whole line of their font: the descenders of a name
    // ("g", "p") are drawn, not cut at the bottom.
    void pileTextsHaveWholeLines()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(file("ghi chú.txt"))});
        DropShelfView view(*model, *m_controller);
        view.resize(340, 480);
        QVERIFY(showWindow(&view));
        ShelfPileView *pile = view.pile();
        QCOMPARE(view.middle(), pile);
        // Checks the title and the hint each against its own font. QFontMetricsF::height() is
        // ascent plus descent, so a rectangle at least that high has room for the descenders; it
        // must also lie inside the pile, where it can be painted.
        for (const auto &[line, font] :
             {std::pair(pile->titleRect(), pile->titleFont()), std::pair(pile->hintRect(), pile->hintFont())}) {
            QVERIFY2(line.height() >= QFontMetricsF(font).height(),
                     qPrintable(QString("%1 < %2").arg(line.height()).arg(QFontMetricsF(font).height())));
            QVERIFY(QRectF(pile->rect()).contains(line));
        }
    }

    void picturesOfEachState()
    {
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            Loc::shared().setLanguage(language);
            const QString suffix = language == AppLanguage::vi ? "vi" : "en";
            ShelfModel *empty = m_controller->openShelf(QPoint(300, 300));
            DropShelfView emptyView(*empty, *m_controller);
            save(&emptyView, "shelf-empty-" + suffix);
            QCOMPARE(emptyView.dropZoneHeading(), localized("Thả file vào đây"));
            // Sets the state of a hovering drag directly on the model, and the view's heading
            // follows without any drag event.
            empty->setTargeted(true);
            QCOMPARE(emptyView.dropZoneHeading(), localized("Thả để thêm vào kệ"));
            save(&emptyView, "shelf-targeted-" + suffix);

            // A real image, so one of the three entries has a picture that can be decoded; the
            // other two files hold plain text only.
            QImage photo(300, 200, QImage::Format_RGB32);
            photo.fill(QColor(80, 160, 220));
            photo.save(m_env.path("files/photo.png"));
            const QList<QUrl> urls{QUrl::fromLocalFile(m_env.path("files/photo.png")),
                                   QUrl::fromLocalFile(file("notes.txt")), QUrl::fromLocalFile(file("report.pdf"))};
            ShelfModel *pile = m_controller->openShelf(QPoint(300, 300), urls);
            // Jobs started by opening the shelf have to be finished before the view is saved, or
            // the picture could differ from run to run.
            waitForBackgroundWork();
            QTRY_COMPARE(m_controller->runningJobs(), 0);
            DropShelfView pileView(*pile, *m_controller);
            save(&pileView, "shelf-pile-" + suffix);

            ShelfModel *list = m_controller->openShelf(QPoint(300, 300), urls);
            // The same three files as in the pile, now as a list with the second entry selected
            // and move mode on, so that one picture covers the options bar, a selected row and the
            // move state.
            m_controller->setAdvanced(true, list);
            list->toggleSelection(list->items()[1].id);
            list->setMoveMode(true);
            waitForBackgroundWork();
            QTRY_COMPARE(m_controller->runningJobs(), 0);
            DropShelfView listView(*list, *m_controller);
            QVERIFY(listView.optionsBar()->isVisibleTo(&listView));
            save(&listView, "shelf-list-" + suffix);
            m_controller->closeAllShelves();
            // Both modes go back to off before the next language, whose pile picture needs basic
            // mode.
            AppSettings::shared().setValue(Key::dsAdvancedMode, false);
            AppSettings::shared().setValue(Key::dsMoveMode, false);
        }
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void theSettingsPaneFollowsTheFeature()
    {
        DropShelfSettingsView pane(*m_controller);
        QVERIFY(showWindow(&pane));
        QCOMPARE(pane.openShelvesRow()->subtitleLabel()->text(), QString("Chưa có kệ nào"));
        QVERIFY(!pane.closeAllButton()->isEnabled());
        QVERIFY(click(pane.newShelfButton()));
        QVERIFY(click(pane.newShelfButton()));
        QCOMPARE(m_controller->openCount(), 2);
        QCOMPARE(pane.openShelvesRow()->subtitleLabel()->text(), QString("2 kệ"));
        QVERIFY(pane.closeAllButton()->isEnabled());
        QCOMPARE(pane.sensitivityPicker()->titles(), (QStringList{"Thấp", "Vừa", "Cao"}));
        QPushButton *high = nullptr;
        // The segments are found by their text, so this lookup works only while the language is
        // Vietnamese, as init() sets it.
        for (QPushButton *segment : pane.sensitivityPicker()->findChildren<QPushButton *>())
            if (segment->text() == QStringLiteral("Cao"))
                high = segment;
        QVERIFY(click(high));
        // "Cao" is the third title, so counting from zero the stored choice is 2. The 2 on the
        // next line is another quantity: the reversals the detector asks for at that setting.
        QCOMPARE(AppSettings::shared().value<qint64>(Key::dsShakeSensitivity), qint64(2));
        QCOMPARE(m_controller->shakeDetector().reversalsNeeded, 2);

        // Turning the feature off disables the controls that depend on it, but shelves already
        // open can still be closed and the main switch stays usable, or the feature could not be
        // turned on again here.
        AppSettings::shared().setValue(Key::dsEnabled, false);
        QVERIFY(!pane.shakeRow()->toggle()->isEnabled());
        QVERIFY(!pane.sensitivityPicker()->isEnabled());
        QVERIFY(!pane.modePicker()->isEnabled());
        QVERIFY(!pane.moveSwitch()->isEnabled());
        QVERIFY(!pane.newShelfButton()->isEnabled());
        QVERIFY(pane.closeAllButton()->isEnabled());
        QVERIFY(pane.enabledRow()->toggle()->isEnabled());
        AppSettings::shared().setValue(Key::dsEnabled, true);
        // With only the shake gesture off, its sensitivity is disabled while its own switch stays
        // enabled.
        AppSettings::shared().setValue(Key::dsShakeEnabled, false);
        QVERIFY(!pane.sensitivityPicker()->isEnabled());
        QVERIFY(pane.shakeRow()->toggle()->isEnabled());
        QVERIFY(click(pane.closeAllButton()));
        QCOMPARE(m_controller->openCount(), 0);
        // init() does not reset the sensitivity, so it is put back to the middle choice here. The
        // shake switch goes on again because the pill is expected to say that it is running.
        AppSettings::shared().setValue(Key::dsShakeSensitivity, qint64(1));
        AppSettings::shared().setValue(Key::dsShakeEnabled, true);
        QVERIFY(!pane.openingCard()->hasFooter());
        QCOMPARE(pane.shakePill()->text(), QString("Đang chạy"));
        save(&pane, "shelf-settings-vi", QSize(640, pane.heightForWidth(640)));
        // Where the session cannot give the pointer, the card says why and the gesture is off.
        m_input.setUnavailable("Wayland: không theo dõi được con trỏ");
        // Availability is a property of the input and not a setting, so the controller is told to
        // apply its shake settings again after the change.
        m_controller->applyShakeSettings();
        QVERIFY(pane.openingCard()->hasFooter());
        QCOMPARE(pane.shakePill()->text(), QString("Đang tắt"));
        // The input object is shared by all tests of this class, so the reason must not stay set
        // for the next one.
        m_input.setUnavailable(QString());
    }

    void theTrayDropRowSaysWhyItCannotRun_data()
    {
        QTest::addColumn<bool>("stored");
        // Both stored values are tried: a click that forced the setting on would go unnoticed if
        // it were on already, and the same holds for off.
        QTest::newRow("stored on") << true;
        QTest::newRow("stored off") << false;
    }
    // Tray hosts here deliver no drops to their icons: the row offers no switch, says why in
    // either language, and a click on it leaves the stored choice as it was.
    void theTrayDropRowSaysWhyItCannotRun()
    {
        QFETCH(bool, stored);
        AppSettings::shared().setValue(Key::dsStatusItemDrop, stored);
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            Loc::shared().setLanguage(language);
            DropShelfSettingsView pane(*m_controller);
            QVERIFY(showWindow(&pane));
            SettingsRow *row = pane.statusDropRow();
            QVERIFY(row->isVisibleTo(&pane));
            // QAbstractButton is the base of Qt's push buttons, tool buttons and check boxes, so
            // this rules out a switch built on any of them.
            QVERIFY(row->findChildren<QAbstractButton *>().isEmpty());
            QVERIFY(row->subtitleLabel());
            QCOMPARE(row->subtitleLabel()->text(),
                     localized(QStringLiteral("Không dùng được trên Linux: khay hệ thống không nhận file thả lên biểu "
                                              "tượng. Hãy lắc chuột khi đang kéo file để mở kệ.")));
            QVERIFY(click(row));
            QCOMPARE(AppSettings::shared().value<bool>(Key::dsStatusItemDrop), stored);
        }
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void thePaneShowsEveryLineOfItsTexts_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("vi") << AppLanguage::vi;
        QTest::newRow("en") << AppLanguage::en;
    }
    // At the settings window's width and the height that width needs, every text of the pane
    // gets its lines: a wrapped subtitle beside a wide control is not cut at the bottom.
    void thePaneShowsEveryLineOfItsTexts()
    {
        QFETCH(AppLanguage, language);
        Loc::shared().setLanguage(language);
        DropShelfSettingsView pane(*m_controller);
        constexpr int width = 640;
        // Brings the layout up to date before the pane is shown, so the height asked for on the
        // next line rests on current contents.
        pane.layout()->activate();
        save(&pane, "shelf-pane-" + rawValue(language), QSize(width, pane.heightForWidth(width)));
        QStringList cut;
        for (QLabel *label : pane.findChildren<QLabel *>()) {
            // A wrapping label needs the height for the width it was actually given, as a narrower
            // label breaks into more lines. A label that does not wrap needs just its size hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            // Hidden labels are skipped, as they may have no sensible size. Cut labels are
            // collected and not failed one by one, so a single run lists them all.
            if (label->isVisibleTo(&pane) && label->height() < needed)
                cut << QStringLiteral("%1 < %2: %3").arg(label->height()).arg(needed).arg(label->text());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

QTEST_MAIN(ShelfViewsTest)
#include "tst_ShelfViews.moc"
