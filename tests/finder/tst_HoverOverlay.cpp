#include "SimBrisknavDesktop.h"

#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

constexpr qint64 kOverlayZenity = 500;
constexpr qint64 kOverlayThunar = 600;
constexpr qint64 kOverlayEditor = 700;
constexpr DesktopWindowId kFolderWindow = 10;
constexpr DesktopWindowId kRecentWindow = 11;

// A dialog tracked in "Zenity" (its frame 300,100 600×400), and two file-manager windows: one on
// folder C with a second tab on D (right of the dialog, partly under an editor's window), one on
// the recent-files view. The pointer moves through the simulated input; time is manual.
struct OverlayFixture : test::SimBrisknavDesktop {
    OverlayFixture()
        : SimBrisknavDesktop(kOverlayZenity, Input::installed)
    {
        zenity.window->set(ax::position, QPointF(300, 100));
        elements.setApplication(kOverlayZenity, zenity.application);
        fileManager.setWindows({
            {QStringLiteral("C"),
             QRect(900, 30, 800, 570),
             QStringLiteral("/home/a/C"),
             {{QStringLiteral("C"), QRect(910, 40, 150, 24), true, {}},
              {QStringLiteral("D"), QRect(1070, 40, 150, 24), false, QStringLiteral("/home/a/D")}}},
            {QStringLiteral("Gần đây"), QRect(0, 680, 400, 270), QStringLiteral("recent:///"), {}},
        });
        windows.open({kFolderWindow, kOverlayThunar, QStringLiteral("Thunar"), QStringLiteral("C - File Manager"),
                      QRect(900, 0, 800, 600), false});
        windows.open({kRecentWindow, kOverlayThunar, QStringLiteral("Thunar"), QStringLiteral("Gần đây - File Manager"),
                      QRect(0, 650, 400, 300), false});
        windows.open({2, kOverlayEditor, QStringLiteral("Editor"), QStringLiteral("doc"), QRect(1200, 300, 300, 200), false});
        windows.open(
            {1, kOverlayZenity, QStringLiteral("Zenity"), QStringLiteral("Chọn tệp"), QRect(300, 100, 600, 400), false});
        state.tick();
        settle();
    }
    void settle()
    {
        state.drainDetection();
        state.listing().drain();
        QCoreApplication::sendPostedEvents();
        state.navigator().drain();
        QCoreApplication::sendPostedEvents();
    }
    void move(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        input.send({InputEvent::Type::motion, 0, Qt::Key(0), point, modifiers, {}});
    }
    // Moves there and lets the overlay run, read the listing it asked for, and run again.
    void hoverAt(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        move(point, modifiers);
        time.advance(HoverController::kThrottle);
        settle();
        time.advance(HoverController::kThrottle);
    }
    HoverController &hover() { return state.hover(); }
};

} // namespace

// The hover overlay over the file manager's windows: what it names at each point, when it stays
// hidden, how often it runs and reads, and a click through it.
class HoverOverlayTest : public QObject
{
    Q_OBJECT

private slots:
    void namesWhatAClickThereChooses_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<QString>("name"); // "" when hidden
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRect>("highlight"); // relative to the window; null for none

