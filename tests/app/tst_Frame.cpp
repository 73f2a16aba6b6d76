/*
 * Drives AppDelegate, the menu gate and the memory-relief functions on manual time, and checks
 * what they do and in which order. The delegate's tests go through Frame: a test changes the
 * granted permissions, moves the scheduler or calls refresh(), then reads the calls the hub
 * recorded. The gate and relief tests work without a delegate. The shared MenuTrackingGate and the
 * actions and steps set on MemoryRelief belong to the whole process, so what one test leaves in
 * them reaches the next.
 */
#include "AppDelegate.h"
#include "FeatureHub.h"
#include "ManualTime.h"
#include "MemoryRelief.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"
#include "Runtime.h"

#include <QCoreApplication>
#include <QTest>

using namespace qb;

namespace {

// Stands in for the real features and does nothing but log each call by name, so a test can
// compare the order of calls or count one of them. The logged names are what the tests spell out:
// reapplyTrustedFeatures() is logged as "reapply".
class RecordingHub final : public FeatureHub
{
public:
    QStringList calls;
    void setupStatusItem() override { calls << "setupStatusItem"; }
    void refreshStatusItem() override { calls << "refreshStatusItem"; }
    void startFeatures() override { calls << "startFeatures"; }
    void reapplyTrustedFeatures() override { calls << "reapply"; }
    void stopFeatures() override { calls << "stopFeatures"; }
    void startUpdateChecker() override { calls << "startUpdateChecker"; }
    void showSettings() override { calls << "showSettings"; }
    int count(const QString &call) const { return int(calls.count(call)); }
};

// A frame on the manual clock and scheduler, with permissions the test grants.
struct Frame {
    // Declared before the two references below, which bind to its members during construction.
    test::ManualTime time;
    ManualClock &clock = time.clock;
    ManualScheduler &scheduler = time.scheduler;
    RecordingHub hub;
    Permissions permissions;
    // What the permission source answers. Changing it tells nobody: the delegate learns of it at
    // the next tick or refresh().
    PermissionState granted;
    std::unique_ptr<AppDelegate> delegate;

    // The order matters. The shared gate is emptied first, so that a hold left by an earlier test
    // cannot pause this one, and the source is set before the launch, which must see the initial
    // permissions. Posted events are delivered last, so that a test starts with the launch
    // finished.
    explicit Frame(PermissionState initial = {}, bool announced = false)
        : granted(initial)
    {
        MenuTrackingGate::shared().ended();
        permissions.setSource([this] { return granted; });
        permissions.setAnnouncesChanges(announced);
        delegate = std::make_unique<AppDelegate>(hub, permissions, MenuTrackingGate::shared(), scheduler);
        delegate->applicationDidFinishLaunching();
        QCoreApplication::sendPostedEvents();
    }
    // The delegate goes before the hub, permissions and scheduler it was constructed with.
    ~Frame() { delegate.reset(); }
};

} // namespace

class FrameTest : public QObject
{
    Q_OBJECT
private slots:
    void launchRunsInOrder()
    {
        Frame frame;
        QCOMPARE(frame.hub.calls, QStringList({"setupStatusItem", "startFeatures", "startUpdateChecker"}));
        QVERIFY(frame.delegate->isPermissionTimerRunning());
        QVERIFY(frame.delegate->applicationShouldHandleReopen());
        // Called twice on purpose: the features must be stopped once only.
        frame.delegate->applicationWillTerminate();
        frame.delegate->applicationWillTerminate();
        // This call comes from the reopen above, not from the launch, whose list of calls has no
        // "showSettings".
        QCOMPARE(frame.hub.count("showSettings"), 1);
        QCOMPARE(frame.hub.count("stopFeatures"), 1);
    }

