/*
 * Checks layout arithmetic and card choices by calling free-standing functions with plain values,
 * without a simulated desktop or a panel. `zoneOf` finds the dock zone that holds a button,
 * `panelSize` bounds the content's size, and `panelOrigin` turns button, zone, screen, free area
 * and size into a position. For cards, a record is built from a few flags, and its content,
 * placeholder text and badge are compared with one table row. The tests share nothing but the
 * language, so they can run in any order.
 */
#include "CardContent.h"
#include "CurrentLanguage.h"
#include "PreviewPlacement.h"
#include "SimElement.h"
#include "WindowInfo.h"

#include <QTest>

using namespace qb;

// The preview panel's rules that need no pixels: where it goes beside its button, how large it
// may be, and what each card shows.
class PreviewLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    // Once for the whole class is enough, as no test here changes the language; the placeholder
    // and badge texts below are Vietnamese.
    void initTestCase() { detail::storeCurrentLanguage(AppLanguage::vi); }

    void thePanelSitsBesideItsButton_data()
    {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QRect>("zone");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        const QRect screen(0, 0, 1280, 800);
        const QSize panel(400, 200);
        // x is the button's middle less half the panel: 600 + 75 - 200 = 475. y is the button's
        // top less the gap and the height: 772 - 4 - 200 = 568.
        QTest::newRow("bottom panel: centred 4 px above")
            << QRect(600, 772, 150, 26) << QRect(0, 770, 1280, 30) << screen << QRect(0, 0, 1280, 770) << panel
            << QPoint(475, 568);
        // The gap alone would give 2 + 26 + 4 = 32, but the free area starts at 30 and the panel
        // keeps 8 px inside it, so y becomes 38.
        QTest::newRow("top panel: below, 8 px inside the free area")
            << QRect(600, 2, 150, 26) << QRect(0, 0, 1280, 30) << screen << QRect(0, 30, 1280, 770) << panel
            << QPoint(475, 38);
        // Beside the button x would be 2 + 44 + 4 = 50; the free area's edge plus 8 gives 56 and
        // wins. y centres on the button: 300 + 20 - 100 = 220.
        QTest::newRow("left panel: to the right, centred") << QRect(2, 300, 44, 40) << QRect(0, 0, 48, 800) << screen
                                                           << QRect(48, 0, 1232, 800) << panel << QPoint(56, 220);
        // The mirror case: 1234 - 4 - 400 = 830 would come too close to the dock, so x is held at
        // 1232 - 8 - 400 = 824.
        QTest::newRow("right panel: to the left, kept off it")
            << QRect(1234, 300, 44, 40) << QRect(1232, 0, 48, 800) << screen << QRect(0, 0, 1232, 800) << panel
            << QPoint(824, 220);
        // Centring gives 30 - 200 = -170, which is off the screen, so x is held at 8.
        QTest::newRow("button at the screen's left edge") << QRect(0, 772, 60, 26) << QRect(0, 770, 1280, 30) << screen
                                                          << QRect(0, 0, 1280, 770) << panel << QPoint(8, 568);
        QTest::newRow("hidden panel: the bottom rule")
            << QRect(600, 772, 150, 26) << QRect() << screen << screen << panel << QPoint(475, 568);
        // 772 - 4 - 900 gives -132. No position fits 900 px into 800, so the top edge is kept at 8
        // and the excess runs off the bottom.
        QTest::newRow("taller than the screen: the top bound wins")
            << QRect(600, 772, 150, 26) << QRect(0, 770, 1280, 30) << screen << QRect(0, 0, 1280, 770)
            << QSize(400, 900) << QPoint(475, 8);
        // Coordinates are those of the whole desktop, so the result includes the screen's offset
        // of 1280: 1900 + 75 - 200 = 1775.
        QTest::newRow("second screen to the right")
            << QRect(1900, 1042, 150, 26) << QRect(1280, 1040, 1920, 40) << QRect(1280, 0, 1920, 1080)
            << QRect(1280, 0, 1920, 1040) << panel << QPoint(1775, 838);
        // With null rectangles there are no bounds to hold the panel to, and the position stays as
        // the bottom rule computed it.
        QTest::newRow("no screen: as placed")
            << QRect(600, 772, 150, 26) << QRect() << QRect() << QRect() << panel << QPoint(475, 568);
    }
    void thePanelSitsBesideItsButton()
    {
        QFETCH(QRect, button);
        QFETCH(QRect, zone);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        QCOMPARE(PreviewPlacement::panelOrigin(button, zone, screen, available, size), origin);
    }

    void thePanelsSize_data()
    {
        QTest::addColumn<QSize>("fitting");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("small content grows to the minimum")
            << QSize(100, 80) << QRect(0, 0, 1280, 770) << QSize(260, 150);
        // Width is limited to the free width less 24, here 1280 - 24 = 1256. Height has a minimum
        // but no such limit: 900 stays although only 770 are free.
        QTest::newRow("a long row is narrowed to the screen, its height kept")
            << QSize(2000, 900) << QRect(0, 0, 1280, 770) << QSize(1256, 900);
        // The minimum is applied before the limit: 100 grows to 260, then 200 - 24 cuts it to 176.
        // In the other order the panel would be wider than the screen.
        QTest::newRow("a tiny screen beats the minimum") << QSize(100, 80) << QRect(0, 0, 200, 200) << QSize(176, 150);
    }
    void thePanelsSize()
    {
        QFETCH(QSize, fitting);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(PreviewPlacement::panelSize(fitting, available), size);
    }

    void theZoneOfAButton()
    {
        const QList<QRect> zones{QRect(0, 0, 1280, 30), QRect(0, 770, 1280, 30)};
        QCOMPARE(PreviewPlacement::zoneOf(QRect(600, 772, 150, 26), zones), zones.at(1));
        // A button at y 400 lies in neither strip and gets a null rectangle, the same value the
        // "hidden panel" row above passes as its zone.
        QVERIFY(PreviewPlacement::zoneOf(QRect(600, 400, 150, 26), zones).isNull());
    }

    void whatACardShows_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<QString>("captureReason");
        QTest::addColumn<CardContent>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<CardBadge>("badge");
        const QString noComposite
            = QStringLiteral("Máy chủ X không có phần mở rộng Composite nên không chụp được cửa sổ.");
        // Content and badge are decided separately: the image replaces the placeholder, yet the
        // badge still says that the window is minimized.
        QTest::newRow("an image wins, also for a minimized window")
            << true << true << true << false << QString() << CardContent::image << QString() << CardBadge::minimized;
        QTest::newRow("minimized") << false << true << true << false << QString() << CardContent::minimized
                                   << QStringLiteral("Đã thu nhỏ – click để mở lại") << CardBadge::minimized;
        QTest::newRow("on its way") << false << false << true << false << QString() << CardContent::loading << QString()
                                    << CardBadge::none;
        // The reason given for the missing capture is itself the card's text, so the user reads
        // why there is no picture.
        QTest::newRow("no capture says why") << false << false << true << false << noComposite << CardContent::noCapture
                                             << noComposite << CardBadge::none;
        // A tab that has a window id loads like an ordinary window and differs only in its badge.
        // The next row drops the id, and with it the prospect of a picture.
        QTest::newRow("the selected tab loads")
            << false << false << true << true << QString() << CardContent::loading << QString() << CardBadge::tab;
        QTest::newRow("a background tab") << false << false << false << true << QString() << CardContent::backgroundTab
                                          << QStringLiteral("Tab nền") << CardBadge::tab;
        QTest::newRow("nothing to show") << false << false << false << false << QString() << CardContent::noImage
                                         << QStringLiteral("Không có ảnh") << CardBadge::none;
    }
    void whatACardShows()
    {
        QFETCH(bool, image);
        QFETCH(bool, minimized);
        QFETCH(bool, hasWindow);
        QFETCH(bool, tab);
        QFETCH(QString, captureReason);
        QFETCH(CardContent, content);
        QFETCH(QString, text);
        QFETCH(CardBadge, badge);
        WindowFields fields;
        // Only `windowID` tells whether there is a window to picture; `ownerWindow` stays 21 even
        // for a background tab.
        fields.windowID = hasWindow ? 21 : 0;
        fields.ownerWindow = 21;
        fields.isMinimized = minimized;
        // A bare element will do: its presence is what marks the record as a tab.
        if (tab)
            fields.tabElement = SimElement::make();
        const std::shared_ptr<WindowInfo> record = WindowInfo::make(fields);
        if (image) {
            QImage picture(40, 30, QImage::Format_RGB32);
            // A new `QImage` has uninitialised pixels, so it is filled before use.
            picture.fill(Qt::gray);
            record->setImage(picture);
        }
        QCOMPARE(cardContent(*record, captureReason), content);
        // Uses the expected content, which the comparison above has just shown to equal the
        // computed one.
        QCOMPARE(cardPlaceholderText(content, captureReason), text);
        QCOMPARE(cardBadge(*record), badge);
    }

    void badgesSayWhatTheyMark()
    {
        QCOMPARE(cardBadgeText(CardBadge::minimized), QStringLiteral("Đã thu nhỏ"));
        QCOMPARE(cardBadgeText(CardBadge::tab), QStringLiteral("Tab"));
        // "No badge" has an empty text, so a caller can ask for the text without checking the
        // badge first.
        QVERIFY(cardBadgeText(CardBadge::none).isEmpty());
    }
};

QTEST_MAIN(PreviewLayoutTest)
#include "tst_PreviewLayout.moc"