        const QRect none;
        QTest::newRow("the window shows its shown tab's folder") << QPoint(1000, 300) << 0 << true << "C"
                                                                 << "/home/a/C" << none;
        QTest::newRow("the shown tab counts as the window") << QPoint(950, 50) << 0 << true << "C"
                                                            << "/home/a/C" << none;
        QTest::newRow("another tab names its folder and is highlighted") << QPoint(1100, 50) << 0 << true << "D"
                                                                         << "/home/a/D" << QRect(170, 40, 150, 24);
        QTest::newRow("a view that is no folder") << QPoint(100, 800) << 0 << true << "Gần đây"
                                                  << "" << none;
        QTest::newRow("under another window, covered windows allowed") << QPoint(1300, 400) << 0 << true << "C"
                                                                       << "/home/a/C" << none;
        QTest::newRow("under another window, covered windows not allowed") << QPoint(1300, 400) << 0 << false << ""
                                                                           << "" << none;
        QTest::newRow("Alt held") << QPoint(1000, 300) << int(Qt::AltModifier) << true << ""
                                  << "" << none;
        QTest::newRow("within the dialog's margin") << QPoint(903, 300) << 0 << true << ""
                                                    << "" << none;
        QTest::newRow("just outside the margin") << QPoint(906, 300) << 0 << true << "C"
                                                 << "/home/a/C" << none;
        QTest::newRow("the desktop") << QPoint(850, 30) << 0 << true << ""
                                     << "" << none;
    }
    void namesWhatAClickThereChooses()
    {
        QFETCH(QPoint, point);
        QFETCH(int, modifiers);
        QFETCH(bool, covered);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QRect, highlight);
        OverlayFixture f;
        QCOMPARE(f.state.dialogAppName(), QStringLiteral("Zenity"));
        QCOMPARE(f.state.dialogFrame(), QRect(300, 100, 600, 400));
        f.state.setCoveredEnabled(covered);
        f.hoverAt(point, Qt::KeyboardModifiers(modifiers));
        const OverlayModel &model = f.hover().model();
        QCOMPARE(model.isShown(), !name.isEmpty());
        QCOMPARE(f.hover().isShown(), !name.isEmpty());
        if (name.isEmpty())
            return;
        QCOMPARE(model.name(), name);
        QCOMPARE(model.path(), path);
        QCOMPARE(model.isFolder(), !path.isEmpty());
        QCOMPARE(model.highlight().value_or(QRect()), highlight);
        QCOMPARE(model.frame(), point.y() > 600 ? QRect(0, 650, 400, 300) : QRect(900, 0, 800, 600));
    }

    // The tab under the pointer, shown or not, is where the file manager puts its tooltip: the
    // overlay is told, so that its card keeps clear of it.
    void tellsTheTabUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("tab"); // relative to the window; null for none
        QTest::newRow("the shown tab") << QPoint(950, 50) << QRect(10, 40, 150, 24);
        QTest::newRow("another tab") << QPoint(1100, 50) << QRect(170, 40, 150, 24);
        QTest::newRow("the folder's view") << QPoint(1000, 300) << QRect();
    }
    void tellsTheTabUnderThePointer()
    {
        QFETCH(QPoint, point);
        QFETCH(QRect, tab);
        OverlayFixture f;
        f.hoverAt(point);
        QVERIFY(f.hover().model().isShown());
        QCOMPARE(f.hover().model().pointedTab().value_or(QRect()), tab);
    }

    // The overlay shows only while the tracked dialog's program is in front and the overlay is on.
    void hidesWhenItMayNotShow()
    {
        OverlayFixture f;
        f.hoverAt({1000, 300});
        QVERIFY(f.hover().isShown());
        f.state.setHoverEnabled(false);
        QVERIFY(!f.hover().isShown());
        f.state.setHoverEnabled(true);
        f.hoverAt({1000, 300});
        QVERIFY(f.hover().isShown());
        QVERIFY(f.windows.activate(2).ok()); // the editor comes forward
        f.hoverAt({1010, 300});
        QVERIFY(!f.hover().isShown());
    }

    // Before the listing answers, the window is named by its title and no click can move there;
    // the answer then names the folder without another pointer move.
    void namesTheWindowByItsTitleUntilTheListingAnswers()
    {
        OverlayFixture f;
        f.move({1000, 300});
        f.time.advance(HoverController::kThrottle);
        QVERIFY(f.hover().isShown());
        QCOMPARE(f.hover().model().name(), QStringLiteral("C - File Manager"));
        QVERIFY(!f.hover().model().isFolder());
        f.settle();
        f.time.advance(HoverController::kThrottle);
        QCOMPARE(f.hover().model().name(), QStringLiteral("C"));
        QVERIFY(f.hover().model().isFolder());
    }

    // Runs are at least 33 ms apart and take the newest point: positions in between are never
    // looked at.
    void runsAtMostOncePer33MsWithTheNewestPoint()
    {
        OverlayFixture f;
        f.hoverAt({1000, 300});
        QSignalSpy changes(&f.hover(), &HoverController::targetChanged);
        f.move({1100, 50}); // the D tab
        f.move({1010, 300}); // back on the window, before the run
        f.time.advance(HoverController::kThrottle);
        QCOMPARE(f.hover().model().name(), QStringLiteral("C"));
        QCOMPARE(changes.count(), 0);

        f.move({1100, 50});
        f.time.advance(0s); // the last run was 33 ms ago: this one runs at once
        QCOMPARE(f.hover().model().name(), QStringLiteral("D"));
        f.move({1010, 300});
        f.time.advance(20ms);
        QCOMPARE(f.hover().model().name(), QStringLiteral("D")); // the last run was under 33 ms ago
        f.time.advance(15ms);
        QCOMPARE(f.hover().model().name(), QStringLiteral("C"));
    }

    // The listing is read when the pointer comes onto another window, kept while it stays (tabs
    // and titles refreshed after 0.5 s), and read afresh once a new dialog is tracked.
    void readsTheListingOnlyWhenItIsOld()
    {
        OverlayFixture f;
        const int before = f.fileManager.windowListings();
        f.hoverAt({1000, 300});
        QCOMPARE(f.fileManager.windowListings(), before + 1);
        f.hoverAt({1010, 310});
        f.hoverAt({1100, 50}); // a tab: from the listing in hand
        QCOMPARE(f.fileManager.windowListings(), before + 1);
        f.hoverAt({100, 800}); // another window
        QCOMPARE(f.fileManager.windowListings(), before + 2);
        f.time.advance(HoverController::kTabsAge);
        f.hoverAt({110, 800});
        QCOMPARE(f.fileManager.windowListings(), before + 3);

        // A new dialog after none: the first hover reads again at once.
        QVERIFY(f.windows.activate(2).ok());
        f.state.tick();
        f.settle();
        QVERIFY(f.state.dialogAppName().isEmpty());
        QVERIFY(f.windows.activate(1).ok());
        f.state.tick();
        f.settle();
        f.hoverAt({120, 800});
        QCOMPARE(f.fileManager.windowListings(), before + 4);
    }

    // A click while the overlay names a tab moves the dialog to that tab's folder, without
    // looking the clicked window up again; the click never reaches the file manager.
    void aClickThroughTheOverlayMovesTheDialogThere()
    {
        OverlayFixture f;
        f.hoverAt({1100, 50});
        QCOMPARE(f.hover().model().name(), QStringLiteral("D"));
        QVERIFY(!f.keys.click(kFolderWindow, {1100, 50}));
        QCoreApplication::sendPostedEvents();
        f.settle();
        QCOMPARE(f.zenity.shownFolderName(), QStringLiteral("D"));
        QVERIFY(!f.hover().isShown());
        QCOMPARE(f.state.lastClickInfo(), QStringLiteral("Click qua khung mờ: “D”\n→ Chọn: /home/a/D"));
        QCOMPARE(f.keys.clicksReceived(kFolderWindow), 0);

        // Over the recent-files view the click is taken and only says why.
        f.hoverAt({100, 800});
        QVERIFY(!f.keys.click(kRecentWindow, {100, 800}));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.state.lastMessage(),
                 QStringLiteral("“Gần đây” không phải thư mục thật (vd: Gần đây, Thùng rác, Mạng)."));
    }
};

QTEST_MAIN(HoverOverlayTest)
#include "tst_HoverOverlay.moc"
