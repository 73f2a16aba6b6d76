/*
 * Drives the shared settings window through its controller and checks what it shows: panes,
 * sidebar, titles, memory footer, version copying and language. The controller, the router and the
 * language are shared by the whole process, so what one test leaves behind is where the next one
 * starts. Qt Test runs the slots in declared order, and some tests leave the window open for the
 * next show() to reuse. Expected texts are Vietnamese, so a test that switches language has to
 * switch back.
 */
#include "AboutSettingsView.h"
#include "AppPanes.h"
#include "DefaultsStore.h"
#include "InfoRow.h"
#include "Loc.h"
#include "ManualTime.h"
#include "MemoryFootprint.h"
#include "PaneBackground.h"
#include "PaneHeader.h"
#include "Runtime.h"
#include "SettingsRootView.h"
#include "SettingsRouter.h"
#include "SettingsWindowController.h"
#include "Sidebar.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "VersionInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qb;
using namespace qb::test;

class SettingsWindowTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Timed behaviour is stepped with scheduler.advance() instead of real waiting, which lets a
    // test stop just before and just after a deadline.
    test::ManualTime m_time;
    SettingsWindowController &controller() { return SettingsWindowController::shared(); }

    // Needs an open window, as the pointer is used unchecked. The QPointer turns null when the
    // widget is destroyed, so this waits for real destruction and not just for hiding; a following
    // show() then has to build a new window.
    void closeWindow()
    {
        QPointer<QWidget> window = controller().window();
        window->close();
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(!window);
    }
    void savePng(const QString &name)
    {
        // Pending events run first so that layout and painting have settled before the grab. The
        // name "general-vi" ends up as settings-general-vi.png in the output folder.
        QWidget *window = controller().window();
        QApplication::processEvents();
        QVERIFY(
            window->grab().save(test::outputFolder() + QStringLiteral("/settings-") + name + QStringLiteral(".png")));
    }
    // Looks the header up afresh on each call, because switching panes or language can replace the
    // widgets. It depends on the label's object name being "title" and on the window being open.
    QString headerTitle()
    {
        auto *header = controller().rootView()->findChild<PaneHeader *>();
        return header->findChild<QLabel *>(QStringLiteral("title"))->text();
    }

