/*
 * Runs the settings pane, the hover overlay and the navigation cover against simulated desktop
 * parts and checks their texts, enabled rows, drawn shapes and saved pictures. The pane tests
 * share one fixture: a test changes a simulated part or the controller, lets the controller look
 * again, drains the queued work, and only then reads the widgets. The overlay and cover tests skip
 * that fixture and drive a model directly under its view. The desktop services and the display
 * language are process-wide, so a test that changes them puts them back before the next one runs.
 */
#include "AppSettings.h"
#include "BrisknavSettingsView.h"
#include "BrisknavState.h"
#include "Controls.h"
#include "CoverModel.h"
#include "DefaultsStore.h"
#include "DesktopElements.h"
#include "DesktopServices.h"
#include "Loc.h"
#include "NavigationCoverPanel.h"
#include "ManualTime.h"
#include "OverlayModel.h"
#include "OverlayView.h"
#include "Permissions.h"
#include "SimCompositor.h"
#include "SimDesktop.h"
#include "SimDialogs.h"
#include "SimElements.h"
#include "SimFileManager.h"
#include "SimKeyboard.h"
#include "SimWindows.h"
#include "StatusPill.h"
#include "TestEnvironment.h"
#include "ToggleRow.h"
#include "UserInput.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qb;
using namespace qb::test;

// The dialog-navigation pane built on the controller over a simulated desktop: what it lists,
// which rows can be pressed, and what a press does.
class BrisknavPaneTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_environment;

    // The order of the members matters: they are built top to bottom and destroyed in reverse.
    // `settings` binds to `store` and `state` to `settings`, so moving one above what it takes
    // would hand it an object not yet built. `state` comes after the simulated parts and so is
    // destroyed before them.
    struct Desktop {
        test::ManualTime time;
        DefaultsStore store;
        AppSettings settings{store};
        SimDesktop desktop;
        SimWindows windows;
        SimElements elements;
        SimFileManager fileManager;
        SimKeyboard keys;
        test::SimGtkChooser zenity{500};
        BrisknavState state{settings};
        Permissions permissions;

        // The body runs after the members are built, so `state` already exists when the simulated
        // parts are installed. No input monitor is put in `services` here.
        explicit Desktop(const QString &file)
            : store(file)
        {
            desktop.setAccessibilityTrusted(true);
            setDesktopPermissions(&desktop);
            setDesktopElements(&elements);
            setFileManagerBridge(&fileManager);
            DesktopServices services;
            services.windows = &windows;
            services.clicks = &keys;
            installDesktopServices(services);
            // Ties process 500 to the chooser's element tree. The windows the tests open carry the
            // same process id, which is how a window leads to this chooser; another number would
            // leave it without these elements.
            elements.setApplication(500, zenity.application);
            fileManager.setWindows(
                {{QStringLiteral("C"),
                  QRect(0, 0, 800, 600),
                  QStringLiteral("/home/a/C"),
                  {{QStringLiteral("C"), {}, true, {}}, {QStringLiteral("D"), {}, false, QStringLiteral("/home/a/D")}}},
                 {QStringLiteral("Gần đây"), QRect(900, 0, 400, 400), QStringLiteral("recent:///"), {}}});
        }
        // The body runs before the members are destroyed, so the global pointers are cleared while
        // the objects they point to still exist.
        ~Desktop()
        {
            resetDesktopServices();
            setFileManagerBridge(nullptr);
            setDesktopElements(nullptr);
            setDesktopPermissions(nullptr);
        }
        // Brings the controller to rest without an event loop. Listing and detection are drained
        // first and their posted events delivered; the navigator is drained after that, so a move
        // started by one of those events is finished too. The second delivery passes on what the
        // navigator posted. Without this call the widgets could still show the state from before a
        // change.
        void settle()
        {
            state.listing().drain();
            state.drainDetection();
            QCoreApplication::sendPostedEvents();
            state.navigator().drain();
            QCoreApplication::sendPostedEvents();
        }
    };