    void grantReappliesOnceAndBothGrantsStopTheTimer()
    {
        Frame frame;
        // Two seconds are enough for one tick of the permission timer. With nothing granted, it
        // re-applies nothing.
        frame.scheduler.advance(2s);
        QCOMPARE(frame.hub.count("reapply"), 0);
        frame.granted.accessibility = true;
        frame.scheduler.advance(2s);
        QCOMPARE(frame.hub.count("reapply"), 1);
        // Further ticks see the same grant. Re-applying follows the change from denied to granted,
        // not the granted state.
        frame.scheduler.advance(10s);
        QCOMPARE(frame.hub.count("reapply"), 1);
        // Revoked and granted again while the timer runs: re-applied again.
        frame.granted.accessibility = false;
        // This tick has to see the permission gone. Without it the revocation and the new grant
        // would fall between two ticks, and the count would stay at 1.
        frame.scheduler.advance(2s);
        frame.granted.accessibility = true;
        frame.scheduler.advance(2s);
        QCOMPARE(frame.hub.count("reapply"), 2);
        // The timer runs until both permissions are there; accessibility alone left it running
        // above.
        frame.granted.screenRecording = true;
        frame.scheduler.advance(2s);
        QVERIFY(!frame.delegate->isPermissionTimerRunning());
    }

    // A desktop that announces its changes: nothing polls, and each grant announced re-applies.
    void announcedGrantsReapplyWithoutATimer()
    {
        Frame frame({}, true);
        QVERIFY(!frame.delegate->isPermissionTimerRunning());
        frame.granted.accessibility = true;
        frame.scheduler.advance(10s);
        QCOMPARE(frame.hub.count("reapply"), 0); // nobody asked: nothing announced yet
        frame.permissions.refresh(); // what an announcement runs
        QCOMPARE(frame.hub.count("reapply"), 1);
        // Nothing changed since the last refresh, so the count stays at 1.
        frame.permissions.refresh();
        QCOMPARE(frame.hub.count("reapply"), 1);
        frame.granted.accessibility = false;
        frame.permissions.refresh();
        frame.granted.accessibility = true;
        frame.permissions.refresh();
        QCOMPARE(frame.hub.count("reapply"), 2);
        // The end of a menu's tracking still measures once, and does not re-apply twice.
        frame.delegate->menuTrackingBegan();
        frame.delegate->menuTrackingEnded();
        QCOMPARE(frame.hub.count("reapply"), 2);
        QVERIFY(!frame.delegate->isPermissionTimerRunning());
    }

    void grantedAtLaunchNeverReappliesAndStopsAtFirstTick()
    {
        Frame frame({true, true, false});
        // Even with everything granted the launch starts the timer; the first tick is what stops
        // it. No re-apply follows, as the features were started with the grants in place.
        QVERIFY(frame.delegate->isPermissionTimerRunning());
        frame.scheduler.advance(2s);
        QVERIFY(!frame.delegate->isPermissionTimerRunning());
        QCOMPARE(frame.hub.count("reapply"), 0);
    }

    void pauseGate_data()
    {
        QTest::addColumn<double>("heldFor");
        QTest::addColumn<bool>("workDuringHold");
        QTest::newRow("60 s") << 60.0 << false;
        // The limit itself still counts as a pause: 90 s holds the work back, 100 s is past it and
        // lets the work through.
        QTest::newRow("90 s still pauses") << 90.0 << false;
        QTest::newRow("100 s") << 100.0 << true;
    }
    void pauseGate()
    {
        QFETCH(double, heldFor);
        QFETCH(bool, workDuringHold);
        Frame frame;
        // Drops the calls of the launch, so the counts below cover the hold alone.
        frame.hub.calls.clear();
        frame.delegate->menuTrackingBegan();
        frame.granted.accessibility = true; // a grant that only a tick can notice
        frame.clock.advance(Seconds{heldFor});
        // Both are called directly, so the outcome rests on the gate's answer at this moment. A
        // refresh that is held back is remembered as pending; one that ran leaves nothing pending.
        frame.delegate->refreshStatusItem();
        frame.delegate->permissionTick();
        QCOMPARE(frame.hub.count("refreshStatusItem"), workDuringHold ? 1 : 0);
        QCOMPARE(frame.hub.count("reapply"), workDuringHold ? 1 : 0);
        QCOMPARE(frame.delegate->statusRefreshPending(), !workDuringHold);
        frame.delegate->menuTrackingEnded();
        // The end of tracking runs a pending refresh, then one tick.
        QCOMPARE(frame.hub.count("refreshStatusItem"), 1);
        // Both counts end at 1 in every row. After 60 s or 90 s the work happens now; after 100 s
        // it was done during the hold, and the end finds no pending refresh and no new grant.
        QCOMPARE(frame.hub.count("reapply"), 1);
        QVERIFY(!MenuTrackingGate::shared().isSet());
    }

