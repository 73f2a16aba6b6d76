/*
 * Drives the switcher's state and panel through their public calls and reads the outcome back from
 * the view's cards, header, hints and scroll bar. Tests that need a window go through shown(),
 * which fills the state, shows the panel and returns the view the panel then holds. That reference
 * is good only until the panel is hidden or destroyed. Each test gets a new state and panel from
 * init(), while the language is shared by the whole process and is therefore set again there. The
 * frame test calls the layout function directly and shows nothing.
 */
#include "Loc.h"
#include "SampleWindows.h"
#include "SwitcherCard.h"
#include "SwitcherContentView.h"
#include "SwitcherLayout.h"
#include "SwitcherPanel.h"
#include "SwitcherState.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

QImage filled(QColor color)
{
    QImage image(400, 250, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

// The switcher's panel and views, offscreen: the grid's shape, the header, a click, scrolling
// to the selection, where the panel goes, and the panel in both languages.
class SwitcherPanelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<SwitcherState> m_state;
    std::unique_ptr<SwitcherPanel> m_panel;

    // Sets the card size, windows and selection before show(), so the panel comes up with all
    // three in place. The view is fetched last because a panel that has been hidden holds none.
    SwitcherContentView &shown(const WindowRecords &windows, int selected, QSize cardSize = {200, 128})
    {
        m_state->setCardSize(cardSize);
        m_state->setWindows(windows);
        m_state->setSelectedIndex(selected);
        m_panel->show();
        return *m_panel->view();
    }

private slots:
    void init()
    {
        // Loc is one shared object, and panelInBothLanguages() leaves it on its last row's
        // language. Without this line the Vietnamese texts expected by other tests would depend on
        // the order they run in.
        Loc::shared().setLanguage(AppLanguage::vi);
        m_state = std::make_unique<SwitcherState>();
        m_panel = std::make_unique<SwitcherPanel>(*m_state);
    }
    void cleanup()
    {
        m_panel.reset();
        m_state.reset();
    }

    void gridShape_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<QSize>("cardSize");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0 << QSize(200, 128) << 1 << 0;
        QTest::newRow("one") << 1 << QSize(200, 128) << 1 << 1;
        QTest::newRow("three") << 3 << QSize(200, 128) << 3 << 1;
        QTest::newRow("seven") << 7 << QSize(200, 128) << 5 << 2;
        QTest::newRow("seven small") << 7 << QSize(160, 100) << 5 << 2;
        // Five large columns would be wider than the panel's content.
        QTest::newRow("seven large") << 7 << QSize(260, 166) << 4 << 2;
    }
    void gridShape()
    {
        QFETCH(int, windows);
        QFETCH(QSize, cardSize);
        QFETCH(int, columns);
        QFETCH(int, rows);
        SwitcherContentView &view = shown(sampleWindows(windows), 0, cardSize);
        QCOMPARE(view.columnCount(), columns);
        QCOMPARE(view.cards().size(), windows);
        // Rows are counted by changes of y from one card to the next, which works because the
        // cards are listed row by row. For seven cards in five columns y changes at cards 0 and 5,
        // giving 2; with no cards the loop is skipped and the count stays 0.
        int lastRowTop = -1;
        int rowCount = 0;
        for (SwitcherCard *card : view.cards()) {
            QCOMPARE(card->width(), SwitcherLayout::columnWidth(cardSize));
            if (card->y() != lastRowTop) {
                lastRowTop = card->y();
                ++rowCount;
            }
        }
        QCOMPARE(rowCount, rows);
        QVERIFY(view.width() <= SwitcherLayout::kMaxContentWidth
                    + 2 * (SwitcherContentView::kOuterMargin + SwitcherContentView::kInnerMargin));
    }

    void panelFrame_data()
    {
        QTest::addColumn<QSize>("fitting");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("frame");
        // The 200 by 100 content is raised to 380 by 240 and then centred: x is (800 - 380) / 2 =
        // 210 and y is (600 - 240) / 2 = 180.
        QTest::newRow("small content is grown")
            << QSize(200, 100) << QRect(0, 0, 800, 600) << QRect(210, 180, 380, 240);
        // The screen's own origin is added to the centring: x is 1920 + (1280 - 500) / 2 = 2310.
        QTest::newRow("a second screen") << QSize(500, 300) << QRect(1920, 0, 1280, 1000) << QRect(2310, 350, 500, 300);
        // An empty screen rectangle still gives a place, the same one as centring on a 1440 by 900
        // area at the origin: (1440 - 500) / 2 = 470 and (900 - 300) / 2 = 300.
        QTest::newRow("no screen") << QSize(500, 300) << QRect() << QRect(470, 300, 500, 300);
        QTest::newRow("never clamped") << QSize(900, 700) << QRect(0, 0, 800, 600) << QRect(-50, -50, 900, 700);
    }
    void panelFrame()
    {
        QFETCH(QSize, fitting);
        QFETCH(QRect, screen);
        QFETCH(QRect, frame);
        QCOMPARE(SwitcherLayout::panelFrame(fitting, screen), frame);
    }

    void theHeaderNamesTheSelectedWindow_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("shownApp");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("counter");
        QTest::newRow("named") << "Mousepad"
                               << "a.txt" << 0 << "Mousepad"
                               << "a.txt"
                               << "1/4";
        QTest::newRow("unnamed") << ""
                                 << "" << 3 << "Ứng dụng"
                                 << "Không tiêu đề"
                                 << "4/4";
        QTest::newRow("outside the list") << "Mousepad"
                                          << "a.txt" << 4 << ""
                                          << ""
                                          << "";
    }
    void theHeaderNamesTheSelectedWindow()
    {
        QFETCH(QString, appName);
        QFETCH(QString, title);
        QFETCH(int, selected);
        QFETCH(QString, shownApp);
        QFETCH(QString, shownTitle);
        QFETCH(QString, counter);
        WindowRecords windows = sampleWindows(3);
        // Puts the window under test last for index 3 and first otherwise, so it is the selected
        // one for both 0 and 3. With it the list has four windows, indexes 0 to 3, which makes 4
        // the first index past the end.
        windows.insert(selected == 3 ? 3 : 0, WindowInfo::make({9, 9, {}, 9, appName, title, false}));
        SwitcherContentView &view = shown(windows, selected);
        QCOMPARE(view.header()->isVisible(), !counter.isEmpty());
        if (counter.isEmpty()) {
            for (SwitcherCard *card : view.cards())
                QVERIFY(!card->isSelected());
            return;
        }
        QCOMPARE(view.appNameText(), shownApp);
        QCOMPARE(view.titleText(), shownTitle);
        QCOMPARE(view.counterText(), counter);
        QCOMPARE(view.cards().at(selected)->titleText(), shownTitle);
    }

    void aClickPicksItsCardOnce()
    {
        QList<int> picks;
        SwitcherContentView &view = shown(sampleWindows(3), 0);
        QVERIFY(click(view.cards().at(2))); // no callback yet: nothing
        m_state->onPick = [&](int index) { picks << index; };
        QVERIFY(click(view.cards().at(2)));
        // Exactly one entry shows that the second click was reported once, and that the first,
        // made before there was a callback, was not kept and delivered later.
        QCOMPARE(picks, QList<int>{2});
    }

    void theSelectionIsScrolledIntoView()
    {
        // At this card size the grid has four columns, so twenty cards take five rows, more than
        // the scroll area shows at once.
        SwitcherContentView &view = shown(sampleWindows(20), 0, {260, 166});
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        QVERIFY(view.scrollArea()->height() <= SwitcherLayout::kMaxGridHeight);
        QCOMPARE(bar->value(), 0);
        m_state->setSelectedIndex(19);
        QVERIFY(bar->value() > 0);
        // Maps the card's corner into the viewport, so the offset made by scrolling is included.
        // The check below then asks for the whole card to be visible, not just an edge of it.
        const QRect card(view.cards().at(19)->mapTo(view.scrollArea()->viewport(), QPoint()),
                         view.cards().at(19)->size());
        QVERIFY(view.scrollArea()->viewport()->rect().contains(card));
        // Choosing the same card again leaves the scroll alone.
        bar->setValue(0);
        // The index does not change, so the view has nothing to follow and the bar stays at 0
        // although card 19 is out of sight again.
        m_state->setSelectedIndex(19);
        QCOMPARE(bar->value(), 0);
    }

    void aThumbnailArrivingRepaintsItsCard()
    {
        WindowRecords windows = sampleWindows(2);
        SwitcherContentView &view = shown(windows, 1);
        SwitcherCard *card = view.cards().at(0);
        // Half the card's width across, and 64 down from the padding, which is half of the default
        // card size's height of 128, so the sample falls inside the picture.
        const QPoint middle(card->width() / 2, SwitcherCard::kPadding + 64);
        QVERIFY(card->grab().toImage().pixelColor(middle) != QColor(Qt::red));
        windows.at(0)->setImage(filled(Qt::red));
        QCOMPARE(card->grab().toImage().pixelColor(middle), QColor(Qt::red));
        QCOMPARE(view.cards().at(0), card); // the grid was not rebuilt
    }

    void thePanelIsCentredAndReleasedOnHide()
    {
        shown(sampleWindows(2), 1);
        QVERIFY(m_panel->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(m_panel->view()->geometry().center(), screen.center());
        SwitcherContentView *view = m_panel->view();
        // orderOut() takes the panel off the screen but keeps its view, whereas hide() further
        // down also drops it. After hide() the pointer held here must not be used.
        m_panel->orderOut();
        QVERIFY(!m_panel->isVisible());
        m_panel->show();
        QCOMPARE(m_panel->view(), view); // kept for the next session
        m_panel->hide();
        QVERIFY(!m_panel->view());
        QVERIFY(!m_panel->isVisible());
    }

    void panelInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("meanings");
        QTest::addColumn<QString>("release");
        QTest::newRow("vi") << int(AppLanguage::vi) << QStringList{"tiếp", "lùi", "chọn", "huỷ"} << "thả Alt";
        QTest::newRow("en") << int(AppLanguage::en) << QStringList{"next", "back", "select", "cancel"} << "release Alt";
    }
    void panelInBothLanguages()
    {
        QFETCH(int, language);
        QFETCH(QStringList, meanings);
        QFETCH(QString, release);
        Loc::shared().setLanguage(AppLanguage(language));
        WindowRecords windows = sampleWindows(6);
        // Five colours for six windows: the last one is given no picture here, so the saved image
        // also shows a card as sampleWindows() left it.
        const QList<QColor> colors{QColor(70, 130, 180), QColor(46, 139, 87), QColor(205, 92, 92), QColor(218, 165, 32),
                                   QColor(106, 90, 205)};
        for (int i = 0; i < colors.size(); ++i)
            windows.at(i)->setImage(filled(colors.at(i)));
        SwitcherContentView &view = shown(windows, 1);
        QStringList shownMeanings;
        QStringList keys;
        for (const auto &[key, meaning] : view.hints()) {
            keys << key;
            shownMeanings << meaning;
        }
        QCOMPARE(shownMeanings, meanings);
        QCOMPARE(keys, (QStringList{"Alt Tab", "Shift Alt Tab", release, "Esc"}));
        QImage shot = view.grab().toImage();
        QVERIFY(!shot.isNull());
        // The language is part of the file name so that the second row does not overwrite the
        // first. A file that cannot be written makes save() return false and fails the test.
        QVERIFY(shot.save(test::outputFolder() + "/dock-switcher-" + rawValue(AppLanguage(language)) + ".png"));
    }
};

QTEST_MAIN(SwitcherPanelTest)
#include "tst_SwitcherPanel.moc"
