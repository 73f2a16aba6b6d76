/*
 * Runs the real preview controller against a panel that records the calls made to it, and compares
 * that record with what each hover should cause. Tests advance a simulated clock instead of
 * waiting, and settle() then delivers the work that has become due. A hover therefore takes a
 * fixed course: move the pointer, advance by the hover delay, settle, read the panel. The
 * controller needs a panel and a call to applySettings() before it reacts at all. The switcher's
 * attempts to take Alt+Tab are driven by the same clock.
 */
#include "SimDock.h"
#include "TallowinController.h"

#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

const QRect kThunarButton(10, 572, 150, 26);
const QRect kThunarSecondButton(170, 572, 150, 26);
const QRect kLonelyButton(330, 572, 150, 26);
// Both Thunar windows are opened with this process id, which is why hovering either button lists
// the two of them.
constexpr qint64 kTallowinThunarPid = 4100;

} // namespace

// The preview controller on the simulated desktop: it starts and stops with the settings and
// what the desktop gives, and turns a hover into the panel showing the program's windows.
class TallowinControllerTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SimDock> m_dock;
    std::unique_ptr<test::RecordingPanel> m_panel;
    std::unique_ptr<TallowinController> m_controller;

    // The observer is drained first because its listing decides which pictures the loader is asked
    // for. In the other order those pictures could still be outstanding when the test looks.
    void settle()
    {
        m_controller->observer().drain();
        m_controller->loader().drain();
    }
    void move(QPoint point)
    {
        // Goes one millisecond past the hit test interval, so that the observer does not skip this
        // move as coming too soon after the last one.
        m_dock->time.advance(DockObserver::kHitTestInterval + 1ms);
        m_dock->move(point);
        settle();
    }
    // Rests on the button until the hover delay has passed and the windows are listed.
    void hover(const QRect &button)
    {
        move(button.center());
        // The delay is read from the observer and not written as a number, so this helper still
        // works after a test has changed the hover delay setting.
        m_dock->time.advance(m_controller->observer().hoverShowDelay);
        settle();
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const auto &record : m_panel->windows)
            titles << record->title();
        return titles;
    }

