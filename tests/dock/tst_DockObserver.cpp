#include "DockObserver.h"
#include "MenuTrackingGate.h"
#include "SimDock.h"

#include <QTest>

using namespace qb;

namespace {

const QRect kButtonA(10, 572, 150, 26); // Mousepad, first window
const QRect kButtonB(170, 572, 150, 26); // Mousepad, second window
const QRect kButtonC(330, 572, 150, 26); // Firefox
const QPoint kOffThePanel(400, 100);

} // namespace

// Hover detection over the panel's taskbar buttons on the simulated desktop and manual time: the
// panel-zone rules, the show delays, and the watchdog that ends a hover.
class DockObserverTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SimDock> m_dock;
    std::unique_ptr<DockObserver> m_observer;
    QList<DesktopWindowId> m_started;
    int m_ended = 0;
    std::optional<QRect> m_panelFrame;

    // One pointer move, a hit-test interval after the last one (a hair more, so sums of
    // intervals never round below it), with its hit test answered.
    void move(QPoint point, Seconds after = DockObserver::kHitTestInterval + 1ms)
    {
        m_dock->time.advance(after);
        m_dock->input.send({InputEvent::Type::motion, 0, Qt::Key(0), point, {}, {}}); // where the pointer is
        m_observer->mouseMoved(point);
        m_observer->drain();
    }

