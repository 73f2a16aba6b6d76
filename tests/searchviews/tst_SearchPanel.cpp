#include "Breadcrumb.h"
#include "DetailBar.h"
#include "ElidedLabel.h"
#include "FolderModesApply.h"
#include "HeaderRow.h"
#include "IconCache.h"
#include "Loc.h"
#include "PanelPlacement.h"
#include "ResultArea.h"
#include "ResultListModel.h"
#include "SearchFieldRow.h"
#include "SearchFixture.h"
#include "SearchFooter.h"
#include "SearchPanel.h"
#include "SearchPanelHost.h"
#include "SearchPopupView.h"
#include "Shapes.h"
#include "SymbolButton.h"
#include "UserInput.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace qb;
using namespace qb::test;

namespace {

// The search controller with its real panel and view.
struct PanelFixture : test::SearchFixture {
    int settingsOpened = 0;
    SearchPanelHost *host = nullptr;

    PanelFixture()
    {
        // The simulated desktop shows no file-manager window: start in the home folder.
        settings.setValue(AppSettings::Key::qsStartLocation, QSStartLocation::home);
        controller.setPanelFactory([this] {
            auto made = std::make_unique<SearchPanelHost>(
                controller, SearchPanelHost::Services{index, folders, store, [this] { ++settingsOpened; }});
            host = made.get();
            return made;
        });
    }
    SearchPopupView &view() const { return *host->view(); }
    SearchPanel &window() const { return *host->panel(); }
    QLineEdit &field() const { return *view().field(); }
    // Runs the deferred actions of keys and clicks, then what they started.
    void run()
    {
        QCoreApplication::sendPostedEvents();
        settle();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&field(), Qt::Key(key), modifiers);
        run();
    }
    void type(const QString &text)
    {
        QTest::keyClicks(&field(), text);
        run();
    }
    void layOut(QSize size)
    {
        window().resize(size);
        window().layout()->activate();
        view().layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    void savePNG(const QString &name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString language
            = Loc::shared().language() == AppLanguage::en ? QStringLiteral("en") : QStringLiteral("vi");
        QVERIFY(
            window().grab().save(test::outputFolder() + QStringLiteral("/search-panel-%1-%2.png").arg(name, language)));
    }
};

QStringList modelNames(const ResultListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(ResultListModel::nameRole).toString();
    return out;
}

// What the panel's window shows of its rows, read from the window, not drawn anew.
QImage shownRows(const PanelFixture &f)
{
    SearchPanel &panel = f.window();
    if (!QTest::qWaitForWindowExposed(&panel))
        return {};
    QCoreApplication::processEvents();
    const QListView *list = f.view().resultArea()->list();
    QRect rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows |= list->visualRect(list->model()->index(row, 0));
    const QRect area = rows.translated(list->viewport()->mapTo(&panel, QPoint()));
    return panel.screen()->grabWindow(panel.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

// The same picture but for slight shifts of colour: the panel's translucent fills take a tint
// from what was drawn under them.
bool looksAlike(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 16 || std::abs(qGreen(p) - qGreen(q)) > 16
                || std::abs(qBlue(p) - qBlue(q)) > 16)
                return false;
        }
    return true;
}

} // namespace

class SearchPanelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void cleanup() { Loc::shared().setLanguage(AppLanguage::vi); }

    // The keys of the field, each acting on the next turn: arrows, Tab, ← and →, Escape twice.
    void keysDriveTheController()
    {
        PanelFixture f;
        f.makeTree({"Docs/", "Docs/inner.txt", "b.txt", "c.txt"});
        f.showAndSettle();
        QCOMPARE(f.names(), (QStringList{"Docs", "b.txt", "c.txt", "inner.txt"}));
        QCOMPARE(f.controller.selectedIndex(), 0);
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);
        QCOMPARE(f.controller.selectedIndex(), 2);
        f.key(Qt::Key_Up, Qt::ShiftModifier); // Shift changes nothing
        QCOMPARE(f.controller.selectedIndex(), 1);
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Up); // the first row stays selected
        QCOMPARE(f.controller.selectedIndex(), 0);

        f.key(Qt::Key_Right); // into the selected folder
        QCOMPARE(f.controller.currentFolder(), f.home("Docs"));
        f.key(Qt::Key_Left); // back up, the folder selected again
        QCOMPARE(f.controller.currentFolder(), f.home());
        QCOMPARE(f.controller.selectedItem()->name, QStringLiteral("Docs"));

        f.type(QStringLiteral("c."));
        QCOMPARE(f.controller.query(), QStringLiteral("c."));
        QCOMPARE(f.names(), QStringList{"c.txt"});
        f.key(Qt::Key_Left); // with text: the caret moves, nothing else
        QCOMPARE(f.controller.currentFolder(), f.home());
        QCOMPARE(f.field().cursorPosition(), 1);

        f.key(Qt::Key_Tab);
        QCOMPARE(f.controller.scope(), SearchScope::global);
        f.key(Qt::Key_Tab);
        QCOMPARE(f.controller.scope(), SearchScope::currentFolder);

        f.key(Qt::Key_Escape); // the text goes, the panel stays
        QCOMPARE(f.controller.query(), QString());
        QCOMPARE(f.field().text(), QString());
        QVERIFY(f.controller.isVisible());
        f.key(Qt::Key_Escape);
        QVERIFY(!f.controller.isVisible());
        QVERIFY(!f.window().isVisible());
    }

    // One Return opens once, though both the key handler and the field's submit see it; a submit
    // on its own opens.
    void returnOpensOnce()
    {
        PanelFixture f;
        f.makeTree({"a.txt"});
        f.showAndSettle();
        f.key(Qt::Key_Return);
        f.view().submit();
        f.run();
        QCOMPARE(f.opened.urls.size(), 1);
        QVERIFY(!f.controller.isVisible()); // opening a file hides the panel

        f.showAndSettle();
        f.time.advance(kSubmitAfterReturn + 10ms);
        f.view().submit();
        f.run();
        QCOMPARE(f.opened.urls.size(), 2);
    }

    // The list model follows the controller row by row, and stays a sound model throughout.
    void modelFollowsController()
    {
        PanelFixture f;
        f.makeTree({"alpha.txt", "beta.txt", "gamma/", "gamma/alpine.txt"});
        f.showAndSettle();
        QAbstractItemModelTester tester(f.view().model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(f.view().model(), &QAbstractItemModel::modelReset);
        QCOMPARE(modelNames(*f.view().model()), f.names());
        f.type(QStringLiteral("al"));
        QCOMPARE(modelNames(*f.view().model()), (QStringList{"alpha.txt", "alpine.txt"}));
        f.key(Qt::Key_Down);
        QCOMPARE(f.view().model()->selectedRow(), 1);
        f.key(Qt::Key_Backspace);
        QCOMPARE(modelNames(*f.view().model()), f.names());
        f.controller.hide();
        QCOMPARE(f.view().model()->rowCount(), 0);
        QCOMPARE(resets.size(), 0);
    }

    // Clicking a row selects it; the context menu's open selects the row first, then opens it.
    void rowClicksAndMenu()
    {
        PanelFixture f;
        f.makeTree({"a.txt", "b.txt", "c.txt"});
        f.showAndSettle();
        f.layOut({720, 520});
        QListView *list = f.view().resultArea()->list();
        const QRect second = list->visualRect(f.view().model()->index(1));
        QVERIFY(click(list->viewport(), second.center()));
        f.run();
        QCOMPARE(f.controller.selectedIndex(), 1);
        const QRect third = list->visualRect(f.view().model()->index(2));
        QStringList items;
        QVERIFY(chooseMenuItem(QStringLiteral("Mở"), [&] {
            if (!rightClick(list->viewport(), third.center()))
                return false;
            if (QMenu *menu = f.view().resultArea()->rowMenu())
                for (QAction *action : menu->actions())
                    items << action->text();
            return true;
        }));
        QCOMPARE(items, (QStringList{"Mở", "Hiện trong trình quản lý file", "", "Sao chép đường dẫn"}));
        f.run();
        QCOMPARE(f.opened.urls, QList<QUrl>{QUrl::fromLocalFile(f.home("c.txt"))});
    }

    void textsInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("vi") << int(AppLanguage::vi)
                            << QStringList{"Tìm trong “Ảnh”…",
                                           "2 mục",
                                           "2 kết quả",
                                           "Tìm trong toàn bộ index…",
                                           "Toàn bộ index · 0 mục",
                                           "0 kết quả",
                                           "Gõ để tìm trong toàn bộ index",
                                           "Đã sao chép đường dẫn"};
        QTest::newRow("en") << int(AppLanguage::en)
                            << QStringList{"Search in “Ảnh”…",
                                           "2 items",
                                           "2 results",
                                           "Search the entire index…",
                                           "Entire index · 0 items",
                                           "0 results",
                                           "Type to search the entire index",
                                           "Path copied"};
    }
    void textsInBothLanguages()
    {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        Loc::shared().setLanguage(AppLanguage(language));
        PanelFixture f;
        f.makeTree({"Ảnh/", "Ảnh/a.png", "Ảnh/b.png"});
        f.showAndSettle();
        f.controller.loadFolder(f.home("Ảnh"), false, false);
        f.settle();
        QStringList got{f.field().placeholderText(), f.view().headerRow()->countLabel()->text(),
                        f.view().footer()->statusText()};
        f.key(Qt::Key_Tab);
        got << f.field().placeholderText() << f.view().headerRow()->locationLabel()->text()
            << f.view().footer()->statusText() << f.view().resultArea()->message().title;
        f.key(Qt::Key_Tab);
        QVERIFY(click(f.view().detailBar()->copyButton()));
        f.run();
        got << f.view().footer()->statusText();
        QVERIFY(f.view().footer()->showsNotice());
        QCOMPARE(got, expected);
        f.time.advance(SearchController::kNoticeDuration);
        QVERIFY(!f.view().footer()->showsNotice());
    }

    // The rows of a selected entry: its folder line, "~" for the home folder, the open button's
    // symbol for files and folders, and no bar without a selection.
    void detailBar()
    {
        PanelFixture f;
        f.makeTree({"Sub/", "Sub/x.txt", "a.txt"});
        f.showAndSettle();
        DetailBar *bar = f.view().detailBar();
        QCOMPARE(bar->nameLabel()->text(), QStringLiteral("Sub"));
        QCOMPARE(bar->pathLabel()->text(), QStringLiteral("~"));
        QCOMPARE(bar->openButton()->symbol(), QStringLiteral("arrow.right.circle"));
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);
        QCOMPARE(bar->nameLabel()->text(), QStringLiteral("x.txt"));
        QCOMPARE(bar->pathLabel()->text(), QStringLiteral("~/Sub"));
        QCOMPARE(bar->openButton()->symbol(), QStringLiteral("arrow.up.right.square"));
        QVERIFY(!bar->isHidden());
        f.type(QStringLiteral("zzz"));
        QVERIFY(bar->isHidden());
        QCOMPARE(f.view().resultArea()->message().hint, QStringLiteral("Nhấn Tab để tìm trong toàn bộ index"));
    }

    // A key that empties the rows right after one that moved the selection: the detail read of
    // the row moved to, still on its way, shows nothing once no row is listed.
    void detailOfARowNoLongerListed_data()
    {
        QTest::addColumn<bool>("global");
        QTest::newRow("Backspace to an empty global query") << true;
        QTest::newRow("Return on a folder") << false;
    }
    void detailOfARowNoLongerListed()
    {
        QFETCH(bool, global);
        PanelFixture f;
        f.makeTree({"a1.txt", "a2/"});
        // A folder that takes a while to list, so the read of the row left answers first.
        QStringList inner;
        for (int i = 0; i < (global ? 1 : 1000); ++i)
            inner << QStringLiteral("a2/f%1.txt").arg(i);
        f.makeTree(inner);
        QVERIFY(f.settings.setValue(AppSettings::Key::qsIncludeSubfolders, false));
        QVERIFY(f.settings.setValue(AppSettings::Key::qsSyncFinderSelection, false));
        if (global) {
            f.indexNow({f.home()});
            QVERIFY(f.settings.setValue(AppSettings::Key::qsStartLocation, QSStartLocation::global));
        }
        f.showAndSettle();
        if (global) {
            f.type(QStringLiteral("a"));
            f.time.advance(SearchController::kSearchDelay);
            f.settle();
        }
        const int fileRow = f.indexOf(QStringLiteral("a1.txt"));
        const int folderRow = f.indexOf(QStringLiteral("a2"));
        QCOMPARE(f.names().size(), 2);
        if (f.controller.selectedIndex() != fileRow)
            f.key(fileRow > folderRow ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(f.controller.selectedIndex(), fileRow);
        QVERIFY(!f.controller.selectedDetail().isEmpty());
        int shownWithoutRows = 0;
        QObject::connect(&f.controller, &SearchController::selectedDetailChanged, &f.controller, [&] {
            if (f.controller.results().isEmpty() && !f.controller.selectedDetail().isEmpty())
                ++shownWithoutRows;
        });
        // Both keys act on the same turn, before the read of the first one answers.
        QTest::keyClick(&f.field(), folderRow > fileRow ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(&f.field(), global ? Qt::Key_Backspace : Qt::Key_Return);
        f.run();
        QCOMPARE(shownWithoutRows, 0);
        if (global) {
            QVERIFY(f.controller.results().isEmpty());
            QCOMPARE(f.controller.selectedDetail(), QString());
            QVERIFY(f.view().detailBar()->isHidden());
        } else {
            QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("a2")));
            QCOMPARE(f.names().size(), inner.size());
        }
    }

    // A read of the file manager begun before the panel hid answers after it opened again: the
    // selection there is still taken into the reopened panel.
    void readBeforeHideDoesNotReachTheNextShowing()
    {
        PanelFixture f;
        f.makeTree({"a.txt", "b.txt"});
        QVERIFY(f.settings.setValue(AppSettings::Key::qsIncludeSubfolders, false));
        QVERIFY(f.settings.setValue(AppSettings::Key::qsSyncFinderSelection, false));
        f.listInFileManager(QString());
        f.fileManager.show(f.home());
        QVERIFY(f.fileManager.selectItem(QStringLiteral("b.txt")));
        f.showAndSettle();
        QCOMPARE(f.controller.selectedItem()->name, QStringLiteral("a.txt"));
        f.time.advance(SearchController::kPollInterval); // a read begins
        f.finder.drain(); // and answers, not yet taken
        QTest::keyClick(&f.field(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(&f.view()); // the panel hides before the answer
        QVERIFY(!f.controller.isVisible());
        f.showAndSettle();
        QCOMPARE(f.controller.selectedItem()->name, QStringLiteral("a.txt"));
        f.time.advance(SearchController::kPollInterval);
        f.settle();
        QCOMPARE(f.controller.selectedItem()->name, QStringLiteral("b.txt"));
    }

    // The path bar: clicking a level loads it, clears the query and lets the parent button work.
    void breadcrumbAndHeader()
    {
        PanelFixture f;
        f.makeTree({"a/b/c/d/", "a/b/c/d/e.txt"});
        f.showAndSettle();
        f.controller.loadFolder(f.home("a/b/c/d"), false, false);
        f.settle();
        Breadcrumb *crumbs = f.view().headerRow()->breadcrumb();
        QVERIFY(crumbs->row().elided);
        QCOMPARE(crumbs->levelButtons().size(), 4);
        f.type(QStringLiteral("e"));
        QVERIFY(click(static_cast<QAbstractButton *>(crumbs->levelButtons().first())));
        f.run();
        QCOMPARE(f.controller.currentFolder(), f.home("a"));
        QCOMPARE(f.controller.query(), QString());
        QVERIFY(f.view().headerRow()->parentButton()->isEnabled());
        f.key(Qt::Key_Tab); // the whole index: no parent button, no folder part
        QVERIFY(!f.view().headerRow()->parentButton()->isEnabled());
        QVERIFY(f.view().headerRow()->countLabel()->isHidden());
    }

    // A name holding a line feed or a tab shows its control characters as visible symbols, on
    // one line: in its row, in the detail bar, in the path line and the field's placeholder.
    void controlCharactersShowAsSymbols()
    {
        PanelFixture f;
        f.makeTree({"tab\there/", "tab\there/dòng một\ndòng hai.txt"});
        f.showAndSettle();
        f.controller.loadFolder(f.home("tab\there"), false, false);
        f.settle();
        const QString shown = QStringLiteral("dòng một\u240Adòng hai.txt");
        QCOMPARE(modelNames(*f.view().model()), QStringList{shown});
        QCOMPARE(f.field().placeholderText(), QStringLiteral("Tìm trong “tab\u2409here”…"));
        DetailBar *bar = f.view().detailBar();
        QCOMPARE(bar->nameLabel()->text(), shown);
        QCOMPARE(bar->pathLabel()->text(), QStringLiteral("~/tab\u2409here"));
        // Drawn on one line: the label asks for one line's height and the symbols have glyphs.
        QCOMPARE(bar->nameLabel()->sizeHint().height(), QFontMetrics(bar->nameLabel()->font()).height());
        QVERIFY(QFontMetrics(bar->nameLabel()->font()).inFontUcs4(0x240A));
    }

    // Every count of the panel in the interface language's grouping, whatever the system's
    // locale: the folder's count, the whole index's, its status line and the results.
    void countsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("vi") << int(AppLanguage::vi)
                            << QStringList{"1.200 mục", "Toàn bộ index · 1.200 mục", "1.200 mục trong 1 thư mục gốc",
                                           "1.200 kết quả"};
        QTest::newRow("en") << int(AppLanguage::en)
                            << QStringList{"1,200 items", "Entire index · 1,200 items",
                                           "Items: 1,200, root folders: 1", "1,200 results"};
    }
    void countsInTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        Loc::shared().setLanguage(AppLanguage(language));
        PanelFixture f;
        f.settings.setValue(AppSettings::Key::qsMaxResults, qint64(2000));
        QVERIFY(QDir().mkpath(f.home("Big")));
        for (int i = 0; i < 1200; ++i)
            QVERIFY(writeFile(f.home(QStringLiteral("Big/f%1.txt").arg(i)), "x"));
        f.indexNow({f.home("Big")});
        f.showAndSettle();
        f.controller.loadFolder(f.home("Big"), false, false);
        f.settle();
        QStringList got{f.view().headerRow()->countLabel()->text()};
        f.key(Qt::Key_Tab);
        got << f.view().headerRow()->locationLabel()->text() << f.view().resultArea()->message().hint;
        f.type(QStringLiteral("txt"));
        f.time.advance(1s);
        f.settle();
        got << f.view().footer()->statusText();
        QCOMPARE(got, expected);
    }

    // Placing the panel writes nothing; a move by the user is remembered and used at the next
    // show; Escape outside the field hides the panel.
    void windowFrame()
    {
        PanelFixture f;
        f.showAndSettle();
        SearchPanel &panel = f.window();
        QVERIFY(panel.isVisible());
        QVERIFY(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(panel.minimumSize(), QSize(520, 340));
        f.time.advance(1s);
        QVERIFY(!f.store.contains(SearchPanel::frameKey));

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect moved(screen.left() + 30, screen.top() + 20, 600, 400);
        panel.setGeometry(moved);
        f.time.advance(SearchPanel::kSaveDelay);
        QVERIFY(f.store.contains(SearchPanel::frameKey));
        QCOMPARE(SearchPanel::savedFrame(f.store), moved);
        f.controller.hide();
        panel.move(panel.pos() + QPoint(5, 5)); // hidden: not remembered
        f.time.advance(1s);
        QCOMPARE(SearchPanel::savedFrame(f.store), moved);
        f.showAndSettle();
        QCOMPARE(panel.geometry(), moved);

        QTest::keyClick(&panel, Qt::Key_Escape);
        QVERIFY(!f.controller.isVisible());
    }

    // Opened by typing in the file manager the panel leaves the keyboard there; from the tray it
    // takes it.
    void focusPerShow()
    {
        PanelFixture f;
        f.showAndSettle(true);
        QVERIFY(!f.window().acceptsFocus());
        f.controller.hide();
        f.showAndSettle(false);
        QVERIFY(f.window().acceptsFocus());
    }

    // The shown selection's detail line follows a switch of the language and back: the kind,
    // the size's decimal sign and unit, and the date's wording.
    void detailLineFollowsTheLanguage()
    {
        PanelFixture f;
        QVERIFY(writeFile(f.home("report.pdf"), QByteArray(2500000, 'x')));
        QFile report(f.home("report.pdf"));
        QVERIFY(report.open(QIODevice::ReadWrite));
        QVERIFY(report.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(17, 5)), QFileDevice::FileModificationTime));
        report.close();
        f.showAndSettle();
        const auto shown = [&f] { return f.view().detailBar()->detailLabel()->text(); };
        const QString vietnamese = QStringLiteral("Tài liệu PDF · 2,5 MB · Sửa 04/03/2026 17:05");
        QCOMPARE(shown(), vietnamese);
        Loc::shared().setLanguage(AppLanguage::en);
        f.settle();
        QCOMPARE(shown(), QStringLiteral("PDF document · 2.5 MB · Edited 03/04/2026 5:05 PM"));
        f.savePNG(QStringLiteral("detail"));
        Loc::shared().setLanguage(AppLanguage::vi);
        f.settle();
        QCOMPARE(shown(), vietnamese);
        f.savePNG(QStringLiteral("detail"));
    }

    // A folder the user may not read says so, in both languages, rather than calling itself empty
    // with a count of nothing.
    void unreadableFolderSaysSo()
    {
        const FolderModesApply modes; // before the panel's threads start: they take it over
        PanelFixture f;
        f.makeTree({"locked/", "locked/inside.txt"});
        QVERIFY(QFile::setPermissions(f.home("locked"), {}));
        const auto unlock = qScopeGuard(
            [&] { QFile::setPermissions(f.home("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        f.showAndSettle();
        QCOMPARE(f.view().detailBar()->nameLabel()->text(), QStringLiteral("locked"));
        f.key(Qt::Key_Return);
        QCOMPARE(f.controller.currentFolder(), std::optional<QString>(f.home("locked")));
        const auto shown = [&f] {
            const SearchViewTexts::StatusMessage message = f.view().resultArea()->message();
            return QStringList{message.title, message.hint};
        };
        QCOMPARE(shown(),
                 (QStringList{QStringLiteral("Không đọc được thư mục này"),
                              QStringLiteral("Bạn không có quyền xem nội dung của nó.")}));
        QVERIFY(f.view().headerRow()->countLabel()->isHidden());
        const auto back = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        Loc::shared().setLanguage(AppLanguage::en);
        f.settle();
        QCOMPARE(shown(),
                 (QStringList{QStringLiteral("Couldn’t read this folder"),
                              QStringLiteral("You don’t have permission to see what it holds.")}));
        // A readable folder is counted again.
        f.key(Qt::Key_Left);
        QCOMPARE(f.controller.currentFolder(), std::optional<QString>(f.home()));
        QVERIFY(!f.view().headerRow()->countLabel()->isHidden());
    }

    // A kind the desktop's type descriptions name in English only is named in the interface's
    // language all the same.
    void detailLineNamesTheKindInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        QTest::newRow("described in Vietnamese") << "report.pdf" << "Tài liệu PDF" << "PDF document";
        QTest::newRow("document") << "notes.md" << "Tài liệu Markdown" << "Markdown document";
        QTest::newRow("source code") << "main.rs" << "Mã nguồn Rust" << "Rust source code";
        QTest::newRow("image") << "photo.webp" << "Ảnh WebP" << "WebP image";
        QTest::newRow("video") << "clip.webm" << "Video WebM" << "WebM video";
        QTest::newRow("script") << "run.py" << "Văn lệnh Python" << "Python script";
    }
    void detailLineNamesTheKindInTheInterfaceLanguage()
    {
        QFETCH(QString, file);
        QFETCH(QString, vietnamese);
        QFETCH(QString, english);
        PanelFixture f;
        QVERIFY(writeFile(f.home(file), "x"));
        f.showAndSettle();
        const auto kind
            = [&f] { return f.view().detailBar()->detailLabel()->text().section(QStringLiteral(" · "), 0, 0); };
        QCOMPARE(f.view().detailBar()->nameLabel()->text(), file);
        QCOMPARE(kind(), vietnamese);
        const auto back = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        Loc::shared().setLanguage(AppLanguage::en);
        f.settle();
        QCOMPARE(kind(), english);
        Loc::shared().setLanguage(AppLanguage::vi);
        f.settle();
        QCOMPARE(kind(), vietnamese);
    }

    // Hidden, the panel gives back its window and the image it paints into, keeping its widgets;
    // shown again it paints the same rows in a new window, where it was.
    void hiddenPanelGivesBackItsWindow()
    {
        PanelFixture f;
        f.makeTree({QStringLiteral("a.txt"), QStringLiteral("b.pdf"), QStringLiteral("c/")});
        f.showAndSettle();
        SearchPanel &panel = f.window();
        const QImage rows = shownRows(f);
        QVERIFY(!rows.isNull());
        const QRect frame = panel.geometry();
        f.controller.hide();
        f.run();
        QCOMPARE(f.controller.panel(), f.host);
        QVERIFY(!panel.windowHandle());
        QVERIFY(!panel.backingStore());

        f.showAndSettle();
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.geometry(), frame);
        QVERIFY(looksAlike(shownRows(f), rows));
        QVERIFY(panel.isActiveWindow());
        QTest::keyClick(panel.windowHandle(), Qt::Key_Escape);
        f.run();
        QVERIFY(!f.controller.isVisible());
        QVERIFY(!panel.windowHandle());
    }

    // A hidden panel is released when the language changes and comes back in the new one.
    void languageChangeReleasesHiddenPanel()
    {
        PanelFixture f;
        f.showAndSettle();
        f.controller.hide();
        QVERIFY(f.controller.panel());
        Loc::shared().setLanguage(AppLanguage::en);
        QVERIFY(!f.controller.panel());
        f.showAndSettle();
        QCOMPARE(f.field().placeholderText(), QStringLiteral("Search in “%1”…").arg(QDir(f.home()).dirName()));
    }

    // Released, the panel leaves none of the images its rows shared behind: the file icons by
    // kind and the shadows painted.
    void releasedPanelKeepsNoImages()
    {
        PanelFixture f;
        f.makeTree({QStringLiteral("a.txt"), QStringLiteral("b.pdf"), QStringLiteral("c/")});
        f.showAndSettle();
        f.layOut(QSize(640, 420));
        f.window().grab();
        QVERIFY(IconCache::shared().count() > 0);
        QVERIFY(keptShadowKiB() > 0);
        f.controller.hide();
        f.time.advance(SearchController::kTeardownDelay + 1s);
        QVERIFY(!f.controller.panel());
        QCOMPARE(IconCache::shared().count(), 0);
        QCOMPARE(keptShadowKiB(), 0);
    }

    // In the whole index with no folder indexed, the button opens the settings' quick-search pane.
    void addFoldersButton()
    {
        PanelFixture f;
        f.showAndSettle();
        f.key(Qt::Key_Tab);
        QPushButton *add = f.view().resultArea()->addFoldersButton();
        QVERIFY(!add->isHidden());
        QVERIFY(click(add));
        QCOMPARE(f.settingsOpened, 1);
    }

    void pictures_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("vi") << int(AppLanguage::vi);
        QTest::newRow("en") << int(AppLanguage::en);
    }
    // Pictures of the panel's states for people to look at, wide and narrow.
    void pictures()
    {
        QFETCH(int, language);
        Loc::shared().setLanguage(AppLanguage(language));
        PanelFixture f;
        f.makeTree({"Báo cáo/", "Báo cáo/Báo cáo quý 1.pdf", "Báo cáo/Báo cáo quý 2.pdf", "Ảnh/", "Ảnh/biển.jpg",
                    "bao gia.xlsx", "ghi chu.txt", "Trống/"});
        f.showAndSettle();
        f.layOut({720, 520});
        f.type(QStringLiteral("bao"));
        f.key(Qt::Key_Down);
        QVERIFY(f.view().footer()->keyHints()->showsFull());
        f.savePNG(QStringLiteral("folder"));
        f.layOut({520, 400});
        QVERIFY(!f.view().footer()->keyHints()->showsFull());
        f.savePNG(QStringLiteral("folder-narrow"));

        f.layOut({720, 520});
        f.key(Qt::Key_Escape);
        f.controller.loadFolder(f.home(QStringLiteral("Trống")), false, false);
        f.settle();
        QCOMPARE(f.view().resultArea()->message().symbol, QStringLiteral("folder"));
        f.savePNG(QStringLiteral("empty-folder"));
        f.controller.loadFolder(f.home(), false, false); // still listing
        f.savePNG(QStringLiteral("loading"));
        f.settle();

        f.key(Qt::Key_Tab);
        f.savePNG(QStringLiteral("global-no-folders"));
        f.indexNow({f.home()});
        f.type(QStringLiteral("bao cao"));
        f.time.advance(SearchController::kSearchDelay);
        f.settle();
        QVERIFY(f.view().resultArea()->showsList());
        f.savePNG(QStringLiteral("global-hits"));

        // While the index is built the row under the header shows its progress.
        bool caught = false;
        QObject::connect(&f.index, &IndexManager::progressTextChanged, &f.view(), [&] {
            if (!f.index.isIndexing() || caught)
                return;
            caught = true;
            f.view().layout()->activate();
            QVERIFY(!f.view().indexingRow()->isHidden());
            f.savePNG(QStringLiteral("global-indexing"));
        });
        f.indexNow({});
        QVERIFY(caught);
    }
};

QTEST_MAIN(SearchPanelTest)
#include "tst_SearchPanel.moc"
#include "moc_SearchFixture.cpp"