private slots:
    void initTestCase() { registerAppViews(); }
    void cleanupTestCase()
    {
        // The last tests to use the window leave it open, while a run of selected tests may never
        // open one, so closeWindow() is called only when there is something to close.
        if (controller().window())
            closeWindow();
    }

    // A settings file that cannot be saved is said above every pane, and the line goes once a
    // later save works.
    void settingsFileProblemIsShown()
    {
        // A plain file now sits where the path needs a folder, so nothing can be created at
        // blocked/Quillbrook.plist.
        QVERIFY(test::writeFile(m_env.path("blocked"), "a file where the folder should be"));
        DefaultsStore store(m_env.path("blocked/Quillbrook.plist"));
        DefaultsStore::setStandard(&store);
        // This save fails before the window exists, so the notice has to come from the store's
        // present state and not only from a later change.
        store.setBool("probe", true);
        controller().show(SettingsPane::general);
        QLabel *notice = controller().rootView()->settingsFileNotice();
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().startsWith(QStringLiteral("Không lưu được cài đặt vào ") + m_env.path("blocked/")));
        savePng(QStringLiteral("file-problem-vi"));
        // With the obstacle gone the next save can succeed. The same label is then checked, which
        // shows that an open window follows the recovery.
        QVERIFY(QFile::remove(m_env.path("blocked")));
        store.setBool("probe", false);
        QVERIFY(notice->isHidden());
        closeWindow();
        // The store is a local variable, so it must stop being the standard one before this
        // function returns. The window is closed first.
        DefaultsStore::setStandard(nullptr);
    }

    // Each window used to get a newly drawn icon, which the X11 platform keeps for good.
    void reopenedWindowsShareOneIcon()
    {
        controller().show(SettingsPane::general);
        // The cache key stays equal between copies of one icon and differs between icons drawn
        // separately, even if they look alike. It therefore detects redrawing that comparing
        // pixels would miss.
        const qint64 first = controller().window()->windowIcon().cacheKey();
        closeWindow();
        controller().show(SettingsPane::general);
        QCOMPARE(controller().window()->windowIcon().cacheKey(), first);
        closeWindow();
    }

    void opensOnGeneralThenKeepsLastPane()
    {
        // Holds because both earlier tests close their windows; they also leave the router on
        // general. Placing a test that keeps its window open or selects another pane before this
        // one breaks these first checks.
        QVERIFY(!controller().window());
        controller().show();
        QVERIFY(controller().window());
        QCOMPARE(SettingsRouter::shared().pane(), SettingsPane::general);
        QCOMPARE(controller().window()->size(), QSize(940, 700));
        QCOMPARE(controller().rootView()->sidebar()->width(), 240);
        QCOMPARE(headerTitle(), QStringLiteral("Chung"));
        QCOMPARE(controller().window()->windowTitle(), QStringLiteral("Cài đặt Quillbrook"));
        savePng(QStringLiteral("general-vi"));

        QVERIFY(QTest::qWaitForWindowExposed(controller().window()));
        QVERIFY(click(controller().rootView()->sidebar()->row(SettingsPane::donut)));
        QCOMPARE(SettingsRouter::shared().pane(), SettingsPane::donut);
        QCOMPARE(headerTitle(), QStringLiteral("Donut chuyển đổi"));
        QCOMPARE(controller().rootView()->paneBackground()->color(), paneTint(SettingsPane::donut));
        closeWindow();
        QVERIFY(!controller().window());
        // The router outlives the window, so show() without a pane returns to donut rather than to
        // general.
        controller().show();
        QCOMPARE(headerTitle(), QStringLiteral("Donut chuyển đổi"));
    }

    void showWithPaneSwitchesWithoutRebuilding()
    {
        controller().show();
        QWidget *window = controller().window();
        // Kept only for comparing addresses. The pane switch replaces the scroll area, so this
        // pointer must not be used afterwards.
        QScrollArea *scroll = controller().rootView()->scrollArea();
        controller().show(SettingsPane::quickSearch);
        QCOMPARE(controller().window(), window);
        QCOMPARE(SettingsRouter::shared().pane(), SettingsPane::quickSearch);
        QVERIFY(controller().rootView()->scrollArea() != scroll); // a new scroll view, at the top
        QCOMPARE(controller().rootView()->scrollArea()->verticalScrollBar()->value(), 0);
    }

    void sidebarListsPanesInOrder()
    {
        controller().show(SettingsPane::general);
        Sidebar *sidebar = controller().rootView()->sidebar();
        // Row order is taken across all sections and must match allSettingsPanes, so adding or
        // moving a pane there also means updating the titles below.
        QCOMPARE(sidebar->rowOrder(), QList<SettingsPane>(allSettingsPanes.begin(), allSettingsPanes.end()));
        QCOMPARE(sidebar->sectionTitles(), (QStringList{"CHUNG", "TÍNH NĂNG", "KHÁC"}));
        QStringList titles;
        for (SettingsPane pane : sidebar->rowOrder())
            titles << sidebar->row(pane)->title();
        QCOMPARE(titles,
                 (QStringList{"Chung", "Tìm kiếm nhanh", "Tallowin", "Brisknav", "Lantern", "Drop Shelf",
                              "Donut chuyển đổi", "Giới thiệu"}));
        QVERIFY(sidebar->row(SettingsPane::general)->isSelected());
        QCOMPARE(sidebar->row(SettingsPane::general)->rowAccent(), paneAccent(SettingsPane::general));
        // The row uses the accent and the pane background uses the tint. Were the two colours
        // equal, the check above could not tell which one the row took.
        QVERIFY(paneAccent(SettingsPane::general) != paneTint(SettingsPane::general));
    }

    // Every row of the sidebar opens its pane when clicked, and the pointer over a row lights it.
    void everySidebarRowOpensItsPane()
    {
        controller().show(SettingsPane::general);
        QVERIFY(QTest::qWaitForWindowExposed(controller().window()));
        Sidebar *sidebar = controller().rootView()->sidebar();
        for (SettingsPane pane : sidebar->rowOrder()) {
            // Hovering comes before clicking so that the highlight is checked on a row that has
            // not yet been clicked in this pass.
            QVERIFY(hover(sidebar->row(pane)));
            QCOMPARE(sidebar->hoveredPane(), std::optional<SettingsPane>(pane));
            QVERIFY(click(sidebar->row(pane)));
            QCOMPARE(SettingsRouter::shared().pane(), pane);
            QVERIFY(sidebar->row(pane)->isSelected());
            QCOMPARE(headerTitle(), sidebar->row(pane)->title());
        }
    }

    void hoverFollowsTheLastRowEntered()
    {
        controller().show();
        Sidebar *sidebar = controller().rootView()->sidebar();
        // Calls the sidebar directly to fix the event order: enter brisknav, enter lantern, leave
        // brisknav. The late leave must not clear lantern, so a leave counts only for the row that
        // is currently hovered.
        sidebar->setRowHovered(SettingsPane::brisknav, true);
        sidebar->setRowHovered(SettingsPane::lantern, true);
        sidebar->setRowHovered(SettingsPane::brisknav, false); // the late leave
        QCOMPARE(sidebar->hoveredPane(), std::optional<SettingsPane>(SettingsPane::lantern));
        QVERIFY(sidebar->row(SettingsPane::lantern)->isHovered());
        QVERIFY(!sidebar->row(SettingsPane::brisknav)->isHovered());
        sidebar->setRowHovered(SettingsPane::lantern, false);
        QVERIFY(!sidebar->hoveredPane());
    }

    void memoryFooterTicksEveryThreeSeconds()
    {
        const QString status = m_env.path(QStringLiteral("status"));
        // Stands in for the process status file: 2048 kB is 2 MiB, and the later 10240 kB is 10
        // MiB, or 10485760 bytes.
        QVERIFY(test::writeFile(status, "Name:\tx\nRssAnon:\t   2048 kB\n"));
        MemoryFootprint::setStatusFile(status);
        controller().show();
        Sidebar *sidebar = controller().rootView()->sidebar();
        QVERIFY(test::writeFile(status, "Name:\tx\nRssAnon:\t  10240 kB\n"));
        // No earlier test advances the scheduler, so the tick at 3 s falls between the two steps:
        // 2.9 s still shows the old reading and 3.1 s shows the new one. Advancing time in an
        // earlier test could shift this.
        m_time.scheduler.advance(2.9s);
        QVERIFY(!sidebar->memoryText().startsWith(QStringLiteral("10")));
        m_time.scheduler.advance(200ms);
        QCOMPARE(sidebar->memoryText(), memoryCountText(10 * 1024 * 1024));
        QVERIFY(sidebar->memoryLabel()->text().contains(sidebar->memoryText()));
        // An unreadable status file counts as 0 bytes instead of failing.
        MemoryFootprint::setStatusFile(m_env.path(QStringLiteral("missing")));
        QCOMPARE(footprintBytes(), 0);
        MemoryFootprint::setStatusFile({});
    }

    void aboutPane()
    {
        controller().show(SettingsPane::about);
        auto *about = qobject_cast<AboutSettingsView *>(controller().rootView()->paneView());
        QVERIFY(about);
        savePng(QStringLiteral("about-vi"));
        const QList<InfoRow *> rows = about->infoRows();
        QCOMPARE(rows.size(), 7);
        // Only the row at index 3, the application identifier, lets its text be selected.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i]->isSelectable(), i == 3);
        QCOMPARE(rows[3]->valueLabel()->text(), QStringLiteral("com.quillbrook.Quillbrook"));
        QCOMPARE(rows[5]->valueLabel()->text(), architectureText());

        QVERIFY(click(about->copyButton()));
        QCOMPARE(QGuiApplication::clipboard()->text(), versionSummaryText());
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Quillbrook v1.0.0 (1) · Linux ")));
        QCOMPARE(about->copyButton()->text(), QStringLiteral("Đã sao chép"));
        m_time.scheduler.advance(1.5s);
        // The first press was at 0 s and this one is at 1.5 s. At 2.01 s the label is already
        // back, so a second press does not extend the first one's reset.
        QVERIFY(click(about->copyButton()));
        m_time.scheduler.advance(510ms); // the first press's reset still runs at 2 s
        QCOMPARE(about->copyButton()->text(), QStringLiteral("Sao chép thông tin phiên bản"));
        // Moves on to 4.01 s, past the two seconds that follow the second press, before the test
        // leaves this pane.
        m_time.scheduler.advance(2s);

        // The button may lie below the visible part of the pane, so it is scrolled into view
        // before the click.
        QVERIFY(scrollTo(about->moduleButton(SettingsPane::donut)));
        QVERIFY(click(about->moduleButton(SettingsPane::donut)));
        QCOMPARE(SettingsRouter::shared().pane(), SettingsPane::donut);
        QCOMPARE(headerTitle(), QStringLiteral("Donut chuyển đổi"));
    }

    void languageChangeRebuildsContent()
    {
        controller().show(SettingsPane::general);
        Sidebar *before = controller().rootView()->sidebar();
        const QString title = controller().window()->windowTitle();
        Loc::shared().setLanguage(AppLanguage::en);
        // Checked without running the event loop, so the rebuild has to happen inside
        // setLanguage(). The old sidebar pointer is only compared, and the new one is fetched
        // again below.
        QVERIFY(controller().rootView()->sidebar() != before);
        QCOMPARE(title, QStringLiteral("Cài đặt Quillbrook"));
        QCOMPARE(controller().window()->windowTitle(), QStringLiteral("Quillbrook Settings"));
        Sidebar *sidebar = controller().rootView()->sidebar();
        QCOMPARE(sidebar->row(SettingsPane::tallowin)->title(), QStringLiteral("Tallowin"));
        QCOMPARE(sidebar->row(SettingsPane::dropShelf)->title(), QStringLiteral("Drop Shelf"));
        QCOMPARE(sidebar->row(SettingsPane::general)->title(), QStringLiteral("General"));
        QCOMPARE(sidebar->row(SettingsPane::about)->title(), localized(QStringLiteral("Giới thiệu")));
        // A lookup that simply returned its Vietnamese key would pass the comparison above, so
        // this line proves that a translation exists.
        QVERIFY(sidebar->row(SettingsPane::about)->title() != QStringLiteral("Giới thiệu"));
        QVERIFY(!sidebar->sectionTitles().contains(QStringLiteral("TÍNH NĂNG")));
        QCOMPARE(sidebar->sectionTitles().size(), 3);
        savePng(QStringLiteral("general-en"));
        SettingsRouter::shared().setPane(SettingsPane::about);
        savePng(QStringLiteral("about-en"));
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void paneFromRawValue()
    {
        // Each pane must survive the trip to its raw text and back. Unknown text, including a
        // capitalised name, gives an empty optional and not a default pane.
        for (SettingsPane pane : allSettingsPanes)
            QCOMPARE(settingsPaneFromRaw(rawValue(pane)), std::optional<SettingsPane>(pane));
        QVERIFY(!settingsPaneFromRaw(QStringLiteral("General")));
        QVERIFY(!settingsPaneFromRaw(QString()));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