    void gateRestampsAndExpires()
    {
        ManualClock clock;
        // A gate of its own on a manual clock, apart from the shared one.
        MenuTrackingGate gate(&clock);
        QVERIFY(!gate.isPaused());
        gate.began();
        clock.advance(80s);
        gate.began(); // a second begin restamps
        clock.advance(80s);
        // 160 s after the first begin but only 80 s after the second, so still within the 90 s.
        // The next step makes it 90.5 s.
        QVERIFY(gate.isPaused());
        clock.advance(10.5s);
        QVERIFY(!gate.isPaused());
        QVERIFY(!gate.isSet()); // the reader emptied it
    }

    void memoryReliefLastRequestWins_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("reliefAt"); // seconds after the first request
        // The second request comes 0.2 s after the first and replaces it, whether it is due sooner
        // or later: 0.2 + 0.5 = 0.7 s here, 0.2 + 1.5 = 1.7 s in the next row.
        QTest::newRow("1.5 then 0.5") << 1.5 << 0.5 << 0.7;
        QTest::newRow("0.5 then 1.5") << 0.5 << 1.5 << 1.7;
    }
    void memoryReliefLastRequestWins()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, reliefAt);
        test::ManualTime time;
        ManualClock &clock = time.clock;
        ManualScheduler &scheduler = time.scheduler;
        QList<double> reliefs;
        MemoryRelief::setReliefAction([&] { reliefs << (clock.uptime() - ManualClock::kStart).count(); });
        scheduleMemoryRelief(Seconds{first});
        // Delivered before the time moves, so that a request passed on as a posted event is timed
        // from this instant.
        QCoreApplication::sendPostedEvents();
        scheduler.advance(200ms);
        scheduleMemoryRelief(Seconds{second});
        QCoreApplication::sendPostedEvents();
        // Long enough for both delays, so a first request that was not replaced would show up as a
        // second relief.
        scheduler.advance(5s);
        QCOMPARE(reliefs.size(), 1);
        QVERIFY(qAbs(reliefs[0] - reliefAt) < 1e-6);
        // Two requests further apart than their delay: two reliefs.
        scheduleMemoryRelief(500ms);
        QCoreApplication::sendPostedEvents();
        scheduler.advance(1s);
        scheduleMemoryRelief(500ms);
        QCoreApplication::sendPostedEvents();
        scheduler.advance(1s);
        // One from the replaced pair above and two from these requests, each of which ran before
        // the next was made.
        QCOMPARE(reliefs.size(), 3);
        // The action captures locals by reference, so it must not outlive this function.
        MemoryRelief::setReliefAction(nullptr);
    }

    void purgeRunsItsStepsThenRelievesAtOnce()
    {
        test::ManualTime time;
        ManualScheduler &scheduler = time.scheduler;
        QStringList log;
        MemoryRelief::setReliefAction([&] { log << "relief"; });
        MemoryRelief::setPurgeSteps({[&] { log << "icons"; }, [&] { log << "hud"; }});
        scheduleMemoryRelief(1.5s);
        QCoreApplication::sendPostedEvents();
        purgeMemory();
        // Checked before the scheduler moves: the steps and the relief have run by the time
        // purgeMemory() returns.
        QCOMPARE(log, QStringList({"icons", "hud", "relief"}));
        scheduler.advance(2s); // the pending relief still runs at its time
        QCOMPARE(log.count("relief"), 2);
        MemoryRelief::setPurgeSteps({});
        MemoryRelief::setReliefAction(nullptr);
    }

    // A closed window's drawing caches go with the relief that follows: each relief empties
    // them before the allocator gives memory back.
    void reliefEmptiesWindowCachesFirst()
    {
        QStringList log;
        MemoryRelief::setReliefAction([&] { log << "relief"; });
        MemoryRelief::setWindowCacheSteps({[&] { log << "shadows"; }, [&] { log << "icons"; }});
        MemoryRelief::relieveNow();
        QCOMPARE(log, QStringList({"shadows", "icons", "relief"}));
        MemoryRelief::setWindowCacheSteps({});
        MemoryRelief::setReliefAction(nullptr);
    }
};

// A core application without a GUI is enough for delivering posted events.
QTEST_GUILESS_MAIN(FrameTest)
#include "tst_Frame.moc"
