/*
 * Checks the rules callers of the desktop services rely on, using simulated services instead of a
 * real desktop. One simulated object plays several services at once: a test drives it through its
 * own methods, such as open, send or type, and often checks the outcome through a reference to the
 * service interface. Accessors such as windowList() instead give what is installed for the whole
 * process, which outlives a test, so cleanup resets it. Each function ending in _data fills a
 * table, and the function of the same name without the ending runs once per row.
 */
#include "ClickGate.h"
#include "DesktopServices.h"
#include "DockPanel.h"
#include "DragProbe.h"
#include "InputMonitor.h"
#include "KeyInterceptor.h"
#include "SimInput.h"
#include "SimKeyboard.h"
#include "SimWindows.h"
#include "SwitcherTrigger.h"
#include "UnavailableDesktop.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

// The pid is made from the id, so window 2 belongs to process 1002; the taskbar test counts on
// this sum. The windows all share one rectangle, so only their order tells which is in front.
DesktopWindow window(DesktopWindowId id, const QString &program, bool minimized = false)
{
    return {id, qint64(1000 + id), program, program + QStringLiteral(" window"), QRect(0, 0, 400, 300), minimized};
}

// One flat colour, so a single pixel tells which content a capture shows. The fill is needed
// because a new QImage of a given size starts with undefined pixels.
QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Keeps the order of the list, so comparing the result checks the stacking as well as which
// windows exist.
QList<DesktopWindowId> ids(const QList<DesktopWindow> &windows)
{
    QList<DesktopWindowId> result;
    for (const DesktopWindow &window : windows)
        result.append(window.id);
    return result;
}

} // namespace

