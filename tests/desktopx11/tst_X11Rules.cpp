/*
 * Checks the pure functions behind the X11 code by comparing their results with fixed values, so a
 * change to a mapping or a boundary shows up as a failing row. Most tests are pairs: Qt Test calls
 * the slot ending in _data first to fill a table, then runs the slot of the same name once per
 * row, and QFETCH reads the columns by name. The class holds no fields, so no test depends on
 * another or on their order.
 */
#include "X11DragProbe.h"
#include "X11InputMonitor.h"
#include "X11Keys.h"
#include "X11Properties.h"

#include <QTest>

#include <X11/X.h>
#include <X11/keysym.h>

using namespace qb;

// The X11 back end's own rules that need no X server: key names, modifier masks, grab variants
// and window frames.
class X11RulesTest : public QObject
{
    Q_OBJECT
private slots:
    void keysMapBothWays_data()
    {
        // QFETCH needs the exact type declared for the column, which is why the rows cast enum
        // values and keysym macros to int and qulonglong.
        QTest::addColumn<int>("key");
        QTest::addColumn<qulonglong>("keysym");
        // Qt names letter keys by their capital, while the expected keysym is the unshifted,
        // lower-case one.
        QTest::newRow("letter") << int(Qt::Key_A) << qulonglong(XK_a);
        QTest::newRow("last letter") << int(Qt::Key_Z) << qulonglong(XK_z);
        QTest::newRow("digit") << int(Qt::Key_7) << qulonglong(XK_7);
        QTest::newRow("Tab") << int(Qt::Key_Tab) << qulonglong(XK_Tab);
        // Qt::Key_Enter is the keypad key; the main one is Qt::Key_Return, so this row must pair
        // with XK_KP_Enter and not XK_Return.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << qulonglong(XK_KP_Enter);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << qulonglong(XK_BackSpace);
        QTest::newRow("Down") << int(Qt::Key_Down) << qulonglong(XK_Down);
        QTest::newRow("grave") << int(Qt::Key_QuoteLeft) << qulonglong(XK_grave);
    }
    // Both directions are checked on the same row, so a key added to only one of the two mappings
    // fails here.
    void keysMapBothWays()
    {
        QFETCH(int, key);
        QFETCH(qulonglong, keysym);
        QCOMPARE(qulonglong(keysymForKey(Qt::Key(key))), keysym);
        QCOMPARE(int(keyForKeysym(keysym)), key);
    }

    // Left and right keysyms share one Qt key, so the way back cannot restore the side. That is
    // why these are checked one way, outside the round-trip table.
    void rightHandModifiersCountAsTheirKind()
    {
        QCOMPARE(keyForKeysym(XK_Alt_R), Qt::Key_Alt);
        QCOMPARE(keyForKeysym(XK_Control_R), Qt::Key_Control);
        QVERIFY(releasesModifier(XK_Alt_R, Qt::AltModifier));
        // Meta counts as Alt when released, although Qt::MetaModifier itself maps to Mod4, the
        // Super row below.
        QVERIFY(releasesModifier(XK_Meta_L, Qt::AltModifier));
        QVERIFY(!releasesModifier(XK_Shift_L, Qt::AltModifier));
        QVERIFY(!releasesModifier(XK_Tab, Qt::AltModifier));
    }

