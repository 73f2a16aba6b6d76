/*
 * Plays short scripts of key presses, pauses and window lists against a window switcher on a
 * simulated desktop, then checks which window is active and what the panel was told to do. init()
 * builds a fresh desktop, loader, panel and switcher for each test, and play() turns each letter
 * into one event, in order. Requested work waits in the loader until drain(), so a script decides
 * whether the window list lands before or after Alt is let go. The offered windows are indexed
 * front to back: 0 is 33, 1 is 32, 2 is 31.
 */
#include "Loc.h"
#include "SimDock.h"
#include "TallowinController.h"
#include "WindowSwitcher.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

// Opened in this order, so the front-to-back list is 33, 32, 31.
constexpr DesktopWindowId kBack = 31;
constexpr DesktopWindowId kMiddle = 32;
constexpr DesktopWindowId kFront = 33;

} // namespace

// The Alt+Tab switcher on the simulated desktop and keyboard with manual time: which window a
// sequence of presses brings to the front, and when its panel shows.
class WindowSwitcherTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SimDock> m_dock;
    std::unique_ptr<WindowLoader> m_loader;
    std::unique_ptr<test::RecordingSwitcherPanel> m_panel;
    // Declared last because it works with the loader, the dock's settings and a raw pointer to the
    // panel, which all have to outlive it.
    std::unique_ptr<WindowSwitcher> m_switcher;

    // Alt is marked as held before the trigger fires, since a press read with Alt up can end the
    // running session as stale instead of moving its selection.
    void press(bool backward)
    {
        m_dock->holdAlt(true);
        m_dock->keyboard.pressTrigger(backward);
    }
    // Letting go has two parts: the held state that the watchdog looks at and the trigger's own
    // release event. U in a script does the first alone.
    void release()
    {
        m_dock->holdAlt(false);
        m_dock->keyboard.releaseTriggerModifier();
    }
    // One letter per event: T Alt+Tab, S Alt+Shift+Tab, < and > the Left and Right arrows,
    // R Alt let go, E Escape, L the window list
    // arrives, w 0.2 s pass, W 2 s pass, U Alt let go unseen by the trigger.
    void play(const QString &script)
    {
        for (QChar event : script) {
            switch (event.toLatin1()) {
            case 'T': press(false); break;
            case 'S': press(true); break;
            case 'R': release(); break;
            case 'E': m_dock->keyboard.pressEscape(); break;
            case '<': m_dock->keyboard.pressArrow(Qt::Key_Left); break;
            case '>': m_dock->keyboard.pressArrow(Qt::Key_Right); break;
            case 'L': m_loader->drain(); break;
            case 'w': m_dock->time.advance(200ms); break;
            case 'W': m_dock->time.advance(2s); break;
            case 'U': m_dock->holdAlt(false); break;
            // QFAIL returns from play() alone: the test is marked as failed, yet its caller goes
            // on to its own checks.
            default: QFAIL("unknown event");
            }
        }
        // Work still queued at the end of a script lands here. In "TR" this is where the list
        // arrives, after Alt was let go, and the middle window still has to get the focus.
        m_loader->drain();
    }
    QList<DesktopWindowId> shownIds() const
    {
        QList<DesktopWindowId> ids;
        for (const auto &record : m_switcher->state().windows())
            ids << record->windowID();
        return ids;
    }

