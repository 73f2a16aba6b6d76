/*
 * Drives a real `PreviewPanel` over a simulated desktop and checks both sides: the cards it shows
 * and what happens to the windows. `init` opens four windows, builds records for three of them,
 * and connects panel, loader and counters. A test then shows the records, enters, leaves or clicks
 * cards, and reads the dock's window list. Work on the windows goes through the loader and delays
 * run on the dock's clock, so `settle()` or `wait()` has to come before a check of the desktop.
 */
#include "Loc.h"
#include "PreviewContentView.h"
#include "PreviewPanel.h"
#include "SimDock.h"
#include "SimElement.h"
#include "UserInput.h"
#include "WindowCard.h"
#include "WindowLoader.h"

#include <QTest>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

constexpr QRect kButton{300, 572, 120, 26};

// The handler only reports success and changes nothing. Tests learn of a press from
// `performedActions()`.
std::shared_ptr<SimElement> tabButton(const QString &title)
{
    auto tab = std::make_shared<SimElement>();
    tab->set(ax::role, QStringLiteral("AXRadioButton"));
    tab->set(ax::title, title);
    tab->onAction(AXAction::press, [] { return true; });
    return tab;
}

} // namespace

// The preview panel on the simulated desktop: its cards, what they do to the windows, the peek
// and what it brings back, and how the panel looks in both languages.
class PreviewPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::SimDock> m_dock;
    std::unique_ptr<WindowLoader> m_loader;
    // Holds a reference to the loader and uses the dock's settings, so it must be destroyed before
    // both.
    std::unique_ptr<PreviewPanel> m_panel;
    std::shared_ptr<SimElement> m_firstTab;
    std::shared_ptr<SimElement> m_secondTab;
    WindowRecords m_records; // editor 1, editor 2, file manager 3 (two tabs, the first selected)
    int m_shown = 0;
    int m_hidden = 0;

    void settle() { m_loader->drain(); }

    // The clock is simulated, so no real time passes. Advancing comes first because a timer that
    // fires may hand work to the loader, which the drain then finishes.
    void wait(Seconds seconds)
    {
        m_dock->time.advance(seconds);
        settle();
    }

    DockItemInfo item() const { return {QStringLiteral("mousepad"), QStringLiteral("Mousepad"), 11, kButton, 1}; }

    // Asks the simulated desktop and not the panel, so it tells whether the window itself is gone,
    // not merely its card.
    bool isOpen(DesktopWindowId id) const
    {
        const QList<DesktopWindow> windows = m_dock->windows.windows();
        return std::any_of(windows.begin(), windows.end(), [id](const DesktopWindow &w) { return w.id == id; });
    }
    bool isMinimized(DesktopWindowId id) const
    {
        for (const DesktopWindow &window : m_dock->windows.windows())
            if (window.id == id)
                return window.minimized;
        // A window that is not in the list also reads as not minimized; use `isOpen` to tell the
        // two apart.
        return false;
    }

    void showAll()
    {
        m_panel->show(item(), m_records);
        settle();
    }

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        m_dock = std::make_unique<test::SimDock>();
        m_dock->open(1, 11, QStringLiteral("mousepad"), QStringLiteral("notes.txt"), kButton);
        m_dock->open(2, 11, QStringLiteral("mousepad"), QStringLiteral("todo.txt"));
        m_dock->open(3, 12, QStringLiteral("Thunar"), QStringLiteral("Documents"));
        m_dock->open(4, 13, QStringLiteral("xterm"), QStringLiteral("shell"));
        // The terminal has no record and so no card. Being active at the start, it is the window a
        // peek must bring back, and any change of the active window shows that the panel acted.
        QVERIFY(m_dock->windows.activate(4).ok());
        m_firstTab = tabButton(QStringLiteral("Documents"));
        m_secondTab = tabButton(QStringLiteral("Music"));
        // Each record gives window id, owner window, tab element, pid, program, title and the
        // minimized flag. The last has window id 0 but owner 3: a background tab that can be acted
        // on only through its owner and its element.
        m_records = {
            WindowInfo::make({1, 1, {}, 11, QStringLiteral("Mousepad"), QStringLiteral("notes.txt"), false}),
            WindowInfo::make({2, 2, {}, 11, QStringLiteral("Mousepad"), QStringLiteral("todo.txt"), false}),
            WindowInfo::make({3, 3, m_firstTab, 12, QStringLiteral("Thunar"), QStringLiteral("Documents"), false}),
            WindowInfo::make({0, 3, m_secondTab, 12, QStringLiteral("Thunar"), QStringLiteral("Music"), false}),
        };
        m_loader = std::make_unique<WindowLoader>();
        m_panel = std::make_unique<PreviewPanel>(*m_loader, m_dock->settings);
        m_panel->dockZones = [] { return QList<QRect>{test::SimDock::kPanel}; };
        // Qt Test uses one object for all tests, so the counters keep their values unless they are
        // reset here.
        m_shown = m_hidden = 0;
        m_panel->onShown = [this] { ++m_shown; };
        m_panel->onHidden = [this] { ++m_hidden; };
    }

    void cleanup()
    {
        // The order matters: the panel refers to the loader and to the dock's settings, so it goes
        // first and the dock last.
        m_panel.reset();
        m_loader.reset();
        m_records.clear();
        m_dock.reset();
    }

    void showPutsOneCardPerRecordAboveTheButton()
    {
        m_panel->show(item(), m_records.mid(0, 2));
        QCOMPARE(m_panel->view()->cards().size(), 2);
        // One pixel of slack covers integer rounding, since `QRect::center()` rounds down for even
        // widths.
        QVERIFY(std::abs(m_panel->visibleFrame()->center().x() - kButton.center().x()) <= 1);
        showAll(); // another button while the panel is up
        const std::optional<QRect> frame = m_panel->visibleFrame();
        QVERIFY(frame);
        QCOMPARE(m_shown, 2);
        QCOMPARE(m_panel->view()->cards().size(), 4);
        QCOMPARE(m_panel->view()->countText(), QString("4")); // tabs count one each
        // `QRect::bottom()` is one less than the real lower edge. With the button's top at 572,
        // the panel's `bottom()` is 567, its edge 568, and 4 px remain as the gap.
        QCOMPARE(frame->bottom() + 1 + 4, kButton.top());

        // The size setting is changed while the panel is up and checked after the next show.
        m_dock->settings.setValue(AppSettings::Key::tlThumbSize, TLThumbSize::small);
        showAll();
        QCOMPARE(m_shown, 3);
        QCOMPARE(m_panel->view()->cards().first()->width(), 160);
        // Every card is in reach without scrolling when the screen is wide enough.
        QCOMPARE(m_panel->visibleFrame()->width(), m_panel->view()->sizeHint().width());

        m_panel->show(item(), {}); // nothing to show hides
        QVERIFY(!m_panel->visibleFrame());
        // Three shows but a single hide: replacing the cards of a visible panel is not reported as
        // hiding it.
        QCOMPARE(m_hidden, 1);
        m_panel->hide();
        QCOMPARE(m_hidden, 1); // hiding a hidden panel reports nothing
    }

    void tooManyCardsForTheScreenScroll()
    {
        WindowRecords many;
        for (int i = 0; i < 6; ++i)
            many << m_records.first();
        m_dock->settings.setValue(AppSettings::Key::tlThumbSize, TLThumbSize::large);
        m_panel->show(item(), many);
        // The same limit as in `panelSize`: the screen's 800 less 24 gives 776. Centred on the
        // button at 360, the left edge would be 360 - 388 = -28, hence the check that it is kept
        // at 8 or more.
        QCOMPARE(m_panel->visibleFrame()->width(), 800 - 24);
        QVERIFY(m_panel->visibleFrame()->left() >= 8);
    }

    void clickingACardFocusesItsWindowAndHides()
    {
        showAll();
        WindowCard *card = m_panel->view()->cards().at(1);
        QVERIFY(click(card, card->rect().center()));
        // The click only starts the focusing; the window becomes active once the loader's work is
        // done.
        settle();
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(2));
        QVERIFY(!m_panel->visibleFrame());
        // Hiding also empties the state, so no records stay behind for a panel that is not
        // visible.
        QVERIFY(m_panel->state().windows().isEmpty());
    }

    void minimizeButtonMinimizesWithoutBringingTheOldWindowBack()
    {
        showAll();
        m_panel->state().cardEntered(m_records.at(1));
        wait(PreviewPanel::kPeekDelay); // the peek brought window 2 forward
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(2));
        WindowCard *card = m_panel->view()->cards().at(0);
        // `isVisibleTo(card)` asks about the button within its card. It is hidden here because the
        // pointer is on another card, and entering this one reveals it.
        QVERIFY(!card->minimizeButton()->isVisibleTo(card));
        m_panel->state().cardEntered(card->window());
        QVERIFY(card->minimizeButton()->isVisibleTo(card));
        QVERIFY(click(card->minimizeButton()));
        // Waits a full peek delay after the click, so that a peek still pending for this card, or
        // a late return to the old window, would have happened before the checks.
        wait(PreviewPanel::kPeekDelay);
        QVERIFY(!m_panel->visibleFrame());
        QVERIFY(isMinimized(1));
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(2)); // xterm was not activated again
    }

    // Closing takes the whole window, so each of its tab cards goes with it.
    void closingATabCardRemovesEveryCardOfItsWindow()
    {
        showAll();
        // The background tab, with window id 0, is chosen on purpose: closing has to reach window
        // 3 through the owner. Two of the four cards then go, which leaves a count of 2.
        WindowCard *tabCard = m_panel->view()->cards().at(3);
        m_panel->state().cardEntered(tabCard->window());
        QVERIFY(click(tabCard->closeButton()));
        settle();
        QVERIFY(!isOpen(3));
        QVERIFY(m_panel->visibleFrame());
        QCOMPARE(m_panel->view()->countText(), QString("2"));
        QStringList titles;
        for (const auto &record : m_panel->state().windows())
            titles << record->title();
        QCOMPARE(titles, QStringList({"notes.txt", "todo.txt"}));

        // No `settle()` follows these calls, so the cards, and with the last one the panel, have
        // to go without waiting for the loader to be drained.
        m_panel->close(m_records.at(0));
        m_panel->close(m_records.at(1));
        QVERIFY(!m_panel->visibleFrame()); // the last card closed
        QCOMPARE(m_hidden, 1);
    }

    void restingOnACardPeeksAndLeavingBringsTheOldWindowBack()
    {
        showAll();
        PreviewState &state = m_panel->state();
        state.cardEntered(m_records.at(0));
        // Must stay shorter than `PreviewPanel::kPeekDelay`; otherwise this first rest would
        // already peek and the check for window 4 below would fail.
        wait(200ms);
        state.cardLeft(m_records.at(0));
        state.cardEntered(m_records.at(1)); // swept across the first card
        wait(200ms);
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(4));
        wait(PreviewPanel::kPeekDelay);
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(2));
        QVERIFY(m_panel->visibleFrame()); // a peek keeps the panel up
        state.cardLeft(m_records.at(1));
        // The hover ends at once, but the old window returns only after a further wait, which
        // leaves time to move on to another card.
        QVERIFY(state.hoveredID().isNull());
        wait(PreviewPanel::kPeekDelay);
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(4));
    }

    void aLeaveAfterAnotherCardTookTheHoverChangesNothing()
    {
        showAll();
        PreviewState &state = m_panel->state();
        state.cardEntered(m_records.at(0));
        state.cardEntered(m_records.at(1));
        // The leave of the old card can arrive after the enter of the new one. It may clear the
        // hover only if that card still holds it; otherwise the new card would lose its highlight.
        state.cardLeft(m_records.at(0));
        QCOMPARE(state.hoveredID(), m_records.at(1)->id());
    }

    void peekingAtABackgroundTabSelectsTheOldTabAgainOnHide()
    {
        showAll();
        m_panel->peek(m_records.at(3));
        m_panel->peek(m_records.at(2)); // the same window: the first tab stays the one to restore
        settle();
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(3));
        // Peeking at the first tab may press it as well, so the presses so far are counted first.
        // Hiding must then add exactly one, the press that selects the old tab again.
        const qsizetype pressesBefore = m_firstTab->performedActions().size();
        m_panel->hide();
        settle();
        QCOMPARE(m_firstTab->performedActions().size(), pressesBefore + 1);
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(4));
    }

    void peekTurnedOffNeverRaises()
    {
        // Set before the cards are shown, so the enter below is the first event that could start a
        // peek.
        m_panel->setPeekEnabled(false);
        showAll();
        m_panel->state().cardEntered(m_records.at(1));
        wait(1s);
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(4));
    }

    void teardownReleasesTheWindowAndTheNextShowBuildsIt()
    {
        showAll();
        // Tearing down a visible panel counts as hiding it. `view()` is null until the next show,
        // so a view pointer must not be kept across this call.
        m_panel->teardown();
        QCOMPARE(m_panel->view(), nullptr);
        QCOMPARE(m_hidden, 1);
        showAll();
        QVERIFY(m_panel->view());
        QVERIFY(m_panel->visibleFrame());
    }

    void panelInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("minimizeTip");
        QTest::newRow("vi") << int(AppLanguage::vi) << QString("Click để chuyển") << QString("Thu nhỏ");
        QTest::newRow("en") << int(AppLanguage::en) << QString("Click to switch") << QString("Minimize");
    }
    void panelInBothLanguages()
    {
        QFETCH(int, language);
        QFETCH(QString, hint);
        QFETCH(QString, minimizeTip);
        // The panel already exists but has not been shown yet, so its texts must follow the
        // language in force at the show. `init` sets Vietnamese again for the next row.
        Loc::shared().setLanguage(AppLanguage(language));
        QImage thumbnail(400, 300, QImage::Format_RGB32);
        thumbnail.fill(QColor(70, 130, 180));
        m_records.at(0)->setImage(thumbnail);
        // Together with the picture on the first record, this puts an image card, a minimized card
        // and two tab cards into one screenshot.
        m_records.replace(1, WindowInfo::make({2, 2, {}, 11, "Mousepad", "todo.txt", true}));
        showAll();
        m_panel->state().cardEntered(m_records.at(0));
        QCOMPARE(m_panel->view()->hintText(), hint);
        QCOMPARE(m_panel->view()->cards().first()->minimizeButton()->toolTip(), minimizeTip);
        QImage shot = m_panel->view()->grab().toImage();
        QVERIFY(!shot.isNull());
        // The language is part of the file name, so the second row does not overwrite the picture
        // of the first.
        QVERIFY(shot.save(test::outputFolder() + "/dock-preview-panel-" + rawValue(AppLanguage(language)) + ".png"));
    }
};

QTEST_MAIN(PreviewPanelTest)
#include "tst_PreviewPanel.moc"
