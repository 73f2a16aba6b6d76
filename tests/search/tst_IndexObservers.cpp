#include "AppDelegate.h"
#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FeatureHub.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "ManualScheduler.h"
#include "ManualTime.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"
#include "Runtime.h"
#include "TestEnvironment.h"
#include "Throttle.h"

#include <QTest>

using namespace qb;

namespace {

class CountingHub final : public FeatureHub
{
public:
    int refreshes = 0;
    void setupStatusItem() override { }
    void refreshStatusItem() override { ++refreshes; }
    void startFeatures() override { }
    void reapplyTrustedFeatures() override { }
    void stopFeatures() override { }
    void startUpdateChecker() override { }
    void showSettings() override { }
};

} // namespace

// The status item follows the index: every change of the indexing flag at once, the file count
// at most once a second.
class IndexObserversTest : public QObject
{
    Q_OBJECT
private slots:
    void throttleActsAtOnceThenOncePerInterval()
    {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        QObject context;
        int actions = 0;
        Throttle throttle(scheduler, 1s, &context, [&actions] { ++actions; });
        throttle.push();
        QCOMPARE(actions, 1);
        throttle.push();
        throttle.push();
        scheduler.advance(500ms);
        QCOMPARE(actions, 1);
        scheduler.advance(500ms);
        QCOMPARE(actions, 2); // the latest of the interval
        scheduler.advance(1s);
        QCOMPARE(actions, 2); // nothing new: the interval ends quietly
        throttle.push();
        QCOMPARE(actions, 3);
    }

    void launchObservesIndexingAndThrottledCount()
    {
        test::TestEnvironment env;
        test::ManualTime time;
        ManualScheduler &scheduler = time.scheduler;
        DefaultsStore store(env.path(QStringLiteral("config/defaults.plist")));
        IndexSettings folders(store);
        AppSettings settings(store);
        IndexManager index(folders, settings, store);
        for (int i = 0; i < 2100; ++i)
            QVERIFY(test::writeFile(env.path(QStringLiteral("tree/f%1").arg(i)), "x"));
        QVERIFY(folders.add(env.path(QStringLiteral("tree"))));

        CountingHub hub;
        Permissions permissions;
        permissions.setSource([] { return PermissionState{}; });
        MenuTrackingGate::shared().ended();
        AppDelegate delegate(hub, permissions, MenuTrackingGate::shared(), scheduler);
        delegate.setIndexManager(&index);
        delegate.applicationDidFinishLaunching();
        QCOMPARE(hub.refreshes, 2); // the current indexing flag and the current count

        bool done = false;
        index.rebuild(folders.rootURLs());
        index.whenIdle([&done] { done = true; });
        QTRY_VERIFY(done);
        // Indexing on and off refresh at once; the count went 2000, 2100 within one second
        // of the launch's refresh, so it waits for the interval's end.
        QCOMPARE(index.fileCount(), 2100);
        QCOMPARE(hub.refreshes, 4);
        scheduler.advance(1s);
        QCOMPARE(hub.refreshes, 5);

        delegate.applicationWillTerminate();
    }
};

QTEST_GUILESS_MAIN(IndexObserversTest)
#include "tst_IndexObservers.moc"
