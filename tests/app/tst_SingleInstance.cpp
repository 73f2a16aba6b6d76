/*
 * Checks what a second start of the program is told when an instance is already listening, and
 * whether that instance is then asked to reopen. Each row names the display of the second start,
 * while the running instance is on :0. The test first sees that nobody answers, then listens,
 * hands off through startOn and compares both the returned outcome and the number of
 * reopenRequested signals.
 */
#include "SingleInstance.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>
#include <tuple>

using namespace qb;
using HandOff = SingleInstance::HandOff;

// The running program answers on the GUI thread; a second start asks from a worker, as a
// second process would, so the answer can arrive while it waits.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private:
    static HandOff startOn(const QString &display)
    {
        auto future = QtConcurrent::run([display] { return SingleInstance(display).handOffToRunningInstance(); });
        // Waiting this way keeps the event loop turning, so the listening instance can answer. The
        // outcome of the wait is dropped because result() blocks until the worker is done anyway.
        std::ignore = QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
        return future.result();
    }

private slots:
    void aSecondStartReopensOnlyOnTheSameDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("reopens");
        QTest::newRow("same display") << ":0" << int(HandOff::Outcome::reopened) << 1;
        QTest::newRow("another display") << ":77" << int(HandOff::Outcome::otherDisplay) << 0;
        QTest::newRow("no display") << "" << int(HandOff::Outcome::otherDisplay) << 0;
    }
    void aSecondStartReopensOnlyOnTheSameDisplay()
    {
        QFETCH(QString, display);
        QFETCH(int, outcome);
        QFETCH(int, reopens);
        test::TestEnvironment env;
        QCOMPARE(int(startOn(":0").outcome), int(HandOff::Outcome::noneRunning));
        SingleInstance running(":0");
        QVERIFY(running.listen());
        // Attached before the hand-off, since a spy misses signals emitted earlier.
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
        const HandOff handOff = startOn(display);
        QCOMPARE(int(handOff.outcome), outcome);
        if (handOff.outcome == HandOff::Outcome::otherDisplay)
            QCOMPARE(handOff.runningDisplay, QStringLiteral(":0"));
        // Delivers events still pending, so a late reopen request is counted too.
        QCoreApplication::processEvents();
        QCOMPARE(reopened.size(), reopens);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