// What every desktop service promises its callers, checked on the simulated desktop, plus the
// shared rules both back ends use.
class WindowInputServicesTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each table row, also after a failed check, which returns
    // early. Without it a pointer to a test's local simulation could stay installed for the next
    // test.
    void cleanup() { resetDesktopServices(); }

    void thumbnailsShrinkToFitAndNeverGrow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected");
        // The longer side lands on the limit and the other follows in proportion: 900 * 420 / 1440
        // = 262.5, expected as 262, so the half pixel is not rounded up.
        QTest::newRow("wide window") << QSize(1440, 900) << 420 << QSize(420, 262);
        QTest::newRow("tall window") << QSize(900, 1440) << 320 << QSize(200, 320);
        QTest::newRow("smaller than the limit") << QSize(300, 200) << 560 << QSize(300, 200);
        // Even an empty window gives a size of at least one pixel each way, with no division by a
        // zero side.
        QTest::newRow("no size") << QSize(0, 0) << 320 << QSize(1, 1);
        // In proportion the height would be 3 * 320 / 5000 = 0.192, which would vanish without the
        // lower bound of one.
        QTest::newRow("a sliver keeps one pixel") << QSize(5000, 3) << 320 << QSize(320, 1);
    }
    void thumbnailsShrinkToFitAndNeverGrow()
    {
        QFETCH(QSize, window);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        QCOMPARE(thumbnailSize(window, maxSide), expected);
    }

    void dragListsGiveLocalFilesOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("files");
        // The line end after the last file must not yield an extra, empty entry.
        QTest::newRow("two files, CRLF") << QByteArray("file:///home/a/x.txt\r\nfile:///home/a/y.pdf\r\n")
                                         << QStringList{"/home/a/x.txt", "/home/a/y.pdf"};
        // In a URI list a line starting with # is a comment; of the other lines only those with a
        // file URL are kept.
        QTest::newRow("comments and web links dropped")
            << QByteArray("# from a browser\r\nhttps://example.org/x\r\nfile:///tmp/z\r\n") << QStringList{"/tmp/z"};
        // The escapes are UTF-8 bytes: %C3%A1 is one letter, %20 a space. This body also has no
        // line end after its last entry.
        QTest::newRow("escaped Vietnamese name")
            << QByteArray("file:///tmp/B%C3%A1o%20c%C3%A1o.pdf") << QStringList{QStringLiteral("/tmp/Báo cáo.pdf")};
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // The line is dropped rather than repaired, since a space in a URL has to be written as
        // %20. The bare newline stands in for CRLF here.
        QTest::newRow("a name with a raw space is not a URL") << QByteArray("file:///tmp/a b\n") << QStringList{};
    }
    void dragListsGiveLocalFilesOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, files);
        QStringList paths;
        for (const QUrl &url : fileUrlsFromUriList(body))
            paths << url.toLocalFile();
        QCOMPARE(paths, files);
    }

    void withNothingInstalledEveryServiceSaysWhy()
    {
        const QString reason = UnavailableDesktop::noBackEndReason();
        QVERIFY(!reason.isEmpty());
        // Nothing is installed at this point, yet every accessor still returns an object that can
        // be asked, so callers need no null check.
        const QList<DesktopAvailability> answers{windowList().availability(),      windowCapture().availability(),
                                                 dockPanel().availability(),       inputMonitor().availability(),
                                                 dragProbe().availability(),       keyInterceptor().availability(),
                                                 switcherTrigger().availability(), clickGate().availability()};
        for (const DesktopAvailability &answer : answers) {
            QVERIFY(!answer.available);
            QCOMPARE(answer.reason, reason);
        }
        // Calls fail with the same reason instead of pretending to work.
        QCOMPARE(windowList().activate(1).error().message, reason);
        QCOMPARE(inputMonitor().start().error().message, reason);
        QCOMPARE(switcherTrigger().start({Qt::Key_Tab, Qt::AltModifier}).error().message, reason);
        QCOMPARE(keyInterceptor().intercept(1, letterAndDigitChords(), {}).error().message, reason);
        QCOMPARE(clickGate().gate({1}, {}).error().message, reason);
        // These calls have no error to carry the reason, so they answer with an empty list or no
        // value.
        QVERIFY(windowList().windows().isEmpty());
        QVERIFY(!windowCapture().capture(1, 320));
        QVERIFY(!dockPanel().buttonAt({10, 10}));
    }

    void aPartialInstallLeavesTheRestUnavailable()
    {
        SimWindows windows;
        // The same object fills two places. The null leaves capture uninstalled although
        // SimWindows can capture, so what counts is what was installed, not what the object is
        // able to do.
        installDesktopServices({&windows, nullptr, &windows});
        QVERIFY(windowList().availability().available);
        QVERIFY(dockPanel().availability().available);
        QVERIFY(!windowCapture().availability().available);
        QVERIFY(!inputMonitor().availability().available);
        // Called here, besides cleanup, because its effect is checked next: the window list goes
        // back to unavailable while the simulation is still alive.
        resetDesktopServices();
        QVERIFY(!windowList().availability().available);
    }

    void waylandSaysWhyInBothLanguages()
    {
        // The reason handed to the constructor is the one reported everywhere: availability()
        // carries it, and starting the input service fails with the same text.
        UnavailableDesktop wayland(UnavailableDesktop::waylandReason());
        QVERIFY(wayland.availability().reason.contains(QStringLiteral("Wayland")));
        QVERIFY(!wayland.input().isRunning());
        QCOMPARE(wayland.input().start().error().message, wayland.reason());
    }

    void windowActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<DesktopWindowId>("target");
        // Front to back: with windows opened as 1, 2, 3 the list starts as 3, 2, 1.
        QTest::addColumn<QList<DesktopWindowId>>("order");
        QTest::addColumn<DesktopWindowId>("active");
        QTest::addColumn<QList<DesktopWindowId>>("minimized");
        // Opened 1, 2, 3 (3 in front, active); 2 starts minimized.
        using Ids = QList<DesktopWindowId>;
        // Window 1 moves to the front and the others keep their order, so 3, 2, 1 becomes 1, 3, 2.
        // Window 2 stays minimized.
        QTest::newRow("activate a covered window")
            << "activate" << DesktopWindowId(1) << Ids{1, 3, 2} << DesktopWindowId(1) << Ids{2};
        QTest::newRow("activate restores a minimized one")
            << "activate" << DesktopWindowId(2) << Ids{2, 3, 1} << DesktopWindowId(2) << Ids{};
        // Minimizing does not reorder the list. Window 3 gives up being active, 2 is minimized as
        // well, so 1 becomes the active one although it is last.
        QTest::newRow("minimize the active one")
            << "minimize" << DesktopWindowId(3) << Ids{3, 2, 1} << DesktopWindowId(1) << Ids{3, 2};
        QTest::newRow("close the active one")
            << "close" << DesktopWindowId(3) << Ids{2, 1} << DesktopWindowId(2) << Ids{2};
    }
    void windowActions()
    {
        QFETCH(QString, action);
        QFETCH(DesktopWindowId, target);
        QFETCH(QList<DesktopWindowId>, order);
        QFETCH(DesktopWindowId, active);
        QFETCH(QList<DesktopWindowId>, minimized);
        SimWindows desktop;
        desktop.open(window(1, QStringLiteral("Thunar")));
        desktop.open(window(2, QStringLiteral("Mousepad"), true));
        desktop.open(window(3, QStringLiteral("Firefox")));
        WindowList &list = desktop;
        // Whatever is neither "activate" nor "minimize" closes the target, so a new action in the
        // table needs its own branch here.
        const DesktopResult<void> done = action == QLatin1String("activate") ? list.activate(target)
            : action == QLatin1String("minimize")                            ? list.minimize(target)
                                                                             : list.close(target);
        QVERIFY(done.ok());
        QCOMPARE(ids(list.windows()), order);
        QCOMPARE(list.activeWindow(), active);
        // Collected in stacking order, so the expected lists are front to back too: {3, 2}, not
        // {2, 3}.
        QList<DesktopWindowId> nowMinimized;
        for (const DesktopWindow &shown : list.windows())
            if (shown.minimized)
                nowMinimized.append(shown.id);
        QCOMPARE(nowMinimized, minimized);
    }

    void actionsOnAGoneWindowFailWithAReason()
    {
        SimWindows desktop;
        desktop.open(window(1, QStringLiteral("Thunar")));
        QVERIFY(desktop.close(1).ok());
        // The three calls all run while the list is built, before the first result is checked. The
        // id was valid until the close above, so this is the case of a window that went away
        // between listing and acting.
        for (const DesktopResult<void> &result : {desktop.activate(1), desktop.minimize(1), desktop.close(1)}) {
            QVERIFY(!result.ok());
            QVERIFY(!result.error().message.isEmpty());
        }
    }

    void aMinimizedWindowKeepsItsLastImage()
    {
        SimWindows desktop;
        desktop.open(window(1, QStringLiteral("Thunar")), filled({800, 600}, Qt::blue));
        desktop.open(window(2, QStringLiteral("Mousepad"), true), filled({800, 600}, Qt::red));
        // Never captured while shown: nothing to give.
        QVERIFY(!desktop.capture(2, 320));
        // Captured while shown, which is what leaves an image to give later. The size follows the
        // thumbnail rule: 600 * 320 / 800 = 240.
        const std::optional<QImage> shown = desktop.capture(1, 320);
        QVERIFY(shown);
        QCOMPARE(shown->size(), QSize(320, 240));
        QVERIFY(desktop.minimize(1).ok());
        desktop.setContent(1, filled({800, 600}, Qt::green)); // not visible while minimized
        // Blue proves that the image dates from before the window was minimized; green would mean
        // the hidden content had leaked through. Only the colour is checked, not the size,
        // although a larger limit is asked for this time.
        const std::optional<QImage> kept = desktop.capture(1, 560);
        QVERIFY(kept);
        QCOMPARE(kept->pixelColor(5, 5), QColor(Qt::blue));
        QVERIFY(desktop.close(1).ok());
        // Closing also discards the kept image, so an id that is gone gives nothing.
        QVERIFY(!desktop.capture(1, 320));
    }

    void taskbarButtonsNameTheirWindow_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<DesktopWindowId>("window");
        QTest::newRow("inside the first") << QPoint(10, 790) << DesktopWindowId(1);
        // The first button covers x 0 to 149 and the second 150 to 299, so 150 belongs to the
        // second alone.
        QTest::newRow("top-left corner of the second") << QPoint(150, 770) << DesktopWindowId(2);
        // One pixel beyond the last button: still on the panel, but no button, which the table
        // writes as window 0.
        QTest::newRow("just past the second") << QPoint(300, 785) << DesktopWindowId(0);
        QTest::newRow("above the panel") << QPoint(10, 700) << DesktopWindowId(0);
    }
    void taskbarButtonsNameTheirWindow()
    {
        QFETCH(QPoint, point);
        QFETCH(DesktopWindowId, window);
        SimWindows desktop;
        // The fetched variable named window hides the helper function, so the helper is called
        // with its global scope.
        desktop.open(::window(1, QStringLiteral("Thunar")));
        desktop.open(::window(2, QStringLiteral("Mousepad")));
        desktop.setZones({QRect(0, 770, 1280, 30)});
        desktop.setTaskbarButton(1, QRect(0, 770, 150, 30));
        desktop.setTaskbarButton(2, QRect(150, 770, 150, 30));
        DockPanel &dock = desktop;
        const std::optional<TaskbarButton> button = dock.buttonAt(point);
        // Zero stands for "no button", which works only as long as no test window has id 0.
        QCOMPARE(button ? button->window : DesktopWindowId(0), window);
        if (button) {
            QCOMPARE(button->pid, qint64(1000 + window));
            QVERIFY(!button->program.isEmpty());
        }
        // The points all lie within the panel's width and above its lower edge, so y alone
        // decides. At (300, 785) there is no button, yet the point is in the zone: the two answers
        // are independent.
        QCOMPARE(dock.inDockZone(point), point.y() >= 770);
    }

    void theMonitorPassesEventsOnlyWhileStarted()
    {
        SimInput input;
        QSignalSpy events(&input, &InputMonitor::inputEvent);
        const InputEvent press{
            InputEvent::Type::buttonPress, 1, Qt::Key(0), {40, 50}, Qt::ShiftModifier, Qt::LeftButton};
        input.send(press);
        QCOMPARE(events.size(), 0);
        QCOMPARE(input.currentState().position, QPoint(40, 50)); // the state is known all the same
        QVERIFY(input.start().ok());
        // Starting twice succeeds and must not connect twice: the next press is counted once.
        QVERIFY(input.start().ok());
        input.send(press);
        QCOMPARE(events.size(), 1);
        // The event travels through the spy as a QVariant, and its modifiers have to survive that.
        QCOMPARE(events.first().first().value<InputEvent>().modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        input.stop();
        input.send(press);
        QCOMPARE(events.size(), 1);
    }

    void eachDragCountsOnceAndCarriesItsFiles()
    {
        SimInput input;
        DragProbe &probe = input;
        // Callers compare counts to notice a new drag, so only the difference matters and the
        // starting value is free.
        const quint64 before = probe.changeCount();
        QVERIFY(!probe.dragInProgress());
        // Of the two URLs only the local file may come out of fileUrls().
        input.beginDrag({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl(QStringLiteral("https://x.org/"))});
        QCOMPARE(probe.changeCount(), before + 1);
        QVERIFY(probe.dragInProgress());
        QCOMPARE(probe.fileUrls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        input.endDrag();
        // The end of a drag clears the files but is no change of its own, so a caller sees one
        // change per drag.
        QCOMPARE(probe.changeCount(), before + 1);
        QVERIFY(probe.fileUrls().isEmpty());
        // A drag without files still counts, so a new count alone does not mean there are files to
        // fetch.
        input.beginDrag({});
        QCOMPARE(probe.changeCount(), before + 2);
        QVERIFY(probe.fileUrls().isEmpty());
    }

    void interceptedKeysAreTakenOrReplayed_data()
    {
        QTest::addColumn<DesktopWindowId>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // "asked" means the handler was called, "received" that the window got the key. A key the
        // handler never saw has to reach its window.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("received");
        // The decision takes letters and replays digits.
        QTest::newRow("letter taken") << DesktopWindowId(7) << int(Qt::Key_A) << 0 << true << false;
        // Shift arrives as a modifier and the key code stays Key_A, so one range check covers
        // small and capital letters.
        QTest::newRow("capital letter taken too")
            << DesktopWindowId(7) << int(Qt::Key_A) << int(Qt::ShiftModifier) << true << false;
        QTest::newRow("digit replayed") << DesktopWindowId(7) << int(Qt::Key_5) << 0 << true << true;
        // The key alone is not enough: with Ctrl the chord is outside the intercepted set, so the
        // program keeps its shortcut.
        QTest::newRow("Ctrl+A is not grabbed")
            << DesktopWindowId(7) << int(Qt::Key_A) << int(Qt::ControlModifier) << false << true;
        QTest::newRow("Escape is not grabbed") << DesktopWindowId(7) << int(Qt::Key_Escape) << 0 << false << true;
        QTest::newRow("another window") << DesktopWindowId(8) << int(Qt::Key_A) << 0 << false << true;
    }
    void interceptedKeysAreTakenOrReplayed()
    {
        QFETCH(DesktopWindowId, window);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, asked);
        QFETCH(bool, received);
        SimKeyboard keyboard;
        KeyInterceptor &interceptor = keyboard;
        QList<InterceptedKey> seen;
        // The handler writes to seen by reference, so the list has to outlive the interception,
        // which release() ends below.
        QVERIFY(interceptor
                    .intercept(7, letterAndDigitChords(),
                               [&](const InterceptedKey &pressed) {
                                   seen.append(pressed);
                                   return pressed.key >= Qt::Key_A && pressed.key <= Qt::Key_Z ? KeyDecision::take
                                                                                               : KeyDecision::replay;
                               })
                    .ok());
        QCOMPARE(interceptor.interceptedWindow(), DesktopWindowId(7));
        const KeyChord chord{Qt::Key(key), Qt::KeyboardModifiers(modifiers)};
        // The return value of type() tells whether the window received the key: false when taken,
        // true when replayed or never intercepted.
        QCOMPARE(keyboard.type(window, chord, QStringLiteral("x")), received);
        QCOMPARE(seen.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(seen.first().window, window);
        interceptor.release();
        // After the release even the letter that was taken before goes through to window 7.
        QVERIFY(keyboard.type(7, chord));
    }

    void theSwitcherFollowsOneSession()
    {
        SimKeyboard keyboard;
        SwitcherTrigger &trigger = keyboard;
        const KeyChord altTab{Qt::Key_Tab, Qt::AltModifier};
        // A combination held by someone else makes start fail with a message naming it. The
        // trigger stays stopped, so another combination can be tried on the same object, as
        // happens below.
        keyboard.setOwnedElsewhere(altTab);
        const DesktopResult<void> refused = trigger.start(altTab);
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().message.contains(QStringLiteral("Alt+Tab")), qPrintable(refused.error().message));
        QVERIFY(!trigger.isRunning());

        QSignalSpy steps(&trigger, &SwitcherTrigger::stepped);
        QSignalSpy cancels(&trigger, &SwitcherTrigger::cancelRequested);
        QSignalSpy releases(&trigger, &SwitcherTrigger::modifierReleased);
        QVERIFY(trigger.start({Qt::Key_QuoteLeft, Qt::AltModifier}).ok());
        keyboard.pressEscape(); // no session yet: Escape belongs to the front program
        QCOMPARE(cancels.size(), 0);
        keyboard.pressArrow(Qt::Key_Right); // no session yet: the arrow belongs to the front program
        // The first press opens the session and already counts as a step. The arrow before it does
        // not, hence two steps and not three.
        keyboard.pressTrigger(false);
        keyboard.pressTrigger(true);
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(1).first().toBool(), true);
        keyboard.pressArrow(Qt::Key_Left);
        keyboard.pressArrow(Qt::Key_Right);
        QCOMPARE(steps.size(), 4);
        // The signal's argument is true for Left as for pressTrigger(true), and false for Right,
        // so arrows and trigger share one meaning of direction.
        QCOMPARE(steps.at(2).first().toBool(), true);
        QCOMPARE(steps.at(3).first().toBool(), false);
        keyboard.pressEscape();
        QCOMPARE(cancels.size(), 1);
        // Escape only asks for a cancel; the session lasts until the modifier goes up, so this
        // release is still reported. The second finds no session and adds nothing.
        keyboard.releaseTriggerModifier();
        keyboard.releaseTriggerModifier();
        QCOMPARE(releases.size(), 1);
        trigger.stop();
        // After stop() the trigger key is ignored, so the count stays at 4.
        keyboard.pressTrigger(false);
        QCOMPARE(steps.size(), 4);
    }

    void gatedClicksAreTakenOrReplayed()
    {
        SimKeyboard mouse;
        ClickGate &gate = mouse;
        // Window id 0 is dropped from the list, so only 3 and 4 are gated.
        QVERIFY(gate.gate({3, 0, 4},
                          [](const GatedClick &click) {
                              // Clicks with Alt held are passed on to the window, the others are
                              // kept from it.
                              return click.modifiers & Qt::AltModifier ? ClickDecision::replay : ClickDecision::take;
                          })
                    .ok());
        QCOMPARE(gate.gatedWindows(), (QList<DesktopWindowId>{3, 4}));
        QVERIFY(!mouse.click(3, {10, 10}));
        QVERIFY(mouse.click(4, {10, 10}, Qt::AltModifier));
        // Window 5 is not gated, so its click arrives without Alt and without the handler's say.
        QVERIFY(mouse.click(5, {10, 10}));
        QCOMPARE(mouse.clicksReceived(3), 0);
        gate.release();
        // The same click that was taken above gets through once the gate is released.
        QVERIFY(mouse.click(3, {10, 10}));
    }
};

QTEST_MAIN(WindowInputServicesTest)
#include "tst_WindowInputServices.moc"