private slots:
    void init()
    {
        m_dock = std::make_unique<test::SimDock>();
        m_dock->open(kBack, 501, QStringLiteral("Mousepad"), QStringLiteral("a.txt"));
        m_dock->open(kMiddle, 502, QStringLiteral("Thunar"), QStringLiteral("Tài liệu"));
        m_dock->open(kFront, 503, QStringLiteral("Ristretto"), QString());
        // Never offered: this program's own window, a minimized one and a sliver.
        m_dock->open(40, QCoreApplication::applicationPid(), QStringLiteral("Quillbrook"), QStringLiteral("x"));
        m_dock->open(41, 504, QStringLiteral("Mousepad"), QStringLiteral("b.txt"), {}, true);
        m_dock->windows.open({42, 505, QStringLiteral("Xfce4-notifyd"), QStringLiteral("n"), QRect(0, 0, 300, 60)},
                             QImage());
        // Windows 40 to 42 were opened after kFront, so it is activated explicitly. The escape
        // rows rely on this: with nothing focused, kFront stays active.
        QVERIFY(m_dock->windows.activate(kFront).ok());
        m_loader = std::make_unique<WindowLoader>();
        m_panel = std::make_unique<test::RecordingSwitcherPanel>();
        m_switcher = std::make_unique<WindowSwitcher>(*m_loader, m_dock->settings);
        m_switcher->setPanel(m_panel.get());
        QVERIFY(m_switcher->start().ok());
    }
    void cleanup()
    {
        // The reverse of the order of construction, so the switcher goes while its panel, loader
        // and settings still exist.
        m_switcher.reset();
        m_panel.reset();
        m_loader.reset();
        m_dock.reset();
    }

    // The first T selects index 1, the first S index 2, and each later press moves one step and
    // wraps. "TLTTR" goes 1, 2, 0 and ends on kFront; "TLSSR" goes 1, 0, 2 and ends on kBack.
    void eventsChooseTheWindow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<DesktopWindowId>("focused");
        QTest::addColumn<QStringList>("panelCalls");
        const QStringList none;
        // One session shows its panel once and orders it out once, however it ends. A session let
        // go before the delay and without a second press leaves no calls at all.
        const QStringList shown{QStringLiteral("show"), QStringLiteral("orderOut")};
        QTest::newRow("a quick press flips to the window behind") << "TLR" << kMiddle << none;
        QTest::newRow("let go before the list came") << "TR" << kMiddle << none;
        QTest::newRow("presses before the list count") << "TTR" << kBack << none;
        QTest::newRow("a second press shows at once") << "TLTR" << kBack << shown;
        QTest::newRow("held past the delay shows") << "TLwR" << kMiddle << shown;
        QTest::newRow("the delay passed before the list") << "TwLR" << kMiddle << shown;
        QTest::newRow("backward first selects the last") << "SLR" << kBack << none;
        QTest::newRow("backward wraps from the front") << "TLSSR" << kBack << shown;
        QTest::newRow("forward wraps to the front") << "TLTTR" << kFront << shown;
        QTest::newRow("escape focuses nothing") << "TLTER" << kFront << shown;
        // The list lands in the final drain, after the cancel, and must not bring the session
        // back.
        QTest::newRow("escape before the list") << "TER" << kFront << none;
        QTest::newRow("held long is not stale") << "TLWTR" << kBack << shown;
        // No release event comes here; the 2 s let the watchdog notice that Alt is up, and it
        // focuses the selection just as a release would.
        QTest::newRow("the watchdog sees Alt let go") << "TLUW" << kMiddle << shown;
        // The arrows wrap like presses: 1, then 2, 0 and back to 2, which is kBack.
        QTest::newRow("arrows step both ways") << "TL>><R" << kBack << shown;
        QTest::newRow("a new session after a cancel") << "TLERTLR" << kMiddle << none;
    }
    void eventsChooseTheWindow()
    {
        QFETCH(QString, script);
        QFETCH(DesktopWindowId, focused);
        QFETCH(QStringList, panelCalls);
        play(script);
        QCOMPARE(m_dock->windows.activeWindow(), focused);
        QCOMPARE(m_panel->calls, panelCalls);
        // Each script ends its session, so a window list left behind would mean that something was
        // not reset.
        QVERIFY(!m_switcher->isActive());
        QVERIFY(m_switcher->state().windows().isEmpty());
    }

    void theSessionOffersEveryOtherWindowFrontToBack()
    {
        // The second press moves the selection to index 2 and shows the panel without waiting for
        // the delay. The counter is one-based, hence "3/3" for index 2.
        play(QStringLiteral("TLT"));
        QCOMPARE(shownIds(), (QList<DesktopWindowId>{kFront, kMiddle, kBack}));
        QCOMPARE(m_switcher->state().selectedIndex(), 2);
        QCOMPARE(m_switcher->state().counterText(), QStringLiteral("3/3"));
        QCOMPARE(m_switcher->state().cardSize(), QSize(200, 128));
        // Untitled: named by its program.
        QCOMPARE(m_switcher->state().windows().first()->title(), QStringLiteral("Ristretto"));
        // Thumbnails are taken once the panel shows.
        for (const auto &record : m_switcher->state().windows())
            QVERIFY(!record->image().isNull());
        release();
        m_loader->drain();
    }

    void aStaleSessionStartsAgain()
    {
        // Alt was let go where neither the trigger nor the watchdog saw it (both missed it).
        play(QStringLiteral("TLT"));
        m_dock->holdAlt(false);
        m_dock->time.clock.advance(2s);
        // The next press is read with Alt up: the old session goes and a fresh one opens.
        m_dock->keyboard.pressTrigger(false);
        play(QStringLiteral("R"));
        // Had the old session gone on, the press would have moved from index 2 round to kFront.
        // The fresh one starts at index 1.
        QCOMPARE(m_dock->windows.activeWindow(), kMiddle);
    }

    void aSingleWindowStaysSelected()
    {
        for (DesktopWindowId window : {kFront, kMiddle})
            QVERIFY(m_dock->windows.close(window).ok());
        // With one window, each step forward or backward wraps to index 0.
        play(QStringLiteral("TLTS"));
        QCOMPARE(m_switcher->selectedIndex(), 0);
        release();
        m_loader->drain();
        QCOMPARE(m_dock->windows.activeWindow(), kBack);
    }

    void noWindowOpensNoSession()
    {
        for (DesktopWindowId window : {kFront, kMiddle, kBack})
            QVERIFY(m_dock->windows.close(window).ok());
        // The 0.2 s at the end pass the show delay, so a session opened by mistake would have
        // shown its panel.
        play(QStringLiteral("TLw"));
        QVERIFY(!m_switcher->isActive());
        QVERIFY(m_panel->calls.isEmpty());
    }

    void aClickedCardIsFocused()
    {
        play(QStringLiteral("TLT"));
        // The selection stands at index 2, so focusing kMiddle proves that the click's index
        // counts and not the selection.
        m_switcher->state().pick(1);
        m_loader->drain();
        QCOMPARE(m_dock->windows.activeWindow(), kMiddle);
        QVERIFY(!m_switcher->isActive());
        // The trigger's release that follows changes nothing.
        play(QStringLiteral("R"));
        QCOMPARE(m_dock->windows.activeWindow(), kMiddle);
    }

    void stoppingReleasesThePanelAndFocusesNothing()
    {
        // Created after init() has started the switcher, so the one change counted is the stop.
        QSignalSpy running(m_switcher.get(), &WindowSwitcher::isRunningChanged);
        play(QStringLiteral("TLT"));
        m_switcher->stop();
        QCOMPARE(m_panel->calls,
                 (QStringList{QStringLiteral("show"), QStringLiteral("orderOut"), QStringLiteral("hide")}));
        QVERIFY(!m_switcher->isRunning());
        QCOMPARE(running.size(), 1);
        play(QStringLiteral("RTLR"));
        QCOMPARE(m_dock->windows.activeWindow(), kFront);
    }

    void theCardSizeFollowsTheSetting()
    {
        m_dock->settings.setValue(AppSettings::Key::tlThumbSize, qint64(TLThumbSize::large));
        play(QStringLiteral("TL"));
        QCOMPARE(m_switcher->state().cardSize(), QSize(260, 166));
        release();
    }

    // The controller starts the switcher from its setting and says why it cannot.
    void theControllerRunsTheSwitcherFromItsSetting()
    {
        // The controller runs a switcher of its own on the same simulated keyboard, so the
        // fixture's has to let go of it first.
        m_switcher.reset();
        TallowinController controller(m_dock->settings);
        QSignalSpy changed(&controller, &TallowinController::isSwitcherRunningChanged);
        controller.applySettings(); // on by default
        QVERIFY(controller.isSwitcherRunning());
        QCOMPARE(changed.size(), 1);
        QVERIFY(controller.switcherUnavailableReason().isEmpty());
        m_dock->settings.setValue(AppSettings::Key::tlSwitcherEnabled, false);
        QVERIFY(!controller.isSwitcherRunning());
        QVERIFY(!m_dock->keyboard.isRunning());

        m_dock->keyboard.setOwnedElsewhere(WindowSwitcher::chord);
        m_dock->settings.setValue(AppSettings::Key::tlSwitcherEnabled, true);
        QVERIFY(!controller.isSwitcherRunning());
        QVERIFY2(controller.switcherUnavailableReason().contains(QStringLiteral("Alt+Tab")),
                 qPrintable(controller.switcherUnavailableReason()));
        // On, off and the failed start make three. The failed start is announced although the
        // running state stays false, because the reason has changed.
        QCOMPARE(changed.size(), 3);
        // Said in the language the user switches to, at once.
        Loc::shared().setLanguage(AppLanguage::en);
        // The language is shared by the whole process, so the guard restores it even when a
        // failing check returns early.
        const auto vietnameseAgain = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        QVERIFY2(controller.switcherUnavailableReason().startsWith(QStringLiteral("The window manager holds Alt+Tab.")),
                 qPrintable(controller.switcherUnavailableReason()));
        // Turning it off says nothing more about why.
        m_dock->settings.setValue(AppSettings::Key::tlSwitcherEnabled, false);
        QVERIFY(controller.switcherUnavailableReason().isEmpty());
    }
};

QTEST_MAIN(WindowSwitcherTest)
#include "tst_WindowSwitcher.moc"