private slots:
    void init()
    {
        m_dock = std::make_unique<test::SimDock>();
        m_dock->open(11, 100, QStringLiteral("Mousepad"), QStringLiteral("a.txt"), kButtonA);
        m_dock->open(12, 100, QStringLiteral("Mousepad"), QStringLiteral("b.txt"), kButtonB);
        m_dock->open(13, 200, QStringLiteral("Firefox"), QStringLiteral("Web"), kButtonC);
        m_observer = std::make_unique<DockObserver>();
        m_started.clear();
        m_ended = 0;
        m_panelFrame.reset();
        m_observer->onHoverStart = [this](const DockItemInfo &item) { m_started << item.window; };
        m_observer->onHoverEnd = [this] { ++m_ended; };
        m_observer->panelFrameProvider = [this] { return m_panelFrame; };
    }
    void cleanup()
    {
        m_observer.reset();
        m_dock.reset();
    }

    void theDockZone_data()
    {
        QTest::addColumn<QList<QRect>>("zones");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("inside");
        const QList<QRect> bottom{QRect(0, 770, 1280, 30)};
        const QList<QRect> left{QRect(0, 0, 48, 800)};
        QTest::newRow("on the panel") << bottom << QPoint(600, 785) << true;
        QTest::newRow("6 px above the panel") << bottom << QPoint(600, 764) << true;
        QTest::newRow("7 px above the panel") << bottom << QPoint(600, 763) << false;
        QTest::newRow("middle of the screen") << bottom << QPoint(600, 400) << false;
        QTest::newRow("a panel on the left") << left << QPoint(50, 400) << true;
        QTest::newRow("left panel: the bottom band is not the panel") << left << QPoint(600, 790) << false;
        QTest::newRow("no panel: 140 px from the bottom") << QList<QRect>{} << QPoint(600, 659) << true;
        QTest::newRow("no panel: 141 px from the bottom") << QList<QRect>{} << QPoint(600, 658) << false;
        QTest::newRow("no panel: near the left edge") << QList<QRect>{} << QPoint(100, 300) << true;
        QTest::newRow("no panel: near the right edge of the second screen")
            << QList<QRect>{} << QPoint(2250, 300) << true;
        QTest::newRow("no panel: near the top only") << QList<QRect>{} << QPoint(600, 10) << false;
        QTest::newRow("no panel: off every screen") << QList<QRect>{} << QPoint(2400, 780) << false;
    }
    void theDockZone()
    {
        QFETCH(QList<QRect>, zones);
        QFETCH(QPoint, point);
        QFETCH(bool, inside);
        const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
        QCOMPARE(DockObserver::isInDockZone(point, zones, screens), inside);
    }

    void restingOnAButtonShowsItAfterTheHoverDelay()
    {
        move(kButtonA.center());
        QVERIFY(m_observer->hasPendingShow());
        QCOMPARE(m_observer->hoveredDockItem()->window, DesktopWindowId(11));
        QCOMPARE(m_observer->hoveredDockItem()->pid, qint64(100));
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay - 10ms);
        QVERIFY(m_started.isEmpty());
        m_dock->time.advance(20ms);
        QCOMPARE(m_started, QList<DesktopWindowId>{11});
    }

    void movingAlongOneButtonSchedulesNothingNew()
    {
        move(kButtonA.center());
        move(kButtonA.center() + QPoint(20, 0), 100ms);
        // Still the first schedule: it fires 0.18 s after the first move, not after the second.
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay - 100ms + 1ms);
        QCOMPARE(m_started, QList<DesktopWindowId>{11});
        m_dock->time.advance(1s);
        QCOMPARE(m_started.size(), 1);
    }

    void leavingAndComingBackStartsTheDelayAgain()
    {
        move(kButtonA.center());
        move(kOffThePanel, 100ms);
        QVERIFY(!m_observer->hasPendingShow());
        QVERIFY(!m_observer->hoveredDockItem());
        move(kButtonA.center());
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay - 10ms);
        QVERIFY(m_started.isEmpty());
        m_dock->time.advance(20ms);
        QCOMPARE(m_started, QList<DesktopWindowId>{11});
    }

    void anotherButtonOfTheSameProgramSwitchesThePreview()
    {
        move(kButtonA.center());
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay);
        m_panelFrame = QRect(10, 380, 400, 180);
        // The panel shows: the next button's previews come after the short switch delay.
        move(kButtonB.center());
        m_dock->time.advance(DockObserver::kSwitchDelay - 10ms);
        QCOMPARE(m_started, QList<DesktopWindowId>{11});
        m_dock->time.advance(20ms);
        QCOMPARE(m_started, (QList<DesktopWindowId>{11, 12}));
        move(kButtonC.center());
        m_dock->time.advance(DockObserver::kSwitchDelay);
        QCOMPARE(m_started, (QList<DesktopWindowId>{11, 12, 13}));
    }

    void movesCloserThanTheIntervalAreDropped()
    {
        move(kButtonA.center());
        // Off the panel at once: dropped, so the pending show stays.
        move(kOffThePanel, 10ms);
        QVERIFY(m_observer->hasPendingShow());
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay);
        QCOMPARE(m_started, QList<DesktopWindowId>{11});
        // The next move in time brings the state up to date.
        move(kOffThePanel);
        QVERIFY(!m_observer->hoveredDockItem());
    }

    void aPendingShowForAnotherButtonDoesNothing()
    {
        move(kButtonA.center());
        const DockItemInfo other{QStringLiteral("Firefox"), QStringLiteral("Firefox"), 200, kButtonC, 13};
        m_observer->scheduleShow(other);
        m_dock->time.advance(1s);
        QVERIFY(m_started.isEmpty());
    }

    void anOpenMenuPausesHoverAndWatchdog()
    {
        MenuTrackingGate::shared().began();
        move(kButtonA.center());
        m_dock->time.advance(1s);
        QVERIFY(m_started.isEmpty());
        m_panelFrame = QRect(10, 380, 400, 180);
        m_observer->setLastInsideTime(m_dock->time.clock.uptime());
        m_observer->startWatchdog();
        m_dock->time.advance(2s);
        QCOMPARE(m_ended, 0);
        MenuTrackingGate::shared().ended();
        move(kButtonA.center());
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay);
        QCOMPARE(m_started, QList<DesktopWindowId>{11});
    }

    void theWatchdogEndsTheHoverAfterTheGrace()
    {
        move(kButtonA.center());
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay);
        m_panelFrame = QRect(10, 380, 400, 180);
        m_observer->setLastInsideTime(m_dock->time.clock.uptime());
        m_observer->startWatchdog();
        m_observer->startWatchdog(); // harmless
        // On the hovered button and then on the panel, the hover lasts.
        m_dock->time.advance(1s);
        move(m_panelFrame->center());
        m_dock->time.advance(1s);
        QCOMPARE(m_ended, 0);
        // Away from both: ended once the grace has passed.
        move(kOffThePanel);
        m_dock->time.advance(DockObserver::kHideGrace - 100ms);
        QCOMPARE(m_ended, 0);
        m_dock->time.advance(200ms);
        QVERIFY(m_ended >= 1);
        // The panel is gone: the watchdog stops itself and forgets the button.
        m_panelFrame.reset();
        m_dock->time.advance(DockObserver::kWatchdogInterval);
        QVERIFY(!m_observer->isWatching());
        const int ends = m_ended;
        m_dock->time.advance(1s);
        QCOMPARE(m_ended, ends);
    }

    // Motion that reaches no listener (an absolute device, a warp) still counts: the hide check
    // asks where the pointer is.
    void theHideCheckAsksWhereThePointerIs()
    {
        move(kButtonA.center());
        m_dock->time.advance(DockObserver::kDefaultHoverShowDelay);
        m_panelFrame = QRect(10, 380, 400, 180);
        m_observer->setLastInsideTime(m_dock->time.clock.uptime());
        m_observer->startWatchdog();
        m_dock->input.send({InputEvent::Type::motion, 0, Qt::Key(0), kOffThePanel, {}, {}}); // unheard
        m_dock->time.advance(DockObserver::kHideGrace + 2 * DockObserver::kWatchdogInterval);
        QVERIFY(m_ended >= 1);
    }

    void stoppingDropsHitTestsOnTheirWay()
    {
        m_dock->time.advance(1s);
        m_observer->mouseMoved(kButtonA.center());
        m_observer->stop();
        m_observer->drain();
        QVERIFY(!m_observer->hoveredDockItem());
        m_dock->time.advance(1s);
        QVERIFY(m_started.isEmpty());
    }
};

QTEST_MAIN(DockObserverTest)
#include "tst_DockObserver.moc"
