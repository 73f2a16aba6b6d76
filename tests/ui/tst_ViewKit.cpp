/*
 * Exercises small view building blocks: flow layout arithmetic, icon and card parts, rows,
 * rendered symbols, file dragging and kept shadows. A slot paired with a _data function runs once
 * for each row of that table and fetches the columns by name. Plain functions are compared with
 * exact numbers, while widgets are driven by clicks or hand-built events and then asked for their
 * state. The drag runner and the kept shadow images outlive a single test, so the tests that use
 * them set or clear that state first and reset it at the end.
 */
#include "CardBackground.h"
#include "ClosureMenuItem.h"
#include "Controls.h"
#include "FileDragSource.h"
#include "FlowLayout.h"
#include "IconTile.h"
#include "InfoRow.h"
#include "KeyCap.h"
#include "Loc.h"
#include "PermissionRow.h"
#include "Shapes.h"
#include "SettingsCard.h"
#include "StatusPill.h"
#include "Symbols.h"
#include "TestEnvironment.h"
#include "ToggleRow.h"
#include "VisualEffectView.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

// Test tables store their cells by metatype, so these template types are declared before addColumn
// and QFETCH use them. The commas-free single argument is what lets each one pass through the
// macro unchanged.
Q_DECLARE_METATYPE(QList<QSizeF>)
Q_DECLARE_METATYPE(QList<QRectF>)
Q_DECLARE_METATYPE(std::optional<qreal>)

class ViewKitTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    // The gap is 6. An expected width counts one gap after each child of the widest row and is
    // then capped at the limit. At 100, two children of 40 end at 86 and a third would end at 132,
    // so it wraps: the width is 2 times 46 = 92 and the height 20 + 6 + 20 = 46.
    void flowSize_data()
    {
        QTest::addColumn<std::optional<qreal>>("width");
        QTest::addColumn<QList<QSizeF>>("children");
        QTest::addColumn<QSizeF>("expected");
        const QList<QSizeF> three(3, QSizeF(40, 20));
        QTest::newRow("no children") << std::optional<qreal>(100) << QList<QSizeF>{} << QSizeF(0, 0);
        QTest::newRow("wraps at 100") << std::optional<qreal>(100) << three << QSizeF(92, 46);
        // With no width given the three children stay in one row, 3 times 46 = 138.
        QTest::newRow("unspecified width") << std::optional<qreal>() << three << QSizeF(138, 20);
        // An unspecified width still has a ceiling of 600, so a child of 700 is reported as 600.
        QTest::newRow("wide child capped") << std::optional<qreal>() << QList<QSizeF>{{700, 10}} << QSizeF(600, 10);
        // The second child ends exactly at 86, which still counts as fitting. The gap after it
        // would make 92, but the limit brings the width back to 86.
        QTest::newRow("exact fit stays") << std::optional<qreal>(86) << QList<QSizeF>{{40, 20}, {40, 20}}
                                         << QSizeF(86, 20);
        // The first row holds the children 10 and 30 tall and takes the larger, so the total is 30
        // + 6 + 15 = 51.
        QTest::newRow("rows as tall as tallest")
            << std::optional<qreal>(100) << QList<QSizeF>{{40, 10}, {40, 30}, {40, 15}} << QSizeF(92, 51);
    }
    void flowSize()
    {
        QFETCH(std::optional<qreal>, width);
        QFETCH(QList<QSizeF>, children);
        QFETCH(QSizeF, expected);
        QCOMPARE(flowSizeThatFits(width, children, 6), expected);
    }

    // Expected rectangles include the origin of the bounds and keep every child's own size. The
    // height of the bounds does not limit anything here: a row goes wherever the rows above it
    // end, plus the gap of 6.
    void flowPlacement_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QList<QSizeF>>("children");
        QTest::addColumn<QList<QRectF>>("expected");
        QTest::newRow("no children") << QRectF(0, 0, 100, 50) << QList<QSizeF>{} << QList<QRectF>{};
        QTest::newRow("three wrap") << QRectF(0, 0, 100, 50) << QList<QSizeF>(3, QSizeF(40, 20))
                                    << QList<QRectF>{{0, 0, 40, 20}, {46, 0, 40, 20}, {0, 26, 40, 20}};
        // The right limit is 10 + 100 = 110. The second child runs from 56 to 96; a third beside
        // it would end at 142, so it drops to y = 5 + 30 + 6 = 41. The 10 tall child stays at the
        // top of its row and is not centred against the 30 tall one.
        QTest::newRow("offset bounds, top-aligned rows")
            << QRectF(10, 5, 100, 50) << QList<QSizeF>{{40, 10}, {40, 30}, {40, 15}}
            << QList<QRectF>{{10, 5, 40, 10}, {56, 5, 40, 30}, {10, 41, 40, 15}};
        // Placement does not cap a child as the size calculation does: it keeps its 700 width past
        // the limit of 100, and as the first in its row it is not moved to another one.
        QTest::newRow("wide child alone, unwrapped")
            << QRectF(0, 0, 100, 50) << QList<QSizeF>{{700, 10}} << QList<QRectF>{{0, 0, 700, 10}};
        QTest::newRow("right edge exactly on limit") << QRectF(0, 0, 86, 50) << QList<QSizeF>{{40, 20}, {40, 20}}
                                                     << QList<QRectF>{{0, 0, 40, 20}, {46, 0, 40, 20}};
    }
    void flowPlacement()
    {
        QFETCH(QRectF, bounds);
        QFETCH(QList<QSizeF>, children);
        QFETCH(QList<QRectF>, expected);
        QCOMPARE(flowPlacements(bounds, children, 6), expected);
    }

    void flowLayoutPlacesWidgets()
    {
        QWidget host;
        auto *flow = new FlowLayout(6, &host);
        QList<Chip *> chips;
        for (const char *name : {"PNG", "JPEG", "WEBP", "HEIC", "TIFF", "GIF", "BMP"}) {
            chips << new Chip(QString::fromLatin1(name), Qt::blue, &host);
            flow->addWidget(chips.last());
        }
        // The width is the fixed input and the layout derives the height from it, so the number of
        // rows depends on how wide the chips turn out in the current font.
        host.resize(140, flow->heightForWidth(140));
        host.show();
        // Placing the layout directly makes the chip positions valid at once, with no need to wait
        // for a layout event.
        flow->setGeometry(host.rect());
        QCOMPARE(chips[0]->pos(), QPoint(0, 0));
        QVERIFY(chips.last()->y() > 0); // wrapped
        // QRect::right() is x + width - 1, so a chip flush with the edge gives 139 and passes. A
        // chip at x 0 is exempt, because one wider than the whole row has no better place to go.
        for (Chip *chip : chips)
            QVERIFY(chip->x() == 0 || chip->geometry().right() < 140);
    }

    // Every metric is a fixed share of the tile size: corner 0.28, glyph 0.48, shadow radius 0.14
    // and shadow offset 0.06. For 54 that gives 15.12, 25.92, 7.56 and 3.24. Changing one of these
    // shares means changing its column in all three rows.
    void iconTileScales_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("corner");
        QTest::addColumn<qreal>("glyph");
        QTest::addColumn<qreal>("shadowRadius");
        QTest::addColumn<qreal>("shadowOffset");
        QTest::newRow("54") << 54.0 << 15.12 << 25.92 << 7.56 << 3.24;
        QTest::newRow("26") << 26.0 << 7.28 << 12.48 << 3.64 << 1.56;
        QTest::newRow("34") << 34.0 << 9.52 << 16.32 << 4.76 << 2.04;
    }
    void iconTileScales()
    {
        QFETCH(qreal, size);
        const IconTileMetrics m = iconTileMetrics(size);
        QTEST(m.cornerRadius, "corner");
        QTEST(m.glyphSize, "glyph");
        QTEST(m.shadowRadius, "shadowRadius");
        QTEST(m.shadowOffset, "shadowOffset");
    }

    // The title alone decides whether a card has a header; a symbol without a title does not
    // create one. The footer depends only on its own text being present.
    void settingsCardParts_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<std::optional<QString>>("footer");
        QTest::addColumn<bool>("header");
        QTest::newRow("no title, symbol ignored")
            << std::optional<QString>() << std::optional<QString>("globe") << std::optional<QString>() << false;
        QTest::newRow("title only") << std::optional<QString>("Ngôn ngữ") << std::optional<QString>()
                                    << std::optional<QString>() << true;
        QTest::newRow("all") << std::optional<QString>("Ngôn ngữ") << std::optional<QString>("globe")
                             << std::optional<QString>("Chú thích") << true;
    }
    void settingsCardParts()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, symbol);
        QFETCH(std::optional<QString>, footer);
        SettingsCard card(title, symbol, footer);
        QTEST(card.hasHeader(), "header");
        QCOMPARE(card.hasFooter(), footer.has_value());
        // Only a titled card is searched for its label, since the lookup result is dereferenced at
        // once. The object name "cardTitle" is therefore part of what the card must keep.
        if (title)
            QCOMPARE(card.findChild<QLabel *>("cardTitle")->text(), *title);
    }

    // Without a status text the pill falls back to wording chosen by the granted flag; a given
    // text is shown verbatim. The request button follows the flag and never the text, so "Bị từ
    // chối" with granted true still has none.
    void permissionRowStates_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("request");
        QTest::newRow("granted") << true << std::optional<QString>() << "Đã cấp" << false;
        QTest::newRow("missing") << false << std::optional<QString>() << "Chưa cấp" << true;
        QTest::newRow("verbatim granted") << true << std::optional<QString>("Bị từ chối") << "Bị từ chối" << false;
        QTest::newRow("verbatim missing")
            << false << std::optional<QString>("Chưa cấp (tuỳ chọn)") << "Chưa cấp (tuỳ chọn)" << true;
    }
    void permissionRowStates()
    {
        QFETCH(bool, granted);
        QFETCH(std::optional<QString>, status);
        int requests = 0, opens = 0;
        PermissionRow row(
            QStringLiteral("Trợ năng"), QStringLiteral("Bắt buộc"), QStringLiteral("accessibility"), granted, status,
            QStringLiteral("Cấp quyền"), [&] { ++requests; }, [&] { ++opens; });
        QTEST(row.pill()->text(), "pill");
        // The pill's ok state comes from the flag too, even when the verbatim text says something
        // else.
        QCOMPARE(row.pill()->isOk(), granted);
        // A granted row has no request button at all, so requestButton() returns null and callers
        // have to check it. The settings button is there in both states.
        QTEST(row.requestButton() != nullptr, "request");
        QVERIFY(row.settingsButton());
        row.settingsButton()->click();
        QCOMPARE(opens, 1);
        if (row.requestButton()) {
            row.requestButton()->click();
            QCOMPARE(requests, 1);
        }
    }

    // Symbols are kept once rendered: any part of the request that changes the drawing gives
    // another pixmap, and a missing symbol stays missing (and reported) every time.
    void symbolPixmapsPerRequest_data()
    {
        // Each row differs from the base request (chevron.down, 12, black, normal weight, scale 2)
        // in a single part, so a part left out of the lookup key fails in the row named after it.
        // With alpha ignored, for example, the half transparent black would return the opaque
        // image.
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("other symbol") << "chevron.right" << 12.0 << QColor(Qt::black) << int(QFont::Normal) << 2.0;
        QTest::newRow("other size") << "chevron.down" << 16.0 << QColor(Qt::black) << int(QFont::Normal) << 2.0;
        QTest::newRow("other colour") << "chevron.down" << 12.0 << QColor(Qt::red) << int(QFont::Normal) << 2.0;
        QTest::newRow("other alpha") << "chevron.down" << 12.0 << QColor(0, 0, 0, 128) << int(QFont::Normal) << 2.0;
        QTest::newRow("other weight") << "chevron.down" << 12.0 << QColor(Qt::black) << int(QFont::Bold) << 2.0;
        QTest::newRow("other scale") << "chevron.down" << 12.0 << QColor(Qt::black) << int(QFont::Normal) << 1.0;
    }
    void symbolPixmapsPerRequest()
    {
        QFETCH(QString, symbol);
        QFETCH(qreal, points);
        QFETCH(QColor, color);
        QFETCH(int, weight);
        QFETCH(qreal, dpr);
        const QImage base = symbolPixmap("chevron.down", 12, Qt::black, QFont::Normal, 2.0).toImage();
        // Two null images compare equal, so without this check the repeat below would pass even if
        // nothing had been drawn.
        QVERIFY(!base.isNull());
        QCOMPARE(symbolPixmap("chevron.down", 12, Qt::black, QFont::Normal, 2.0).toImage(), base);
        const QPixmap other = symbolPixmap(symbol, points, color, QFont::Weight(weight), dpr);
        QVERIFY(other.toImage() != base);
        QCOMPARE(other.devicePixelRatio(), dpr);

        // Asking twice shows that a failed lookup is not silently remembered: each call has to
        // produce its own warning, and an expected message that does not arrive fails the test.
        for (int i = 0; i < 2; ++i) {
            QTest::ignoreMessage(QtWarningMsg, "no icon for the symbol \"no.such.symbol\"");
            QVERIFY(symbolPixmap("no.such.symbol", 12, Qt::black).isNull());
        }
    }

    // Rich text shows a symbol named by its address, drawn in the colour the address gives; an
    // unknown symbol shows nothing.
    void symbolsShowInRichText()
    {
        // Renders a label with the symbol between two letters and counts the pixels that are
        // exactly red. Blended edge pixels do not count, and the letters use the label's own text
        // colour, so what is counted comes from the image.
        const auto redPixels = [](const QString &symbol) {
            // The address is escaped because it sits inside a quoted HTML attribute, where a raw
            // ampersand or quote would change how it is parsed.
            QLabel label(QStringLiteral("a <img src=\"%1\" width=\"24\" height=\"24\"> b")
                             .arg(symbolImageUrl(symbol, 20, Qt::red).toString().toHtmlEscaped()));
            label.setTextFormat(Qt::RichText);
            const QImage shown = label.grab().toImage();
            int red = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    red += shown.pixelColor(x, y) == QColor(Qt::red);
            return red;
        };
        QVERIFY(redPixels(QStringLiteral("pin.fill")) > 20);
        QTest::ignoreMessage(QtWarningMsg, "no icon for the symbol \"no.such.symbol\"");
        QCOMPARE(redPixels(QStringLiteral("no.such.symbol")), 0);
    }

    void disabledToggleIgnoresClicks()
    {
        // The last two arguments start this row switched on and disabled, so a click that got
        // through would show both as a change of state and as a signal.
        ToggleRow row(QStringLiteral("Bật"), std::nullopt, std::nullopt, true, true);
        int changes = 0;
        connect(&row, &ToggleRow::toggled, this, [&] { ++changes; });
        row.show();
        QTest::mouseClick(row.toggle(), Qt::LeftButton);
        QVERIFY(row.isOn());
        QCOMPARE(changes, 0);
        // The counter example: an enabled row that starts off. It adds to the same counter, so the
        // final 1 also shows that the disabled row contributed nothing.
        ToggleRow live(QStringLiteral("Bật"), std::nullopt, std::nullopt, false);
        connect(&live, &ToggleRow::toggled, this, [&] { ++changes; });
        live.show();
        QTest::mouseClick(live.toggle(), Qt::LeftButton);
        QVERIFY(live.isOn());
        QCOMPARE(changes, 1);
    }

    void smallBlocks()
    {
        StepRow step(12, QStringLiteral("Bước"));
        QCOMPARE(step.badgeText(), QStringLiteral("12"));
        KeyCap cap(QStringLiteral("A"));
        QCOMPARE(cap.width(), 24);
        // Both widths are the content width plus 14: 10 + 14 = 24 and 30 + 14 = 44.
        QCOMPARE(keyCapWidth(10), 24.0);
        QCOMPARE(keyCapWidth(30), 44.0);
        ShortcutRow shortcut({QStringLiteral("⌘")}, QStringLiteral("Mở"));
        // The key column is 128 wide even with a single key in it.
        QCOMPARE(shortcut.keyColumn()->width(), 128);
        QCOMPARE(shortcut.keyColumn()->findChildren<KeyCap *>().size(), 1);
        InfoRow plain(QStringLiteral("Build"), QStringLiteral("34"), false);
        InfoRow selectable(QStringLiteral("Bundle ID"), QStringLiteral("?"), true);
        QVERIFY(!plain.isSelectable());
        QVERIFY(selectable.isSelectable());
        StatusPill ok(true, QStringLiteral("Đã cấp")), missing(false, QStringLiteral("Chưa cấp"));
        QVERIFY(ok.color() != missing.color());
    }

    // The handler runs inside trigger(), so the count can be checked right after without spinning
    // the event loop.
    void closureMenuItemRunsHandler()
    {
        int runs = 0;
        ClosureMenuItem item(QStringLiteral("Mở"), [&] { ++runs; });
        item.trigger();
        QCOMPARE(runs, 1);
    }

    // apply() returns a mask of the properties it wrote, comparing the new effect with the last
    // one applied. The constructor counts as the first application, so handing in the same effect
    // again writes nothing.
    void visualEffectWritesOnlyChanges()
    {
        VisualEffect effect{Material::sidebar, BlendingMode::behindWindow, MaterialState::active, false};
        VisualEffectView view(effect);
        QCOMPARE(view.apply(effect), 0);
        effect.state = MaterialState::inactive;
        QCOMPARE(view.apply(effect), int(VisualEffectView::stateProperty));
        effect.material = Material::hudWindow;
        effect.emphasized = true;
        // The state changed in the previous call is already in place, so only the two newly
        // changed properties appear in the mask.
        QCOMPARE(view.apply(effect), VisualEffectView::materialProperty | VisualEffectView::emphasisProperty);
    }

    // The threshold is the straight-line distance and must be exceeded, not just reached. (2.8,
    // 2.8) is about 3.96 away and stays a click, though its sides add up to 5.6; (3, 3) is about
    // 4.24 away and drags.
    void dragThreshold_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("drags");
        QTest::newRow("4 across") << QPointF(4, 0) << false;
        QTest::newRow("4.1 across") << QPointF(4.1, 0) << true;
        QTest::newRow("diagonal under 4") << QPointF(2.8, 2.8) << false;
        QTest::newRow("diagonal over 4") << QPointF(3, 3) << true;
    }
    void dragThreshold()
    {
        QFETCH(QPointF, to);
        QTEST(dragThresholdExceeded(QPointF(0, 0), to), "drags");
    }

    // Frames are 64 square and centred on the pointer, so the first starts at 100 - 32 = 68. Each
    // further item shifts by 4 both ways until the fifth; from there on frames share the offset 16
    // and icon index 4, so a large selection does not spread any further.
    void dragImageOffsets()
    {
        const QList<QRectF> frames = dragItemFrames(QPointF(100, 100), 8);
        QCOMPARE(frames.size(), 8);
        const QList<qreal> offsets{0, 4, 8, 12, 16, 16, 16, 16};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(frames[i], QRectF(68 + offsets[i], 68 + offsets[i], 64, 64));
            QCOMPARE(dragIconIndex(i), std::min(i, 4));
        }
    }

    // Inside, the answer is a copy whatever the move flag says. Outside, a requested move offers
    // move together with generic, while a copy stays a plain copy.
    void dragOperationMasks_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("mask");
        const int copy = int(DragOperation::copy);
        QTest::newRow("inside, move") << true << true << copy;
        QTest::newRow("inside, copy") << true << false << copy;
        QTest::newRow("outside, move") << false << true << int(DragOperation::move) + int(DragOperation::generic);
        QTest::newRow("outside, copy") << false << false << copy;
    }
    void dragOperationMasks()
    {
        QFETCH(bool, inside);
        QFETCH(bool, move);
        QTEST(int(dragOperationMask(inside, move)), "mask");
    }

    void dragViewClicksAndDrags()
    {
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(i));
            QVERIFY(test::writeFile(path, "x"));
            urls << QUrl::fromLocalFile(path);
        }
        FileDragView view;
        view.resize(100, 100);
        view.show();
        QList<Qt::KeyboardModifiers> clicks;
        int doubles = 0;
        QList<Qt::DropAction> ended;
        Qt::DropActions offered;
        QList<QUrl> dragged;
        DragPayload payload{urls, {}, true};
        // Captures the payload by reference, so assigning to the variable later changes what the
        // view is given on the next press and drag.
        view.setPayloadProvider([&] { return payload; });
        view.setOnClick([&](Qt::KeyboardModifiers m) { clicks << m; });
        view.setOnDoubleClick([&] { ++doubles; });
        view.setOnDragEnded([&](const DragPayload &p, Qt::DropAction a) {
            QCOMPARE(p, payload);
            ended << a;
        });
        // The runner takes the place of the real drag: it records what was offered and returns at
        // once with a fixed result, which the view must pass on to the drag-ended callback. It
        // refers to locals of this test, so it has to be removed before they go out of scope.
        FileDragView::setDragRunner([&](QDrag *drag, Qt::DropActions supported) {
            offered = supported;
            dragged = drag->mimeData()->urls();
            return Qt::MoveAction;
        });

        // A press moved exactly 4 is still a click.
        QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
        QTest::mouseMove(&view, QPoint(14, 10));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(14, 10));
        QCOMPARE(clicks, QList<Qt::KeyboardModifiers>{Qt::ShiftModifier});
        QVERIFY(ended.isEmpty());

        // A double click reports the click, then the double click.
        clicks.clear();
        // Sends each event by hand to control the exact sequence of a double click: press,
        // release, double click, release. The second release must not be reported as another
        // click.
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), Qt::LeftButton, buttons, {});
            QApplication::sendEvent(&view, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(doubles, 1);

        // Further than 4 starts the drag; the release after it reports nothing.
        clicks.clear();
        // Built by hand because QTest's mouse functions take whole-pixel points, while this drag
        // needs to end at 14.1, just 4.1 from the press. Both events are sent again below for the
        // empty payload.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(&view, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(14.1, 10), view.mapToGlobal(QPointF(14.1, 10)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&view, &move);
        // The drag runs to its end inside the move event, so the result is already here when
        // sendEvent returns.
        QCOMPARE(ended, QList<Qt::DropAction>{Qt::MoveAction});
        QCOMPARE(dragged, urls);
        // This payload has its last field set to true, and outside the application it is offered
        // as a move or a link, with copy left out.
        QCOMPARE(offered, Qt::DropActions(Qt::MoveAction | Qt::LinkAction));
        QCOMPARE(view.currentPayload(), payload);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(15, 10));
        QVERIFY(clicks.isEmpty());

        // An empty payload starts nothing and the release reports no click.
        payload = {};
        ended.clear();
        QApplication::sendEvent(&view, &press);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(15, 10));
        QVERIFY(ended.isEmpty());
        QVERIFY(clicks.isEmpty());
        FileDragView::setDragRunner({});
    }

    // A receiver may ask for the dropped data after the drag returned and its view is gone, so
    // drags outlive their views; those never finished do not pile up past the latest eight.
    void dragsOutliveTheirViewsAndOnlyTheLatestAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(test::writeFile(path, "x"));
        // A QPointer turns null when its object is destroyed, which lets the test see which drags
        // are still alive without owning them.
        QList<QPointer<QDrag>> drags;
        FileDragView::setDragRunner([&](QDrag *drag, Qt::DropActions) {
            drags << drag;
            return Qt::CopyAction;
        });
        // Nine drags are one more than the eight that are kept. Each view is deleted right after
        // its drag, so a drag owned by its view would be gone by the time the pointers are
        // checked.
        for (int i = 0; i < 9; ++i) {
            auto *view = new FileDragView;
            view->resize(100, 100);
            view->setPayloadProvider([&] { return DragPayload{{QUrl::fromLocalFile(path)}, {}, false}; });
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)),
                              Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(view, &press);
            QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), view->mapToGlobal(QPointF(30, 10)), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
            delete view;
        }
        FileDragView::setDragRunner({});
        QCOMPARE(drags.size(), 9);
        // The ninth drag pushed out the oldest. The other eight must be alive and still able to
        // hand over their files.
        QVERIFY(!drags.first());
        for (const QPointer<QDrag> &drag : drags.mid(1)) {
            QVERIFY(drag);
            QCOMPARE(drag->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        }
    }

    // A closed window's card shadows go at the next relief; a hidden window that is kept keeps
    // its own, so it shows again without blurring them anew.
    void goneWidgetsLeaveNoShadows()
    {
        // Starts from an empty store, so that the first measurement below belongs to this card
        // alone.
        releaseShadowImages();
        auto *closed = new CardBackground(12);
        closed->resize(300, 120);
        // Grabbing paints the card without showing a window, and painting is what creates the
        // shadow.
        closed->grab();
        const qsizetype closedKiB = keptShadowKiB();
        QVERIFY(closedKiB > 0);
        CardBackground kept(12);
        // A different size from the first card gives this one a shadow of its own, so the two
        // amounts can be told apart by subtraction.
        kept.resize(200, 90);
        kept.grab();
        kept.hide();
        const qsizetype keptKiB = keptShadowKiB() - closedKiB;
        QVERIFY(keptKiB > 0);
        delete closed;
        // Being hidden is not being gone: only the deleted card's share may disappear, leaving
        // exactly what the second card added.
        releaseShadowImagesOfGoneWidgets();
        QCOMPARE(keptShadowKiB(), keptKiB);
        releaseShadowImages();
    }

    // A list's selected row casts the same shadow wherever the row is: one image serves them all.
    void oneShapeKeepsOneShadowWherever()
    {
        releaseShadowImages();
        QImage canvas(420, 900, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        // The first row sets the reference amount. The rows after it repeat the same size, corner,
        // colour, blur and offset and differ only in their y position.
        drawShadow(painter, continuousRect(QRectF(8, 0, 400, 42), 11), QColor(0, 90, 200, 80), 5, QPointF(0, 2));
        const qsizetype oneKiB = keptShadowKiB();
        // Rows lie 44 apart, so the last starts at 836 and ends at 878, inside the 900 high
        // canvas. Storing shadows by position instead of shape would make the kept amount grow
        // with each row.
        for (int row = 1; row < 20; ++row)
            drawShadow(painter, continuousRect(QRectF(8, row * 44.0, 400, 42), 11), QColor(0, 90, 200, 80), 5,
                       QPointF(0, 2));
        QCOMPARE(keptShadowKiB(), oneKiB);
        releaseShadowImages();
    }
};

// The test class is declared in a source file, so its generated meta-object code has to be
// included after it, below this line.
QTEST_MAIN(ViewKitTest)
#include "tst_ViewKit.moc"
