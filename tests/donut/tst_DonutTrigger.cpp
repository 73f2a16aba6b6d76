/*
 * Drives a DonutTrigger with scripted mouse, drag and clock steps and checks which callbacks come
 * out and in what order. In the table test a small interpreter turns each step into an event on a
 * simulated input, a change to its current drag, a move of the manual clock, or a call on the
 * trigger. The callbacks append short strings to one list, which is compared as a whole at the
 * end, so an extra, missing or misplaced call fails the row. The other tests cover a session where
 * input cannot be watched, and stopping a trigger whose input monitor is shared.
 */
#include "DonutTrigger.h"
#include "InputMonitor.h"
#include "ManualTime.h"
#include "SimInput.h"

#include <QTest>

using namespace qb;

namespace {

// Words as the expected lists spell them; a mode other than keepOriginal reads as "replace".
QString modeName(DonutMode mode)
{
    return mode == DonutMode::keepOriginal ? QStringLiteral("keep") : QStringLiteral("replace");
}

} // namespace

// The drag trigger on the simulated desktop's input, with time moved by hand. Each case is a
// script of steps and the callbacks it must produce, in order.
//   down / up              left button pressed / released
//   drag <keys>            pointer moved with the left button held; keys: S Shift, A Alt, - none
//   files / text           a program starts a drag carrying two files / no file
//   wait <s>               time passes
//   stop / start           the trigger is stopped / started
class DonutTriggerTest : public QObject
{
    Q_OBJECT
private slots:
    void gestures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("shift from the start fires once per press")
            << "down; files; drag S; drag S; wait 0.1; drag S; up" << QStringList{"fire keep 2", "end"};
        QTest::newRow("alt replaces") << "down; files; drag A; up" << QStringList{"fire replace 2", "end"};
        QTest::newRow("shift wins over alt") << "down; files; drag SA; up" << QStringList{"fire keep 2", "end"};
        QTest::newRow("modifier pressed during the drag")
            << "down; files; drag -; drag -; wait 0.1; drag A; up" << QStringList{"fire replace 2", "end"};
        // After firing, a changed key reports a mode instead of firing again. The last two
        // motions, bare and then Shift, add a single "mode keep" between them.
        QTest::newRow("mode changes after firing") << "down; files; drag S; drag A; drag -; drag S; up"
                                                   << QStringList{"fire keep 2", "mode replace", "mode keep", "end"};
        QTest::newRow("window move or selection: no drag began")
            << "down; drag S; wait 0.1; drag S; up" << QStringList{};
        QTest::newRow("a text drag carries no file") << "down; text; drag S; wait 0.1; drag S; up" << QStringList{};
        // The same steps as a firing row except that the drag precedes the press, so a drag left
        // over from earlier cannot open anything.
        QTest::newRow("drag that began before the press does not count") << "files; down; drag S; up" << QStringList{};
        QTest::newRow("motion without the button does nothing") << "files; drag S" << QStringList{};
        QTest::newRow("second press fires again") << "down; files; drag S; up; wait 0.1; down; files; drag S; up"
                                                  << QStringList{"fire keep 2", "end", "fire keep 2", "end"};
        // The first motion uses up a check while the drag still has no file. The motions at 0 s
        // and 0.05 s come too soon to look again; the one at 0.05 + 0.04 = 0.09 s is past 0.08 s
        // and finds the two files.
        QTest::newRow("checks at most every 0.08 s")
            << "down; text; drag S; files; drag S; wait 0.05; drag S; wait 0.04; drag S; up"
            << QStringList{"fire keep 2", "end"};
        QTest::newRow("stop during a fired drag: no end")
            << "down; files; drag S; stop; up" << QStringList{"fire keep 2"};
        // The button is still held when the trigger starts again, but it has seen no press since
        // then, so that motion does not fire and that release gives no "end". Only the later full
        // gesture counts.
        QTest::newRow("start again after stop is a fresh press")
            << "down; files; drag S; stop; start; drag S; up; wait 0.1; down; files; drag A; up"
            << QStringList{"fire keep 2", "fire replace 2", "end"};
    }

    void gestures()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        test::ManualTime time;
        SimInput input;
        // One simulated input fills both parameters, so the events sent and the drags begun below
        // reach the same trigger.
        DonutTrigger trigger(input, input);
        QStringList calls;
        trigger.onFire = [&](const QList<QUrl> &urls, DonutMode mode) {
            calls << QStringLiteral("fire %1 %2").arg(modeName(mode)).arg(urls.size());
        };
        trigger.onModeChange = [&](DonutMode mode) { calls << QStringLiteral("mode ") + modeName(mode); };
        trigger.onEnd = [&] { calls << QStringLiteral("end"); };
        QVERIFY(trigger.start().ok());
        QVERIFY(trigger.isActive());

        // Kept between steps, so a motion reports the button as held from "down" until "up". It
        // starts empty, which is what the row without a press relies on.
        Qt::MouseButtons buttons;
        for (const QString &raw : script.split(QLatin1Char(';'))) {
            // Trimming matters: splitting at ";" leaves a leading space, which would make the verb
            // an empty string.
            const QStringList step = raw.trimmed().split(QLatin1Char(' '));
            const QString verb = step.first();
            InputEvent event;
            event.position = QPoint(300, 200);
            if (verb == QLatin1String("down") || verb == QLatin1String("up")) {
                const bool down = verb == QLatin1String("down");
                buttons = down ? Qt::LeftButton : Qt::NoButton;
                event.type = down ? InputEvent::Type::buttonPress : InputEvent::Type::buttonRelease;
                event.button = 1;
                event.buttons = buttons;
                input.send(event);
                // The release is sent while the drag is still under way, and only then does the
                // drag end, ready for a second press in the same script.
                if (!down)
                    input.endDrag();
            } else if (verb == QLatin1String("drag")) {
                event.type = InputEvent::Type::motion;
                event.buttons = buttons;
                // Both keys may be set from one word: "SA" gives Shift and Alt together, "-" gives
                // neither.
                if (step.value(1).contains(QLatin1Char('S')))
                    event.modifiers |= Qt::ShiftModifier;
                if (step.value(1).contains(QLatin1Char('A')))
                    event.modifiers |= Qt::AltModifier;
                input.send(event);
            } else if (verb == QLatin1String("files")) {
                input.beginDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                                 QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))});
            } else if (verb == QLatin1String("text")) {
                // This drag does carry a URL, but a web one, so the row also shows that only local
                // files count.
                input.beginDrag({QUrl(QStringLiteral("https://example.org/page"))});
            } else if (verb == QLatin1String("wait")) {
                time.advance(Seconds{step.value(1).toDouble()});
            } else if (verb == QLatin1String("stop")) {
                trigger.stop();
            } else if (verb == QLatin1String("start")) {
                QVERIFY(trigger.start().ok());
            } else {
                // A mistyped verb fails the row; skipping it could let a row that expects no
                // callbacks pass for the wrong reason.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + raw));
            }
        }
        QCOMPARE(calls, expected);
    }

    // The reason given by the input must come through unchanged in two places: the error from
    // start() and availability(), which can be asked later.
    void unavailableSessionSaysWhy()
    {
        SimInput input;
        input.setUnavailable(QStringLiteral("Wayland"));
        DonutTrigger trigger(input, input);
        const auto started = trigger.start();
        QVERIFY(!started.ok());
        QCOMPARE(started.error().message, QStringLiteral("Wayland"));
        QVERIFY(!trigger.isActive());
        QCOMPARE(trigger.availability().reason, QStringLiteral("Wayland"));
    }

    // Stopping detaches this trigger only. The gesture sent afterwards is the one that fires in
    // the table, so a listener left behind by either start() would raise the count.
    void stopLeavesTheSharedMonitorRunning()
    {
        SimInput input;
        DonutTrigger trigger(input, input);
        QVERIFY(trigger.start().ok());
        QVERIFY(trigger.start().ok()); // twice: still one listener
        int fired = 0;
        trigger.onFire = [&](const QList<QUrl> &, DonutMode) { ++fired; };
        trigger.stop();
        QVERIFY(!trigger.isActive());
        QVERIFY(input.isRunning()); // other gestures keep their events
        InputEvent press{InputEvent::Type::buttonPress, 1, Qt::Key(0), {}, {}, Qt::LeftButton};
        input.send(press);
        input.beginDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
        // Shift is in the modifiers and the left button in the held buttons, as for a "drag S"
        // step.
        input.send({InputEvent::Type::motion, 0, Qt::Key(0), {}, Qt::ShiftModifier, Qt::LeftButton});
        QCOMPARE(fired, 0);
    }
};

QTEST_GUILESS_MAIN(DonutTriggerTest)
#include "tst_DonutTrigger.moc"
