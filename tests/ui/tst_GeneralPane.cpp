/*
 * Tests the general settings pane twice over: the texts that featureTiles() makes from a
 * FeatureStatus, and the real pane in the settings window, clicked and scrolled like a user would.
 * The window tests put state in from behind (a feature source, the simulated desktop, a fake
 * memory status file, the autostart entry), show the pane, let the hand-driven clock tick and
 * settle() deliver the results, then read the labels. Window, router, language, settings and
 * permissions are process-wide singletons, so what one test leaves set is what the next one starts
 * with. Expected texts are mostly Vietnamese, so a test that switches the language has to switch
 * it back.
 */
#include "AppPanes.h"
#include "AppSettings.h"
#include "Controls.h"
#include "FeatureOverview.h"
#include "GeneralSettingsView.h"
#include "LaunchAtLogin.h"
#include "Loc.h"
#include "ManualTime.h"
#include "MemoryFootprint.h"
#include "MemoryRelief.h"
#include "PermissionRow.h"
#include "Permissions.h"
#include "Runtime.h"
#include "SettingsCard.h"
#include "SettingsRootView.h"
#include "SettingsRouter.h"
#include "SettingsWindowController.h"
#include "SimDesktop.h"
#include "StatusPill.h"
#include "TestEnvironment.h"
#include "ToggleRow.h"
#include "UserInput.h"
#include "WorkerPool.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qb;
using namespace qb::test;

// Lets these types be carried in QVariant for the addColumn and QFETCH calls below. The macro has
// to stand outside any namespace, hence the qualified names.
Q_DECLARE_METATYPE(qb::FeatureStatus)
Q_DECLARE_METATYPE(qb::SessionKind)

class GeneralPaneTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Timers of the pane run on this clock, so a test reaches the next tick or the purge report by
    // advancing the scheduler instead of waiting.
    test::ManualTime m_time;
    // Registered by address in initTestCase and unregistered in cleanupTestCase, so it has to stay
    // alive between the two.
    SimDesktop m_desktop;

    // Looks the pane up anew on each call, because switching panes or language can replace the
    // widget; don't keep the pointer across such a step. Gives null when the window shows a pane
    // of another type.
    GeneralSettingsView *pane()
    {
        return qobject_cast<GeneralSettingsView *>(SettingsWindowController::shared().rootView()->paneView());
    }
    // The order matters: the workers finish first, so that whatever they posted to this thread is
    // already queued when the posted events are delivered. It does not move the manual clock;
    // timers need scheduler.advance().
    void settle()
    {
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase()
    {
        // QtTest runs this once before the first test, so the simulated desktop and the views are
        // in place before any test opens the settings window.
        setDesktopPermissions(&m_desktop);
        registerAppViews();
        LaunchAtLogin::setExecutable(QCoreApplication::applicationFilePath());
    }
    void cleanupTestCase()
    {
        // The window goes first and its remaining events and background work are drained while the
        // feature source and the desktop are still set; only then are those two taken away.
        if (QWidget *window = SettingsWindowController::shared().window())
            window->close();
        QCoreApplication::sendPostedEvents();
        settle();
        FeatureOverview::setSource({});
        setDesktopPermissions(nullptr);
    }

    // Each row is a status, the index of the one tile it is about, and that tile's expected
    // activity and text. `s` is shared by the rows: it is copied into a row when streamed, and a
    // row without a preceding `s = {}` builds on the flags of the row above. Inserting or moving a
    // row can therefore change what the following ones test.
    void tiles_data()
    {
        QTest::addColumn<FeatureStatus>("status");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        FeatureStatus s;
        // The index tile counts as active even with nothing indexed and no scan running.
        QTest::newRow("index idle") << s << 0 << true << "0 mục trong index";
        s.indexing = true;
        QTest::newRow("indexing") << s << 0 << true << "Đang quét index…";
        s = {};
        s.dockPreviewsRunning = true;
        QTest::newRow("dock previews") << s << 1 << true << "Preview Dock đang bật";
        // dockPreviewsRunning is still set from the row above, so this one covers both features
        // running; the reset below then leaves the switcher alone.
        s.switcherRunning = true;
        QTest::newRow("dock both") << s << 1 << true << "Preview Dock + Alt+Tab đang bật";
        s = {};
        s.switcherRunning = true;
        QTest::newRow("switcher") << s << 1 << true << "Alt+Tab đang bật";
        s = {};
        // With neither dock feature running, the accessibility flag picks the reason: a missing
        // permission when it is false, plainly off when it is true.
        QTest::newRow("dock without accessibility") << s << 1 << false << "Thiếu quyền Trợ năng";
        s.accessibility = true;
        QTest::newRow("dock off") << s << 1 << false << "Đang tắt";
        s = {};
        s.dialogNavigationEnabled = true;
        QTest::newRow("dialogs ready") << s << 2 << true << "Sẵn sàng";
        // A tracked program replaces the ready text; the tile was active already.
        s.trackedDialogApp = QStringLiteral("Mousepad");
        QTest::newRow("dialogs tracking") << s << 2 << true << "Đang theo dõi: Mousepad";
        s = {};
        QTest::newRow("no extension") << s << 3 << false << "Chưa cài plug-in";
        s.previewExtensionEmbedded = true;
        QTest::newRow("extension") << s << 3 << true << "Đã cài plug-in xem trước";
        s = {};
        QTest::newRow("shelf off") << s << 4 << false << "Đang tắt";
        s.dropShelfEnabled = true;
        s.shakeActive = true;
        QTest::newRow("shelf shake") << s << 4 << true << "Lắc chuột khi kéo file để mở kệ";
        // shakeActive is still true here: the number of open shelves takes precedence over the
        // hint about shaking.
        s.openShelves = 2;
        QTest::newRow("shelves open") << s << 4 << true << "2 kệ đang mở";
        s = {};
        s.donutEnabled = true;
        // Enabled but not active is reported as the missing permission, not as off; donutActive
        // alone makes the tile active.
        QTest::newRow("donut without trigger") << s << 5 << false << "Thiếu quyền Trợ năng";
        s.donutActive = true;
        QTest::newRow("donut active") << s << 5 << true << "Giữ Shift hoặc Alt khi kéo file";
        // In a Wayland session the features that read other programs claim no more than they
        // reach: on Xwayland the X11 programs, natively nothing.
        const QString x11Only = QStringLiteral("Chỉ với chương trình X11");
        const QString needsX11 = QStringLiteral("Cần phiên X11");
        s = {};
        // Everything is switched on and running, so an inactive tile in the Xwayland rows can only
        // come from the session. The shelf is the one tile here that stays active.
        s.dockPreviewsRunning = s.switcherRunning = s.dialogNavigationEnabled = true;
        s.dropShelfEnabled = s.shakeActive = s.donutEnabled = s.donutActive = true;
        s.session = SessionKind::xwayland;
        QTest::newRow("dock on Xwayland") << s << 1 << false << x11Only;
        QTest::newRow("dialogs on Xwayland") << s << 2 << false << x11Only;
        // Shelves open from the tray menu there too; the shake sees the drags of X11 programs.
        QTest::newRow("shelf shake on Xwayland") << s << 4 << true << "Mở kệ từ khay; lắc chuột chỉ với chương trình X11";
        QTest::newRow("donut on Xwayland") << s << 5 << false << x11Only;
        // A tracked dialog still shows its program's name on Xwayland, but the tile stays
        // inactive, unlike the "dialogs tracking" row on the default session.
        s.trackedDialogApp = QStringLiteral("Mousepad");
        QTest::newRow("X11 dialog tracked on Xwayland") << s << 2 << false << "Đang theo dõi: Mousepad";
        s = {};
        // Enabled, yet nothing is running. Accessibility is granted so that the texts can't be the
        // missing-permission one, and the need for an X11 session has to win over plainly off for
        // the dock tile.
        s.accessibility = s.dialogNavigationEnabled = s.dropShelfEnabled = s.donutEnabled = true;
        s.session = SessionKind::wayland;
        QTest::newRow("dock on Wayland") << s << 1 << false << needsX11;
        QTest::newRow("dialogs on Wayland") << s << 2 << false << needsX11;
        // Shelves still open from the tray menu there; only the shake needs X11.
        QTest::newRow("shelf on Wayland") << s << 4 << true << "Mở kệ từ khay; lắc chuột cần phiên X11";
        QTest::newRow("donut on Wayland") << s << 5 << false << needsX11;
        // The user's own switch comes before the session: a donut that is off says so, rather than
        // asking for X11.
        s.donutEnabled = false;
        QTest::newRow("donut off on Wayland") << s << 5 << false << "Đang tắt";
    }
    void tiles()
    {
        QFETCH(FeatureStatus, status);
        QFETCH(int, index);
        const QList<FeatureTile> tiles = featureTiles(status);
        // Guards the indexing below: a failed QCOMPARE returns from the test.
        QCOMPARE(tiles.size(), 6);
        // The tiles have to follow the order of six consecutive SettingsPane values starting at
        // quickSearch. Tile 4, for example, must lead to quickSearch + 4, which
        // paneShowsStateAndActs expects to be dropShelf. Reordering the enum or the tiles alone
        // breaks this.
        QCOMPARE(tiles[index].pane, SettingsPane(int(SettingsPane::quickSearch) + index));
        QTEST(tiles[index].active, "active");
        QTEST(tiles[index].stateText, "text");
    }

    // What a Wayland session lets the shelf tile and the screen-capture row say, in each
    // language: shelves open from the tray, only the shake needs X11; on Xwayland the X11
    // programs' windows alone can be captured, natively none.
    void sessionTexts_data()
    {
        // Languages travel as int and are cast back in sessionTexts, since AppLanguage is not
        // declared as a metatype here. captureOk is false for native Wayland only: on Xwayland the
        // pill keeps its good state although its text names a limit.
        QTest::addColumn<SessionKind>("session");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shelfTile");
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("captureOk");
        const int vi = int(AppLanguage::vi), en = int(AppLanguage::en);
        QTest::newRow("X11 vi") << SessionKind::x11 << vi << "Sẵn sàng" << "Đã cấp" << true;
        QTest::newRow("X11 en") << SessionKind::x11 << en << "Ready" << "Granted" << true;
        QTest::newRow("Xwayland vi") << SessionKind::xwayland << vi << "Mở kệ từ khay; lắc chuột chỉ với chương trình X11"
                                     << "Chỉ chụp được cửa sổ của chương trình X11" << true;
        QTest::newRow("Xwayland en") << SessionKind::xwayland << en
                                     << "Open shelves from the tray; the shake works with X11 programs only"
                                     << "Can capture the windows of X11 programs only" << true;
        QTest::newRow("Wayland vi") << SessionKind::wayland << vi << "Mở kệ từ khay; lắc chuột cần phiên X11"
                                    << "Wayland không cho chụp cửa sổ của chương trình khác" << false;
        QTest::newRow("Wayland en") << SessionKind::wayland << en
                                    << "Open shelves from the tray; the shake needs an X11 session"
                                    << "Wayland does not let programs capture other programs’ windows" << false;
    }
    void sessionTexts()
    {
        QFETCH(SessionKind, session);
        QFETCH(int, language);
        Loc::shared().setLanguage(AppLanguage(language));
        FeatureStatus status;
        status.dropShelfEnabled = true;
        status.session = session;
        // The status is captured by value, because the source is called later, whenever the pane
        // asks for the features.
        FeatureOverview::setSource([status] { return status; });
        // The desktop grants and notes what the session's back end does.
        m_desktop.setScreenCaptureAllowed(canCaptureWindows(session));
        m_desktop.setOffer(QStringLiteral("screenRecording"), false, false, screenCaptureNote(session));
        Permissions::shared().refresh();
        // Built anew, as the pane is when the settings window opens in such a session.
        SettingsRouter::shared().setPane(SettingsPane::about);
        SettingsWindowController::shared().show(SettingsPane::general);
        // A tick followed by settle() gives the pane's periodic update and its background work the
        // chance to reach the labels before they are read.
        m_time.scheduler.advance(GeneralSettingsView::kTickInterval);
        settle();
        GeneralSettingsView *view = pane();
        // The results are copied out first, the shared state is put back next, and the comparisons
        // come last. QTEST returns on failure, so comparing earlier would leave the session's
        // texts, the source and the language behind for the next row.
        const QString shelf = view->tiles()[4]->stateText();
        PermissionRow *capture = view->permissionRows()[1];
        const QString captureText = capture->pill()->text();
        const bool captureOk = capture->pill()->isOk();
        m_desktop.setOffer(QStringLiteral("screenRecording"), true, true);
        m_desktop.setScreenCaptureAllowed(false);
        Permissions::shared().refresh();
        FeatureOverview::setSource({});
        Loc::shared().setLanguage(AppLanguage::vi);
        QTEST(shelf, "shelfTile");
        QTEST(captureText, "capture");
        QTEST(captureOk, "captureOk");
    }

    // The count in the interface language's grouping, whatever the process's locale says.
    void groupedCount_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("vi") << int(AppLanguage::vi) << "12.345 mục trong index";
        QTest::newRow("en") << int(AppLanguage::en) << "12,345 items in index";
    }
    void groupedCount()
    {
        QFETCH(int, language);
        // The process locale is deliberately the opposite of the interface language. For
        // Vietnamese it is US English, which would give 12,345 where 12.345 is expected, so a
        // count formatted with the default locale fails in both rows.
        QLocale::setDefault(language == int(AppLanguage::vi) ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                            : QLocale(QLocale::Vietnamese, QLocale::Vietnam));
        Loc::shared().setLanguage(AppLanguage(language));
        FeatureStatus s;
        s.indexedFiles = 12345;
        // Read before the language and locale are reset, and compared after, so that a failure
        // doesn't leak either into later tests.
        const QString shown = featureTiles(s)[0].stateText;
        Loc::shared().setLanguage(AppLanguage::vi);
        QLocale::setDefault(QLocale::c());
        QTEST(shown, "text");
    }

    // Relies on running before loginSwitchAndApproval (QtTest runs the slots in the order of their
    // declaration): it expects that no login entry has been registered yet.
    void paneShowsStateAndActs()
    {
        FeatureStatus status;
        status.indexedFiles = 1200;
        status.dropShelfEnabled = true;
        FeatureOverview::setSource([status] { return status; });
        m_desktop.setAccessibilityTrusted(true);
        m_desktop.setFullDiskAccess(false);
        SettingsWindowController::shared().show(SettingsPane::general);
        QVERIFY(QTest::qWaitForWindowExposed(SettingsWindowController::shared().window()));
        settle();
        GeneralSettingsView *view = pane();
        QVERIFY(view);
        QCOMPARE(view->tiles().size(), 6);
        // The shelf is enabled with no shelf open and no shake active, which is the plain ready
        // text.
        QCOMPARE(view->tiles()[4]->stateText(), QStringLiteral("Sẵn sàng"));

        const QList<PermissionRow *> rows = view->permissionRows();
        // The rows stand in a fixed order that the tests index by number: accessibility, screen
        // recording, automation, full disk access.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0]->pill()->text(), QStringLiteral("Đã cấp"));
        // A granted permission has no request button, so requestButton() is null and must not be
        // used without a check.
        QVERIFY(!rows[0]->requestButton());
        QCOMPARE(rows[3]->pill()->text(), QStringLiteral("Chưa cấp (tuỳ chọn)"));
        QCOMPARE(rows[3]->requestButton()->text(), QStringLiteral("Mở cài đặt"));
        QVERIFY(scrollTo(rows[1]->requestButton()));
        QVERIFY(click(rows[1]->requestButton()));
        // The click must reach the desktop as a request to open the settings of that same area.
        QCOMPARE(m_desktop.openedSettings().last(), QStringLiteral("screenRecording"));

        QVERIFY(!view->loginRow()->isOn());
        QCOMPARE(view->loginRow()->subtitleLabel()->text(), QStringLiteral("Chưa đăng ký"));
        QVERIFY(!view->approvalRow());
        // Lets pending layout and paint work run, so that the picture shows the finished pane.
        QApplication::processEvents();
        QVERIFY(SettingsWindowController::shared().window()->grab().save(
            test::outputFolder() + QStringLiteral("/settings-general-pane-vi.png")));
        QScrollBar *scroll = SettingsWindowController::shared().rootView()->scrollArea()->verticalScrollBar();
        QApplication::processEvents();
        QWidget *column = SettingsWindowController::shared().rootView()->scrollArea()->widget();
        QVERIFY(column->height() >= column->minimumSizeHint().height()); // scrolls, never squeezed
        // Jumps to the end for a picture of the lower part; the tile clicked next is then found
        // again by scrolling with the wheel.
        scroll->setValue(scroll->maximum());
        QApplication::processEvents();
        QVERIFY(SettingsWindowController::shared().window()->grab().save(
            test::outputFolder() + QStringLiteral("/settings-general-pane-bottom-vi.png")));
        QVERIFY(scrollTo(view->tiles()[4]));
        QVERIFY(click(view->tiles()[4]));
        QCOMPARE(SettingsRouter::shared().pane(), SettingsPane::dropShelf);
        // The click moved the router to another pane, so `view` may be gone from here on. Going
        // back leaves the general pane for the next test.
        SettingsRouter::shared().setPane(SettingsPane::general);
    }

    // A new memory reading every two seconds must not lay the pane out again.
    void theTickRepaintsOnlyTheMemoryReading()
    {
        // Counts layout requests in whatever it is installed on. Returning false lets the events
        // through, so the watched widgets behave as usual.
        struct LayoutCounter : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::LayoutRequest;
                return false;
            }
        } counter;
        // The fake status file stands in for the process's memory figures. It holds a single
        // RssAnon line in kB, which the pane shows as bytes through memoryCountText().
        const QString status = m_env.path("status");
        MemoryFootprint::setStatusFile(status);
        QVERIFY(test::writeFile(status, "RssAnon:\t  1024 kB\n"));
        SettingsWindowController::shared().show(SettingsPane::general);
        settle();
        GeneralSettingsView *view = pane();
        QVERIFY(view);
        m_time.scheduler.advance(GeneralSettingsView::kTickInterval); // permissions and autostart settle
        // Twice, since handling the first round can post further layout requests; these belong to
        // the setup and must not be counted.
        QApplication::processEvents();
        QApplication::processEvents();
        // Every widget from the reading up to the pane: none may be asked to lay out again.
        QWidget *reading = view->findChild<QLabel *>("memoryValue");
        // Stops at the pane's parent, so the pane itself is the last widget watched. Qt drops the
        // filter by itself once `counter` is destroyed at the end of the test.
        for (QWidget *w = reading; w && w != view->parentWidget(); w = w->parentWidget())
            w->installEventFilter(&counter);
        QApplication::processEvents();
        // Counting starts only here, after the events of the setup have been delivered.
        counter.count = 0;
        // Much larger than the first reading, so the text changes and a label that sized itself to
        // its text would ask its parents for a new layout.
        QVERIFY(test::writeFile(status, "RssAnon:\t  987654 kB\n"));
        m_time.scheduler.advance(GeneralSettingsView::kTickInterval);
        QApplication::processEvents();
        MemoryFootprint::setStatusFile({});
        // Proves that the tick did refresh the label; without this check a pane that did nothing
        // would also pass with a count of zero.
        QCOMPARE(view->findChild<QLabel *>("memoryValue")->text(), memoryCountText(987654LL * 1024));
        QCOMPARE(counter.count, 0);
    }

    void tilesFollowTheFeatureSwitches()
    {
        AppSettings &settings = AppSettings::shared();
        // The source reads the settings each time it is called, so the tiles can follow a switch.
        // It stays installed after this test, which works because it refers to the settings
        // singleton and not to a local object.
        FeatureOverview::setSource([&settings] {
            FeatureStatus status;
            status.dropShelfEnabled = settings.value<bool>(AppSettings::Key::dsEnabled);
            status.donutEnabled = settings.value<bool>(AppSettings::Key::dnEnabled);
            return status;
        });
        settings.setValue(AppSettings::Key::dsEnabled, true);
        settings.setValue(AppSettings::Key::dnEnabled, true);
        SettingsWindowController::shared().show(SettingsPane::general);
        settle();
        GeneralSettingsView *view = pane();
        QVERIFY(view);
        QCOMPARE(view->tiles()[4]->stateText(), QStringLiteral("Sẵn sàng"));
        // No tick and no settle() between the change and the check: the tile must be up to date by
        // the time setValue() returns.
        settings.setValue(AppSettings::Key::dsEnabled, false);
        QCOMPARE(view->tiles()[4]->stateText(), QStringLiteral("Đang tắt"));
        // The donut is enabled but the source never sets donutActive, so the tile blames the
        // permission until the switch itself goes off below.
        QCOMPARE(view->tiles()[5]->stateText(), QStringLiteral("Thiếu quyền Trợ năng"));
        settings.setValue(AppSettings::Key::dnEnabled, false);
        QCOMPARE(view->tiles()[5]->stateText(), QStringLiteral("Đang tắt"));
        // Checks the way back as well, and leaves both features on for the tests that follow.
        settings.setValue(AppSettings::Key::dsEnabled, true);
        settings.setValue(AppSettings::Key::dnEnabled, true);
        QCOMPARE(view->tiles()[4]->stateText(), QStringLiteral("Sẵn sàng"));
        QCOMPARE(view->tiles()[5]->stateText(), QStringLiteral("Thiếu quyền Trợ năng"));
    }

    void loginSwitchAndApproval()
    {
        SettingsWindowController::shared().show(SettingsPane::general);
        GeneralSettingsView *view = pane();
        // One click must both flip the switch and register the app, and the subtitle is checked
        // without a tick in between.
        QVERIFY(click(view->loginRow()->toggle()));
        QVERIFY(LaunchAtLogin::shared().isEnabled());
        QCOMPARE(view->loginRow()->subtitleLabel()->text(), QStringLiteral("Đang bật"));
        // Overwrites the entry from outside, as another program might. Hidden=true disables an
        // autostart entry while its file still exists, and the pane shows that as a switch that is
        // off plus an approval row. Nothing announces the change, so it takes the next tick to
        // notice it.
        QVERIFY(test::writeFile(LaunchAtLogin::entryPath(), "[Desktop Entry]\nType=Application\nHidden=true\n"));
        m_time.scheduler.advance(GeneralSettingsView::kTickInterval);
        QVERIFY(view->approvalRow());
        QVERIFY(!view->loginRow()->isOn());
        // Turning the feature off for good ends the approval state, again seen at the next tick,
        // and leaves login start disabled.
        LaunchAtLogin::shared().setEnabled(false);
        m_time.scheduler.advance(GeneralSettingsView::kTickInterval);
        QVERIFY(!view->approvalRow());
    }

    void permissionChangeUpdatesRows()
    {
        SettingsWindowController::shared().show(SettingsPane::general);
        GeneralSettingsView *view = pane();
        // Permissions::refresh() is not called here on purpose of the check: the pane's own tick
        // has to find the new grant, relabel the pill and drop the button.
        m_desktop.setFullDiskAccess(true);
        m_time.scheduler.advance(GeneralSettingsView::kTickInterval);
        settle();
        QCOMPARE(view->permissionRows()[3]->pill()->text(), QStringLiteral("Đã cấp"));
        QVERIFY(!view->permissionRows()[3]->requestButton());
    }

    // A desktop with no privacy settings, where only accessibility can be asked for from here
    // and screen capture cannot be had: no button that would do nothing, and the reason shown.
    void rowsOfferOnlyWhatTheDesktopOffers()
    {
        const QString noCapture = QStringLiteral("Không có phiên X11");
        // As the checks below show, the first flag of setOffer() decides whether a row has a
        // settings button and the second whether access can be requested; the last argument is the
        // note shown in the pill. Only accessibility can be requested here, and only screen
        // recording has a note.
        for (const QString &area : {QStringLiteral("accessibility"), QStringLiteral("screenRecording"),
                                   QStringLiteral("automation"), QStringLiteral("fullDiskAccess")})
            m_desktop.setOffer(area, false, area == QStringLiteral("accessibility"),
                               area == QStringLiteral("screenRecording") ? noCapture : QString());
        // Nothing is granted, because a granted row has no request button anyway and would pass
        // the checks below for the wrong reason.
        m_desktop.setAccessibilityTrusted(false);
        m_desktop.setScreenCaptureAllowed(false);
        m_desktop.setFullDiskAccess(false);
        // No tick is advanced in this test, so the new state has to be read explicitly before the
        // pane is shown.
        Permissions::shared().refresh();
        SettingsWindowController::shared().show(SettingsPane::general);
        settle();
        const QList<PermissionRow *> rows = pane()->permissionRows();
        for (PermissionRow *row : rows)
            QVERIFY(!row->settingsButton());
        QVERIFY(rows[0]->requestButton());
        QVERIFY(!rows[1]->requestButton());
        QCOMPARE(rows[1]->pill()->text(), noCapture);
        QVERIFY(!rows[2]->requestButton());
        QVERIFY(!rows[3]->requestButton());
        // Gives back both kinds of button for each area, without a note, as the other tests
        // expect.
        for (const QString &area : {QStringLiteral("accessibility"), QStringLiteral("screenRecording"),
                                   QStringLiteral("automation"), QStringLiteral("fullDiskAccess")})
            m_desktop.setOffer(area, true, true);
    }

    void purgeReportsFreedMemory()
    {
        const QString status = m_env.path(QStringLiteral("status"));
        // The reading before the first purge: 4096 kB.
        QVERIFY(test::writeFile(status, "RssAnon:\t 4096 kB\n"));
        MemoryFootprint::setStatusFile(status);
        SettingsWindowController::shared().show(SettingsPane::general);
        QVERIFY(QTest::qWaitForWindowExposed(SettingsWindowController::shared().window()));
        GeneralSettingsView *view = pane();
        int purges = 0;
        // Replaces the real purge steps with a counter. The lambda refers to the local `purges`,
        // so the steps are cleared again before the test ends.
        MemoryRelief::setPurgeSteps({[&] { ++purges; }});
        QVERIFY(scrollTo(view->purgeButton()));
        QVERIFY(click(view->purgeButton()));
        QCOMPARE(purges, 1);
        QVERIFY(test::writeFile(status, "RssAnon:\t 5000 kB\n")); // grew: reports zero, never negative
        // The result is measured only after this delay: 4096 - 5000 is -904 kB, which is shown as
        // 0.
        m_time.scheduler.advance(GeneralSettingsView::kPurgeReportDelay);
        QCOMPARE(view->purgeMessage(), std::optional<QString>(QStringLiteral("Đã giải phóng ") + memoryCountText(0)));
        // Takes a new starting value, the 5000 kB now in the file. After the delay the report is
        // 5000 - 3000 = 2000 kB, or 2,048,000 bytes; measured from the first purge's 4096 kB it
        // would be only 1096 kB.
        QVERIFY(click(view->purgeButton()));
        QVERIFY(test::writeFile(status, "RssAnon:\t 3000 kB\n"));
        m_time.scheduler.advance(GeneralSettingsView::kPurgeReportDelay);
        QCOMPARE(view->purgeMessage(),
                 std::optional<QString>(QStringLiteral("Đã giải phóng ") + memoryCountText(2000 * 1024)));
        // The report also brings the memory reading itself up to date, to the 3000 kB now in the
        // file.
        QCOMPARE(view->memoryLabel()->text(), memoryCountText(3000 * 1024));
        MemoryRelief::setPurgeSteps({});
        MemoryFootprint::setStatusFile({});
    }

    // The switch is posted instead of made inside chooseLanguage(), so the caller's pane is still
    // valid when the call returns. Once the posted events have run, the pane has to be fetched
    // again.
    void languageChangeRelabels()
    {
        SettingsWindowController::shared().show(SettingsPane::general);
        GeneralSettingsView *view = pane();
        view->chooseLanguage(AppLanguage::vi); // the current one: nothing happens
        QCoreApplication::sendPostedEvents();
        QCOMPARE(pane(), view);
        view->chooseLanguage(AppLanguage::en);
        QCOMPARE(Loc::shared().language(), AppLanguage::vi); // in the next turn
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Loc::shared().language(), AppLanguage::en);
        GeneralSettingsView *rebuilt = pane();
        QVERIFY(rebuilt);
        // The Vietnamese text is the key that localized() looks up, so this compares with the
        // English title now that the language has changed.
        QCOMPARE(rebuilt->loginRow()->titleLabel()->text(), localized(QStringLiteral("Khởi động cùng máy tính")));
        QVERIFY(rebuilt->languageButtons().value(AppLanguage::en)->isChecked());
        QApplication::processEvents();
        QVERIFY(SettingsWindowController::shared().window()->grab().save(
            test::outputFolder() + QStringLiteral("/settings-general-pane-en.png")));
        // Back to Vietnamese; this switch is deferred too, so the posted events must be delivered
        // for it to take effect.
        rebuilt->chooseLanguage(AppLanguage::vi);
        QCoreApplication::sendPostedEvents();
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(GeneralPaneTest)
#include "tst_GeneralPane.moc"
