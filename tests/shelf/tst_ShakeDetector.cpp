/*
 * Sends simulated presses, motions and drags to a shake detector and counts its reports. A shake
 * needs a press, a drag begun after it, and enough turns of direction, each ending a long enough
 * run, within a short time. Rig joins clock, input and detector; the clock moves before each
 * motion, so the time between positions is exact.
 */
#include "ManualTime.h"
#include "ShakeDetector.h"
#include "SimInput.h"

#include <QTest>

using namespace qb;

namespace {

InputEvent press(int x)
{
    return {InputEvent::Type::buttonPress, 1, Qt::Key(0), {x, 300}, {}, Qt::LeftButton};
}

// The last field holds the buttons still down after the event: the left one for a press or a drag,
// none here.
InputEvent release(int x)
{
    return {InputEvent::Type::buttonRelease, 1, Qt::Key(0), {x, 300}, {}, Qt::NoButton};
}

// The height can be chosen so that a test can tell which motion's position was reported.
InputEvent drag(int x, int y = 300)
{
    return {InputEvent::Type::motion, 0, Qt::Key(0), {x, y}, {}, Qt::LeftButton};
}

} // namespace

class ShakeDetectorTest final : public QObject
{
    Q_OBJECT

    struct Rig {
        // The detector keeps to this clock and input, so they are declared before it: built first,
        // destroyed last.
        test::ManualTime time;
        SimInput input;
        ShakeDetector detector{input, input, time.clock};
        QList<QPoint> shakes;
        Rig()
        {
            detector.onShake = [this](QPoint p) { shakes.append(p); };
            detector.start();
        }
        // Moves to each x in turn, `seconds` apart.
        void moveThrough(const QList<int> &xs, Seconds seconds = 50ms)
        {
            // Time passes before the first position as well, so a path of n positions takes n
            // steps.
            for (int x : xs) {
                time.advance(seconds);
                input.send(drag(x));
            }
        }
    };

private slots:
    void sequences_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<QList<int>>("path"); // from a press at x = 500
        QTest::addColumn<double>("step"); // seconds between positions
        QTest::addColumn<int>("shakes");
        // Out to 540, back to 460, to 540, to 460: the first run is 40 long, the others 80.
        // Direction turns at the 3rd, 5th and 7th position.
        const QList<int> fourRuns{520, 540, 500, 460, 500, 540, 500, 460};
        QTest::newRow("three reversals of 40 while dragging") << true << fourRuns << 0.05 << 1;
        QTest::newRow("same movement, nothing dragged") << false << fourRuns << 0.05 << 0;
        QTest::newRow("runs shorter than 30") << true << QList<int>{520, 500, 520, 500, 520, 500, 520} << 0.01 << 0;
        // With 0.25 s a step the turns come at 0.75, 1.25 and 1.75 s, a whole second from first to
        // last.
        QTest::newRow("reversals spread past 0.8 s") << true << fourRuns << 0.25 << 0;
        QTest::newRow("steps under 2 points") << true << QList<int>{501, 502, 501, 500, 501, 500} << 0.01 << 0;
        // Starts with steps of one point, each too small alone; the run is still measured from 500
        // to 540.
        QTest::newRow("creeping adds up to a run")
            << true << QList<int>{501, 502, 503, 505, 520, 540, 500, 460, 500, 540, 500, 460} << 0.03 << 1;
        // Nine turns give one report: after it the detector stays quiet until the next press.
        QTest::newRow("shaking on after a report")
            << true << QList<int>{540, 460, 540, 460, 540, 460, 540, 460, 540, 460} << 0.02 << 1;
    }

    void sequences()
    {
        QFETCH(bool, dragging);
        QFETCH(QList<int>, path);
        QFETCH(double, step);
        QFETCH(int, shakes);
        Rig rig;
        rig.input.send(press(500));
        // Must follow the press; a drag begun before it would not count.
        if (dragging)
            rig.input.beginDrag({QUrl::fromLocalFile("/tmp/a.txt")});
        rig.moveThrough(path, Seconds{step});
        QCOMPARE(rig.shakes.size(), shakes);
    }

    void reportsWhereTheThirdReversalWasSeen()
    {
        Rig rig;
        rig.input.send(press(500));
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/a.txt")});
        rig.moveThrough({540, 500});
        rig.moveThrough({460, 500});
        rig.time.advance(50ms);
        // Still moving right from 500, so this is no turn; two have been seen so far, both at 500.
        rig.input.send(drag(540, 333));
        QVERIFY(rig.shakes.isEmpty());
        rig.time.advance(50ms);
        rig.input.send(drag(500, 321)); // the third turn
        QCOMPARE(rig.shakes, QList<QPoint>{QPoint(500, 321)});
    }

    void aNewPressRearmsAndADragBegunEarlierDoesNotCount()
    {
        Rig rig;
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/a.txt")}); // before the press: not this drag
        rig.input.send(press(500));
        // Turns at 460, 540 and 460 again: the three that would be enough for a drag that counts.
        rig.moveThrough({540, 460, 540, 460});
        QVERIFY(rig.shakes.isEmpty());
        rig.input.send(release(460));
        rig.input.send(press(500));
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/b.txt")});
        rig.moveThrough({540, 460, 540, 460});
        QCOMPARE(rig.shakes.size(), 1);
        rig.input.send(release(460));
        rig.input.send(press(500));
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/c.txt")});
        rig.moveThrough({540, 460, 540, 460});
        QCOMPARE(rig.shakes.size(), 2);
    }

    void higherSensitivityNeedsLess()
    {
        Rig rig;
        rig.detector.reversalsNeeded = 2;
        rig.detector.minSegment = 20;
        rig.input.send(press(500));
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/a.txt")});
        // Two turns after runs of 25, which lies between the lowered limit of 20 and the usual 30.
        rig.moveThrough({525, 500, 525});
        QCOMPARE(rig.shakes.size(), 1);
    }

    void stoppingForgetsThePressAndAnUnavailableMonitorNeverStarts()
    {
        Rig rig;
        rig.input.send(press(500));
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/a.txt")});
        rig.detector.stop();
        QVERIFY(!rig.detector.isActive());
        QVERIFY(rig.detector.start());
        // The button still counts as held in these motions, but the restarted detector has seen
        // neither a press nor a drag.
        rig.moveThrough({540, 460, 540, 460});
        QVERIFY(rig.shakes.isEmpty()); // the press before stop is forgotten
        // With no callback set, a recognised shake must pass without a call: calling an empty
        // std::function throws.
        rig.detector.onShake = nullptr;
        rig.input.send(press(500));
        rig.input.beginDrag({QUrl::fromLocalFile("/tmp/b.txt")});
        rig.moveThrough({540, 460, 540, 460}); // recognised, nobody told
        rig.detector.stop();

        SimInput idle;
        idle.setUnavailable("Wayland");
        ManualClock clock;
        ShakeDetector detector(idle, idle, clock);
        // A refused start is told by the return value and leaves the detector inactive.
        QVERIFY(!detector.start());
        QVERIFY(!detector.isActive());
    }
};

QTEST_GUILESS_MAIN(ShakeDetectorTest)
#include "tst_ShakeDetector.moc"