    void modifiersMapBothWays_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("mask");
        QTest::newRow("none") << 0 << 0u;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << uint(ShiftMask);
        QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier) << uint(ControlMask | Mod1Mask);
        QTest::newRow("Super") << int(Qt::MetaModifier) << uint(Mod4Mask);
    }
    void modifiersMapBothWays()
    {
        QFETCH(int, modifiers);
        QFETCH(uint, mask);
        QCOMPARE(modifierMask(Qt::KeyboardModifiers(modifiers)), mask);
        QCOMPARE(int(modifiersFromState(mask)), modifiers);
        // Caps Lock, Num Lock and the buttons say nothing about the modifiers.
        QCOMPARE(int(modifiersFromState(mask | LockMask | Mod2Mask | Button1Mask)), modifiers);
    }

    void grabsCoverShiftCapsAndNumLock_data()
    {
        QTest::addColumn<uint>("base");
        QTest::addColumn<uint>("numLock");
        QTest::addColumn<int>("count");
        // Shift, Caps Lock and Num Lock may each be up or down, giving 2 x 2 x 2 = 8 masks. An
        // optional bit that is zero, equal to another or already in the base must not double the
        // list, hence 4 in the rows that have one.
        QTest::newRow("Num Lock on Mod2") << 0u << uint(Mod2Mask) << 8;
        QTest::newRow("no Num Lock key") << 0u << 0u << 4;
        QTest::newRow("Num Lock sharing Lock's bit") << 0u << uint(LockMask) << 4;
        QTest::newRow("with Alt") << uint(Mod1Mask) << uint(Mod2Mask) << 8;
        QTest::newRow("Shift already required") << uint(ShiftMask) << uint(Mod2Mask) << 4;
    }
    void grabsCoverShiftCapsAndNumLock()
    {
        QFETCH(uint, base);
        QFETCH(uint, numLock);
        QFETCH(int, count);
        const QList<unsigned int> masks = grabVariants(base, numLock);
        QCOMPARE(masks.size(), count);
        QVERIFY(masks.contains(base));
        // The variant with all the optional bits set at once must be there too, not just each bit
        // alone.
        QVERIFY(masks.contains(base | ShiftMask | LockMask | numLock));
        // A variant may add bits but must keep the required ones, or the grab would fire without
        // its modifier.
        for (unsigned int mask : masks)
            QCOMPARE(mask & base, base);
    }

    void keysTypeTheirText_data()
    {
        QTest::addColumn<qulonglong>("keysym");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << qulonglong(XK_a) << QStringLiteral("a");
        QTest::newRow("capital") << qulonglong(XK_A) << QStringLiteral("A");
        QTest::newRow("Latin-1") << qulonglong(XK_eacute) << QStringLiteral("é");
        // Characters outside the older keysym sets are encoded as 0x1000000 plus the Unicode code
        // point, here U+01B0.
        QTest::newRow("Vietnamese ư") << qulonglong(0x10001b0) << QStringLiteral("ư");
        // Keys that Qt could report as control characters must give no text. QCOMPARE treats a
        // null and an empty QString as equal, so either result passes.
        QTest::newRow("Escape types nothing") << qulonglong(XK_Escape) << QString();
        QTest::newRow("Return types nothing") << qulonglong(XK_Return) << QString();
        QTest::newRow("Delete types nothing") << qulonglong(XK_Delete) << QString();
        QTest::newRow("an arrow types nothing") << qulonglong(XK_Left) << QString();
    }
    void keysTypeTheirText()
    {
        QFETCH(qulonglong, keysym);
        QFETCH(QString, text);
        QCOMPARE(keysymText(keysym), text);
    }

    void framesAddTheDecorations()
    {
        const QRect client(100, 80, 640, 480);
        // The extents come as left, right, top, bottom: x is 100 - 4 = 96, y is 80 - 24 = 56, the
        // width 640 + 4 + 4 = 648 and the height 480 + 24 + 4 = 508.
        QCOMPARE(frameWithExtents(client, {4, 4, 24, 4}), QRect(96, 56, 648, 508));
        QCOMPARE(frameWithExtents(client, {}), client);
        QCOMPARE(frameWithExtents(client, {1, 2}), client); // malformed: left as it is
    }

    void draggedUrlsAnswerOnlyTheirOwnDrag_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<quint64>("answered");
        QTest::addColumn<qint64>("waited");
        QTest::addColumn<bool>("kept");
        QTest::newRow("this drag, in time") << true << quint64(5000) << qint64(3) << true;
        // The limit is inclusive: an answer that took exactly kUrlTimeoutMs is kept, and one
        // millisecond more drops it.
        QTest::newRow("at the time-out") << true << quint64(5000) << X11DragProbe::kUrlTimeoutMs << true;
        QTest::newRow("too late") << true << quint64(5000) << X11DragProbe::kUrlTimeoutMs + 1 << false;
        QTest::newRow("an earlier drag's answer") << true << quint64(4000) << qint64(3) << false;
        QTest::newRow("the drag is over") << false << quint64(5000) << qint64(3) << false;
    }

    void draggedUrlsAnswerOnlyTheirOwnDrag()
    {
        QFETCH(bool, dragging);
        QFETCH(quint64, answered);
        QFETCH(qint64, waited);
        QFETCH(bool, kept);
        // The fixed 5000 identifies the current drag; an answer carrying another value, such as
        // 4000, is dropped however quickly it came.
        QCOMPARE(X11DragProbe::keepsAnswer(dragging, 5000, answered, waited), kept);
    }

    void aBatchOfStepsIsTracedBackFromWhereThePointerEnded_data()
    {
        QTest::addColumn<QList<QPointF>>("steps");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::newRow("one step") << QList<QPointF>{{5, 0}} << QList<QPoint>{{100, 50}};
        // The steps sum to (15, 2), so the trail starts from (100, 50) - (15, 2) = (85, 48). That
        // start is not listed; the first point is the one after the first step, (115, 48), and the
        // last is the known end.
        QTest::newRow("a shake") << QList<QPointF>{{30, 0}, {30, 0}, {-40, 2}, {-40, 0}, {35, 0}}
                                 << QList<QPoint>{{115, 48}, {145, 48}, {105, 50}, {65, 50}, {100, 50}};
        // The sum stays fractional and only the points are rounded: from 98.8 the steps reach
        // 99.2, 99.6 and 100, which round to 99, 100 and 100. The repeated point is listed once.
        // Rounding each 0.4 step by itself would lose the movement.
        QTest::newRow("fractions add up")
            << QList<QPointF>{{0.4, 0}, {0.4, 0}, {0.4, 0}} << QList<QPoint>{{99, 50}, {100, 50}};
        // Steps without movement still yield the end point, so the trail is not empty here.
        QTest::newRow("still steps once") << QList<QPointF>{{0, 0}, {0, 0}} << QList<QPoint>{{100, 50}};
    }

    void aBatchOfStepsIsTracedBackFromWhereThePointerEnded()
    {
        QFETCH(QList<QPointF>, steps);
        QFETCH(QList<QPoint>, points);
        QCOMPARE(X11InputMonitor::trail(QPoint(100, 50), steps), points);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(X11RulesTest)
#include "tst_X11Rules.moc"