private slots:
    void listsWindowsAndMovesTheDialog()
    {
        // The environment is shared by the whole class, so the tests use different file names to
        // keep one test's saved switches out of another's.
        Desktop d(m_environment.path(QStringLiteral("one.plist")));
        BrisknavSettingsView view(d.state, d.permissions);
        view.resize(620, 1100);
        view.show();
        d.settle();
        QCOMPARE(view.summaryLabel()->text(), QStringLiteral("2 cửa sổ · 3 tab"));
        QCOMPARE(view.entryButtons().size(), 3);
        // With no dialog open there is nothing to move, so even the real folders are disabled, and
        // the tooltip tells the user what to do first.
        for (QPushButton *button : view.entryButtons()) {
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->toolTip(), QStringLiteral("Hãy mở hộp thoại Open/Save trước"));
        }
        QCOMPARE(view.clickMonitorPill()->text(), QStringLiteral("Chưa chạy"));

        d.windows.open(DesktopWindow{1, 500, QStringLiteral("Zenity"), QStringLiteral("Zenity"), QRect(), false});
        d.state.tick();
        d.settle();
        QList<QPushButton *> buttons = view.entryButtons();
        QVERIFY(buttons[0]->isEnabled());
        QVERIFY(buttons[1]->isEnabled());
        QVERIFY(!buttons[2]->isEnabled()); // the recent-files view is no folder
        QCOMPARE(view.clickMonitorPill()->text(), QStringLiteral("Đang chạy"));
        QVERIFY(view.clickMonitorPill()->isOk());
        QCOMPARE(buttons[1]->toolTip(), QStringLiteral("Chuyển hộp thoại tới thư mục này"));
        // Entry 1 is tab D. The chooser's field takes the path, its activate action shows
        // `/home/a/D` in the path bar, and the last section of that path is "D".
        QVERIFY(click(buttons[1]));
        d.settle();
        QCOMPARE(d.zenity.shownFolderName(), QStringLiteral("D"));
        QCOMPARE(view.messageLabel()->text(), QStringLiteral("Đã chuyển Zenity tới: /home/a/D"));

        view.extendedRow()->setOn(true);
        // Switched off through the controller, not the pane, so the checks below also prove that
        // the rows follow a change made elsewhere.
        d.state.setEnabled(false);
        QVERIFY(!view.extendedRow()->isEnabled());
        QVERIFY(!view.enabledRow()->isOn());
        QCOMPARE(view.clickMonitorPill()->text(), QStringLiteral("Đang tắt"));

        // Asks whether the report would show if the pane did, so the result doesn't depend on the
        // pane's own window. The report is produced even though the feature was just switched off,
        // and it counts the same three entries.
        QVERIFY(!view.reportView()->isVisibleTo(&view));
        QVERIFY(click(view.diagnoseButton()));
        d.settle();
        QVERIFY(view.reportView()->isVisibleTo(&view));
        QVERIFY(view.reportView()->toPlainText().contains(QStringLiteral("đọc được 3.")));
    }

    // Every symbol the pane draws, in a state that shows all its rows (a tracked dialog, a folder
    // and a view that is none, the report), has its icon: an unknown name would draw an empty tile.
    void everySymbolHasAnIcon()
    {
        // Has to be set before anything is drawn, since only warnings logged after it fail the
        // test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no icon for the symbol")));
        Desktop d(m_environment.path(QStringLiteral("symbols.plist")));
        d.windows.open(DesktopWindow{1, 500, QStringLiteral("Zenity"), QStringLiteral("Zenity"), QRect(), false});
        d.state.tick();
        BrisknavSettingsView view(d.state, d.permissions);
        view.resize(620, 1400);
        view.show();
        d.state.runDiagnostics();
        d.settle();
        QVERIFY(view.reportView()->isVisibleTo(&view));
        QCOMPARE(view.entryButtons().size(), 3);
        // Grabbing renders the whole pane, so the symbols are really painted and a missing icon
        // gets the chance to warn.
        QVERIFY(!view.grab().isNull());
    }

    // The options follow the feature: off, every other switch is disabled; on with the overlay
    // off, only the covered-windows switch is. Each switch writes its setting.
    void switchesFollowTheFeature()
    {
        Desktop d(m_environment.path(QStringLiteral("switches.plist")));
        BrisknavSettingsView view(d.state, d.permissions);
        QVERIFY(showWindow(&view));
        QVERIFY(view.hoverRow()->isEnabled() && view.coveredRow()->isEnabled() && view.extendedRow()->isEnabled());
        d.state.setEnabled(false);
        QVERIFY(!view.hoverRow()->isEnabled() && !view.coveredRow()->isEnabled() && !view.extendedRow()->isEnabled());
        d.state.setEnabled(true);
        // The store starts new and the option starts on, so a single click turns it off and writes
        // its key.
        QVERIFY(click(view.coveredRow()->toggle())); // usable while the overlay is on
        QVERIFY(!d.state.coveredEnabled());
        QVERIFY(d.store.contains(QStringLiteral("bk.coveredEnabled")));
        QVERIFY(click(view.hoverRow()->toggle()));
        QVERIFY(!d.state.hoverEnabled());
        QVERIFY(view.hoverRow()->isEnabled() && view.extendedRow()->isEnabled());
        QVERIFY(!view.coveredRow()->isEnabled());
        QVERIFY(!click(view.coveredRow()->toggle())); // a user cannot reach it now
    }

    // The overlay over a file-manager window: on a real folder, on another tab (highlighted), and
    // on a view that is no folder, in both languages.
    void overlayPictures_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("vi") << AppLanguage::vi;
        QTest::newRow("en") << AppLanguage::en;
    }
    void overlayPictures()
    {
        QFETCH(AppLanguage, language);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no icon for the symbol")));
        Loc::shared().setLanguage(language);
        const QString suffix = language == AppLanguage::vi ? QStringLiteral("vi") : QStringLiteral("en");
        // The highlight rectangles are relative to this frame, not the screen: a tab at x 170 lies
        // inside the window although the frame starts at x 900.
        const QRect frame(900, 0, 720, 480);
        struct State {
            QString file;
            QString name;
            QString path;
            std::optional<QRect> highlight;
            // Separates the two states with an empty path: a view that is no folder, and a tab
            // whose folder isn't given because it is not the shown one.
            bool hiddenTab = false;
        };
        const QList<State> states{
            {QStringLiteral("folder"), QStringLiteral("Tài liệu"), QStringLiteral("/home/an/Tài liệu"), std::nullopt},
            {QStringLiteral("tab"), QStringLiteral("Ảnh"), QStringLiteral("/home/an/Ảnh"), QRect(170, 40, 150, 24)},
            {QStringLiteral("nofolder"), QStringLiteral("Gần đây"), QString(), std::nullopt},
            {QStringLiteral("hiddentab"), QStringLiteral("Nhạc"), QString(), QRect(170, 40, 150, 24), true},
        };
        for (const State &state : states) {
            OverlayModel model;
            model.show(state.name, state.path, state.highlight, frame, state.hiddenTab);
            QWidget backdrop; // a window's colours under the dimming
            backdrop.resize(frame.size());
            backdrop.setStyleSheet(QStringLiteral("background: #f4f4f2;"));
            // The backdrop owns the view and deletes it. `model` is declared before the backdrop,
            // so it outlives the view that refers to it.
            auto *view = new OverlayView(model, &backdrop);
            view->resize(frame.size());
            const QString name = QStringLiteral("hover-overlay-%1-%2.png").arg(state.file, suffix);
            QVERIFY(backdrop.grab().save(QDir(test::outputFolder()).filePath(name)));
        }
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    // Over a tab of a short window the card lies below the tab and the room the file manager's
    // tooltip takes there, not over them: another tab (highlighted) or the shown one (whose
    // folder the card names, a line longer).
    void theOverlayCardLiesClearOfTheTabUnderThePointer_data()
    {
        QTest::addColumn<bool>("shownTab");
        QTest::addColumn<int>("height");
        QTest::newRow("another tab") << false << 360;
        QTest::newRow("the shown tab") << true << 400;
    }
    void theOverlayCardLiesClearOfTheTabUnderThePointer()
    {
        QFETCH(bool, shownTab);
        QFETCH(int, height);
        const QRect frame(900, 0, 560, height);
        const QRect tab(170, 40, 150, 24);
        OverlayModel model;
        // Both cases pass the tab under the pointer last, but only the other tab is also given as
        // the highlight; the shown tab gets its path instead.
        if (shownTab)
            model.show(QStringLiteral("Nhạc"), QStringLiteral("/home/an/Nhạc"), std::nullopt, frame, false, tab);
        else
            model.show(QStringLiteral("Nhạc"), QString(), tab, frame, true, tab);
        const OverlayView view(model);
        const QPainterPath shape = view.drawnShape(frame.size());
        QCOMPARE(shape.contains(QPointF(tab.center())), !shownTab); // only another tab is highlighted
        // The tab's bottom is 63, so this probes y 65, 69 and so on up to 101 below the tab's
        // centre, ten points that must stay undrawn. The check after the loop, at y 183 in the
        // middle of the frame, proves that the card is there at all and was not simply left out.
        for (int y = tab.bottom() + 2; y < tab.bottom() + 40; y += 4)
            QVERIFY2(!shape.contains(QPointF(tab.center().x(), y)), qPrintable(QString::number(y)));
        QVERIFY(shape.contains(QPointF(frame.width() / 2.0, tab.bottom() + 120)));
    }

    // A fading window shows only through a compositing manager: without one the cover leaves the
    // moved dialog as soon as the move is over, instead of standing over it for the fade.
    void theCoverLeavesTheDialogAtOnceWithoutACompositor_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("no compositing manager: gone at once") << false;
        QTest::newRow("compositing manager: fades out") << true;
    }
    void theCoverLeavesTheDialogAtOnceWithoutACompositor()
    {
        QFETCH(bool, compositing);
        test::ManualTime time;
        SimCompositor compositor(compositing);
        DesktopServices services;
        services.compositor = &compositor;
        installDesktopServices(services);
        CoverModel model;
        NavigationCoverPanel panel(model);
        model.show(QStringLiteral("C"), QStringLiteral("/home/a/C"), QRect(100, 100, 500, 400));
        QVERIFY(panel.window() && panel.window()->isVisible());
        model.hide();
        // Read before time moves on: the window may still stand only if a compositing manager can
        // fade it. Advancing the manual clock by the fade's length must then hide it in both
        // cases.
        QCOMPARE(panel.window()->isVisible(), compositing);
        time.advance(CoverModel::kFade);
        QVERIFY(!panel.window()->isVisible());
        resetDesktopServices();
    }

    void emptyListAndPictures_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("vi") << AppLanguage::vi;
        QTest::newRow("en") << AppLanguage::en;
    }
    void emptyListAndPictures()
    {
        QFETCH(AppLanguage, language);
        Loc::shared().setLanguage(language);
        {
            // The inner block destroys the panes and the desktop before the language is switched
            // back below.
            Desktop d(m_environment.path(QStringLiteral("two.plist")));
            d.fileManager.setWindows({});
            BrisknavSettingsView empty(d.state, d.permissions);
            empty.show();
            d.settle();
            // Compared through `localized` because this test runs in both languages, unlike the
            // ones that expect the Vietnamese text directly.
            QCOMPARE(empty.summaryLabel()->text(), localized(QStringLiteral("Không có cửa sổ trình quản lý file nào")));
            QVERIFY(empty.entryButtons().isEmpty());

            d.fileManager.setWindows({{QStringLiteral("C"), QRect(0, 0, 800, 600), QStringLiteral("/home/a/C"), {}}});
            d.windows.open(DesktopWindow{1, 500, QStringLiteral("Zenity"), QStringLiteral("Zenity"), QRect(), false});
            d.state.tick();
            BrisknavSettingsView view(d.state, d.permissions);
            // At the height its width needs: a shorter picture squeezes the rows.
            view.resize(620, qMax(view.heightForWidth(620), view.minimumSizeHint().height()));
            view.show();
            d.settle();
            const QString name = QStringLiteral("brisknav-pane-%1.png")
                                     .arg(language == AppLanguage::vi ? QStringLiteral("vi") : QStringLiteral("en"));
            QVERIFY(view.grab().save(QDir(test::outputFolder()).filePath(name)));
        }
        Loc::shared().setLanguage(AppLanguage::vi);
    }
};

// The class is declared in this source file, so its generated meta-object code has to be included
// after it; without that the test would not link.
QTEST_MAIN(BrisknavPaneTest)
#include "tst_BrisknavPane.moc"