private slots:
    void init()
    {
        m_dock = std::make_unique<test::SimDock>();
        m_dock->open(21, kTallowinThunarPid, QStringLiteral("Thunar"), QStringLiteral("Tài liệu - Thunar"), kThunarButton);
        m_dock->open(22, kTallowinThunarPid, QStringLiteral("Thunar"), QStringLiteral("Ảnh - Thunar"), kThunarSecondButton);
        m_dock->open(23, 300, QStringLiteral("Mousepad"), QStringLiteral("a.txt"));
        // A button whose window's program is this one: nothing of it is ever listed.
        m_dock->open(24, QCoreApplication::applicationPid(), QStringLiteral("Quillbrook"), QStringLiteral("x"),
                     kLonelyButton);
        m_panel = std::make_unique<test::RecordingPanel>();
        m_controller = std::make_unique<TallowinController>(m_dock->settings);
        // The panel is handed over before any test calls applySettings(), because a controller
        // without one does not start. The controller gets a plain pointer, and the test stays the
        // owner.
        m_controller->setPanel(m_panel.get());
    }
    void cleanup()
    {
        // The controller goes first, since it works with the panel and with the settings inside
        // the simulated desktop.
        m_controller.reset();
        m_panel.reset();
        m_dock.reset();
    }

    void hoveringAButtonShowsItsProgramsWindowsWithThumbnails()
    {
        m_controller->applySettings();
        QVERIFY(m_controller->isRunning());
        hover(kThunarButton);
        QCOMPARE(m_panel->calls, QStringList{QStringLiteral("show")});
        QCOMPARE(m_panel->item.window, DesktopWindowId(21));
        // Only the button of window 21 was hovered, yet both windows of the program are listed.
        // Window 22, which was opened later, comes first.
        QCOMPARE(shownTitles(), (QStringList{QStringLiteral("Ảnh - Thunar"), QStringLiteral("Tài liệu - Thunar")}));
        for (const auto &record : m_panel->windows)
            QCOMPARE(record->image().size(), QSize(400, 300)); // never enlarged
        QVERIFY(m_controller->observer().isWatching());

        // Moving away from the button and the panel hides it after the grace.
        move({400, 100});
        // The grace may run out between two watchdog checks, so one more interval is added to make
        // sure that a check falls after it.
        m_dock->time.advance(DockObserver::kHideGrace + DockObserver::kWatchdogInterval);
        QCOMPARE(m_panel->calls.last(), QStringLiteral("hide"));
        QVERIFY(!m_controller->observer().isWatching());
        QVERIFY(m_controller->shownWindows().isEmpty());
    }

    void aButtonWithNothingToShowHidesThePanelAndStaysQuiet()
    {
        m_controller->applySettings();
        hover(kThunarButton);
        QCOMPARE(m_panel->calls, QStringList{QStringLiteral("show")});
        hover(kLonelyButton);
        QCOMPARE(m_panel->calls, (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
        // The button stays the hovered item even though nothing was shown for it. That is what
        // lets the next move along it pass without a new listing.
        QCOMPARE(m_controller->observer().hoveredDockItem()->window, DesktopWindowId(24));
        // Moving along the same button lists nothing again.
        move(kLonelyButton.center() + QPoint(10, 0));
        m_dock->time.advance(1s);
        settle();
        QCOMPARE(m_panel->calls.size(), 2);
    }

    void aListingThatCannotBeReadIsTriedAgain()
    {
        m_controller->applySettings();
        move(kThunarButton.center());
        // Set after the pointer has landed but before the delay ends, so the listing that fails is
        // the one this hover starts.
        m_dock->windows.setUnavailable(QStringLiteral("Máy chủ X đã ngắt"));
        m_dock->time.advance(m_controller->observer().hoverShowDelay);
        settle();
        QVERIFY(m_panel->calls.isEmpty());
        // A failed listing has to clear the hovered item. If it stayed set, as it does for a
        // button that was read and had nothing to show, the next hover on the same button would
        // list nothing.
        QVERIFY(!m_controller->observer().hoveredDockItem());
        m_dock->windows.setUnavailable({});
        hover(kThunarButton);
        QCOMPARE(m_panel->calls, QStringList{QStringLiteral("show")});
    }

    void aListingFinishedAfterThePointerLeftIsDropped()
    {
        m_controller->applySettings();
        move(kThunarButton.center());
        // The delay has passed, so the listing has been asked for, but without settle() its result
        // has not arrived. The result that settle() brings after the cancel must then be ignored.
        m_dock->time.advance(m_controller->observer().hoverShowDelay);
        // The pointer leaves before the listing is delivered.
        m_controller->observer().cancelPendingShow();
        settle();
        QVERIFY(m_panel->calls.isEmpty());
    }

    void applyingTwiceStartsOnce()
    {
        // The spy is made before the first call, so it sees the one change from stopped to
        // running. A second start would show up here as a second signal.
        QSignalSpy changes(m_controller.get(), &TallowinController::isRunningChanged);
        m_controller->applySettings();
        m_controller->applySettings();
        QCOMPARE(changes.size(), 1);
        QVERIFY(m_dock->input.isRunning());
        hover(kThunarButton);
        QCOMPARE(m_panel->calls.size(), 1);
    }

    void turningThePreviewsOffReleasesThePanel()
    {
        m_controller->applySettings();
        hover(kThunarButton);
        // The controller follows the settings object by itself, so applySettings() is not called
        // here. Previews turned off by choice are not unavailable, hence the empty reason.
        m_dock->settings.setValue(AppSettings::Key::tlPreviewEnabled, false);
        QVERIFY(!m_controller->isRunning());
        QVERIFY(m_controller->unavailableReason().isEmpty());
        QCOMPARE(m_panel->calls.last(), QStringLiteral("teardown"));
        QVERIFY(!m_dock->input.isRunning());
        hover(kThunarButton);
        // The two calls are the show and the teardown, so the hover made while the previews were
        // off added nothing.
        QCOMPARE(m_panel->calls.size(), 2);

        m_dock->settings.setValue(AppSettings::Key::tlPreviewEnabled, true);
        QVERIFY(m_controller->isRunning());
        hover(kThunarSecondButton);
        QCOMPARE(m_panel->calls.last(), QStringLiteral("show"));
        QCOMPARE(m_panel->item.window, DesktopWindowId(22));
    }

    void newDelaysAndPeekTakeEffectAtTheNextHover()
    {
        m_controller->applySettings();
        QVERIFY(m_panel->peekEnabled);
        m_dock->settings.setValue(AppSettings::Key::tlHoverDelay, 0.5);
        m_dock->settings.setValue(AppSettings::Key::tlPeekEnabled, false);
        QVERIFY(!m_panel->peekEnabled);
        move(kThunarButton.center());
        // The new delay is 500 ms. After 400 ms nothing may show; another 110 ms makes 510 ms,
        // which is past it.
        m_dock->time.advance(400ms);
        settle();
        QVERIFY(m_panel->calls.isEmpty());
        m_dock->time.advance(110ms);
        settle();
        QCOMPARE(m_panel->calls, QStringList{QStringLiteral("show")});
    }

    void withoutWhatTheDesktopMustGiveThePreviewsSayWhy_data()
    {
        QTest::addColumn<bool>("noInput");
        QTest::addColumn<bool>("noPanel");
        QTest::newRow("no global pointer") << true << false;
        QTest::newRow("no preview panel") << false << true;
    }
    void withoutWhatTheDesktopMustGiveThePreviewsSayWhy()
    {
        QFETCH(bool, noInput);
        QFETCH(bool, noPanel);
        if (noInput)
            m_dock->input.setUnavailable(QStringLiteral("Wayland không cho xem con trỏ"));
        if (noPanel)
            m_controller->setPanel(nullptr);
        m_controller->applySettings();
        QVERIFY(!m_controller->isRunning());
        QVERIFY(!m_controller->unavailableReason().isEmpty());
        if (noInput)
            QCOMPARE(m_controller->unavailableReason(), QStringLiteral("Wayland không cho xem con trỏ"));
        // Once the desktop gives it, the next call starts the previews.
        m_dock->input.setUnavailable({});
        m_controller->setPanel(m_panel.get());
        m_controller->applySettings();
        QVERIFY(m_controller->isRunning());
        QVERIFY(m_controller->unavailableReason().isEmpty());
    }

    // A file manager's tabs replace the cards already shown: the window's card among them takes
    // the picture already on its way, with no second capture of the window.
    void tabCardsKeepThePictureOnItsWay()
    {
        QImage content(400, 300, QImage::Format_RGB32);
        content.fill(Qt::darkCyan);
        m_dock->windows.setContent(21, content);
        FileManagerWindow window;
        window.title = QStringLiteral("Tài liệu - Thunar");
        // The title and the frame are those of window 21, and they are all that ties this file
        // manager entry to that window.
        window.frame = m_dock->windows.windowWithId(21)->frame;
        for (const QString &title : {QStringLiteral("a"), QStringLiteral("b")}) {
            FileManagerTab tab;
            tab.title = title;
            tab.selected = title == QLatin1String("b");
            tab.element = SimElement::make(QStringLiteral("page tab"), title);
            window.tabs << tab;
        }
        m_dock->fileManager.setWindows({window});

        m_controller->applySettings();
        hover(kThunarButton);
        QCOMPARE(shownTitles(),
                 (QStringList{QStringLiteral("Ảnh - Thunar"), QStringLiteral("a"), QStringLiteral("b")}));
        // Card 0 is the other window and card 2 is the selected tab, which stands for window 21
        // and takes over its picture. Card 1 is a tab that is not in front, so no picture is asked
        // of it.
        for (const qsizetype card : {0, 2})
            QVERIFY(!m_panel->windows.at(card)->image().isNull());
        QCOMPARE(m_panel->windows.at(2)->windowID(), DesktopWindowId(21));
        // One capture for each of the two windows.
        QCOMPARE(m_dock->windows.captures(), 2);
    }

    // Freed in the window manager, Alt+Tab is taken without switching the switcher off and on.
    void theSwitcherTakesAltTabOnceTheWindowManagerFreesIt()
    {
        m_dock->keyboard.setOwnedElsewhere(WindowSwitcher::chord);
        m_controller->applySettings();
        QVERIFY(!m_controller->isSwitcherRunning());
        QVERIFY(!m_controller->switcherUnavailableReason().isEmpty());
        // One full retry passes while the chord is still taken, so failing once more must not end
        // the retries: the one after the release has to succeed.
        m_dock->time.advance(TallowinController::kSwitcherRetryInterval);
        QVERIFY(!m_controller->isSwitcherRunning());

        m_dock->keyboard.releaseOwnedElsewhere(WindowSwitcher::chord);
        m_dock->time.advance(TallowinController::kSwitcherRetryInterval);
        QVERIFY(m_controller->isSwitcherRunning());
        QVERIFY(m_controller->switcherUnavailableReason().isEmpty());
    }

    // Freed in the window manager's settings, which it then reads again: Alt+Tab is taken once
    // the window manager has settled, not at the next slow retry.
    void theSwitcherTakesAltTabWhenTheWindowManagerReloads()
    {
        m_dock->keyboard.setOwnedElsewhere(WindowSwitcher::chord);
        m_controller->applySettings();
        QVERIFY(!m_controller->isSwitcherRunning());
        m_dock->keyboard.reloadWindowManager(); // it still holds the chord
        m_dock->time.advance(TallowinController::kReloadSettle);
        QVERIFY(!m_controller->isSwitcherRunning());

        m_dock->keyboard.releaseOwnedElsewhere(WindowSwitcher::chord);
        m_dock->keyboard.reloadWindowManager();
        // Stops 100 ms short of the settling time to show that the chord is not tried at once
        // after the reload. The next 100 ms complete the wait.
        m_dock->time.advance(TallowinController::kReloadSettle - 100ms);
        QVERIFY(!m_controller->isSwitcherRunning());
        m_dock->time.advance(100ms);
        QVERIFY(m_controller->isSwitcherRunning());
    }

    void memoryReliefReleasesOnlyAHiddenPanel()
    {
        m_controller->applySettings();
        hover(kThunarButton);
        m_controller->releaseHiddenPanel();
        QCOMPARE(m_panel->calls, QStringList{QStringLiteral("show")});
        // Hides the panel directly, without moving the pointer away, so the second release request
        // finds it hidden and may tear it down.
        m_panel->hide();
        m_controller->releaseHiddenPanel();
        QCOMPARE(m_panel->calls.last(), QStringLiteral("teardown"));
    }
};

QTEST_MAIN(TallowinControllerTest)
#include "tst_TallowinController.moc"
