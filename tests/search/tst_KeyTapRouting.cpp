/*
 * Feeds routeKeyTap one key press at a time, together with a described panel state, and compares
 * its answer with the table row. QTest runs each _data method first to build the rows, then calls
 * the method of the same name once per row, so the cases share no state. A row's state letters
 * become a KeyTapState, and its fieldFocused value is handed over through a callback whose calls
 * are counted. A second, smaller table checks isSingleAlphanumeric, which the routing test also
 * uses to decide when that callback may have been called.
 */
#include "KeyTapRouting.h"

#include <QTest>

using namespace qb;

// Makes both types usable as column types: addColumn and QFETCH pass values through Qt's meta-type
// system. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(KeyTapTarget)
Q_DECLARE_METATYPE(KeyTapAction)

// The routing of keys typed while the file manager is in front, as one table: which keys are
// taken from it, what the panel is asked to do, and what reaches the file manager untouched.
class KeyTapRoutingTest : public QObject
{
    Q_OBJECT
private slots:
    // A row streams its values in the order of the addColumn calls below: six inputs, then the two
    // expected results. A new column therefore needs a value at the same place in each row.
    void routing_data()
    {
        // Key and modifiers travel as int, because a streamed value must have exactly its column's
        // type. That is why rows write int(Qt::Key_A) and the modifier constants are ints, which
        // keeps (ctrl | alt) an int as well. String literals become QString by themselves.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<KeyTapTarget>("target");
        QTest::addColumn<QString>("state"); // letters: v visible, e editing, q query typed, f opened from the
                                            // file manager, o type-to-search off
        QTest::addColumn<bool>("fieldFocused"); // a text field of the file manager has the keyboard
        // Take and action are independent. A held dead key is taken with no action, while a key
        // typed in another program can hide the panel and still go through.
        QTest::addColumn<bool>("take");
        QTest::addColumn<KeyTapAction>("action");

        using A = KeyTapAction;
        const auto fm = KeyTapTarget::fileManager, own = KeyTapTarget::ownApp, other = KeyTapTarget::otherApp;
        const int none = 0, ctrl = Qt::ControlModifier, alt = Qt::AltModifier, meta = Qt::MetaModifier,
                  shift = Qt::ShiftModifier;
        // The return type is spelled out because a lambda would otherwise return by value, and the
        // values must be streamed into the very row that newRow registered.
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        // Hidden panel.
        row("hidden: a letter opens it") << int(Qt::Key_A) << "a" << none << fm << "" << false << true << A::typeText;
        row("hidden: a capital") << int(Qt::Key_A) << "A" << shift << fm << "" << false << true << A::typeText;
        row("hidden: a digit") << int(Qt::Key_7) << "7" << none << fm << "" << false << true << A::typeText;
        row("hidden: é as one scalar") << int(Qt::Key_Eacute) << "é" << none << fm << "" << false << true
                                       << A::typeText;
        // Punctuation does not open a hidden panel, though the same dash is typed into one already
        // shown; see "a dash is typed" further down.
        row("hidden: a dash reaches it") << int(Qt::Key_Minus) << "-" << none << fm << "" << false << false << A::none;
        row("hidden: a dot reaches it") << int(Qt::Key_Period) << "." << none << fm << "" << false << false << A::none;
        row("hidden: into its location bar") << int(Qt::Key_A) << "a" << none << fm << "" << true << false << A::none;
        row("hidden: with Ctrl") << int(Qt::Key_A) << "a" << ctrl << fm << "" << false << false << A::none;
        row("hidden: with Alt") << int(Qt::Key_A) << "a" << alt << fm << "" << false << false << A::none;
        row("hidden: with Meta") << int(Qt::Key_A) << "a" << meta << fm << "" << false << false << A::none;
        row("hidden: setting off") << int(Qt::Key_A) << "a" << none << fm << "o" << false << false << A::none;
        row("hidden: arrows reach it") << int(Qt::Key_Down) << "" << none << fm << "" << false << false << A::none;
        row("hidden: Return reaches it") << int(Qt::Key_Return) << "\r" << none << fm << "" << false << false
                                         << A::none;
        row("hidden: another program") << int(Qt::Key_A) << "a" << none << other << "" << false << false << A::none;
        // The key code is unknown here, so the decision has to come from the text.
        row("hidden: ư opens it") << int(Qt::Key_unknown) << "ư" << none << fm << "" << false << true << A::typeText;
        row("hidden: _ reaches it") << int(Qt::Key_Underscore) << "_" << shift << fm << "" << false << false << A::none;
        // A dead key waits with the letter it begins: taken where that letter would be.
        row("hidden: a dead key is held") << int(Qt::Key_Dead_Acute) << "" << none << fm << "" << false << true << A::none;
        row("hidden: a dead key into its location bar")
            << int(Qt::Key_Dead_Acute) << "" << none << fm << "" << true << false << A::none;
        row("hidden: a dead key, setting off") << int(Qt::Key_Dead_Acute) << "" << none << fm << "o" << false << false
                                               << A::none;
        // With the panel shown, a dead key is held while its own text is still empty, unlike F5
        // below, which also types nothing but passes.
        row("shown: a dead key is held") << int(Qt::Key_Dead_Hook) << "" << none << fm << "vfq" << false << true
                                         << A::none;
        row("shown: _ is typed") << int(Qt::Key_Underscore) << "_" << shift << fm << "vf" << false << true
                                 << A::typeText;
        row("shown: ệ is typed") << int(Qt::Key_unknown) << "ệ" << none << fm << "vfq" << false << true << A::typeText;
        // Shown from the file manager.
        row("↓ moves") << int(Qt::Key_Down) << "" << none << fm << "vf" << false << true << A::moveDown;
        // Shift does not stop an arrow from moving the selection, whereas Alt or Meta lets the
        // arrow through.
        row("↑ moves") << int(Qt::Key_Up) << "" << shift << fm << "vf" << false << true << A::moveUp;
        // Space activates the selected item in the file manager: it reaches it unless it continues a
        // query typed there.
        row("Space, empty query, reaches it") << int(Qt::Key_Space) << " " << none << fm << "vf" << false << false
                                              << A::none;
        row("Space continues a query typed there") << int(Qt::Key_Space) << " " << none << fm << "vfq" << false
                                                   << true << A::typeText;
        // Differs from the row above just by the missing f: a query exists, but the panel was not
        // opened from the file manager, so Space keeps its meaning there.
        row("Space, query typed in the panel, reaches it")
            << int(Qt::Key_Space) << " " << none << fm << "vq" << false << false << A::none;
        row("hidden: Space reaches it") << int(Qt::Key_Space) << " " << none << fm << "" << false << false << A::none;
        row("Ctrl+C reaches it") << int(Qt::Key_C) << "c" << ctrl << fm << "vf" << false << false << A::none;
        row("Ctrl+↓ opens") << int(Qt::Key_Down) << "" << ctrl << fm << "vf" << false << true << A::openSelected;
        row("Ctrl+Return reveals") << int(Qt::Key_Return) << "\r" << ctrl << fm << "vf" << false << true
                                   << A::revealSelected;
        row("Ctrl+Enter reveals") << int(Qt::Key_Enter) << "\r" << ctrl << fm << "vf" << false << true
                                  << A::revealSelected;
        row("Ctrl+↑ goes up") << int(Qt::Key_Up) << "" << ctrl << fm << "vfq" << false << true << A::goToParent;
        // Ctrl+↑ alone goes to the parent; adding Alt makes it a different shortcut, which is left
        // to the file manager.
        row("Ctrl+Alt+↑ reaches it") << int(Qt::Key_Up) << "" << (ctrl | alt) << fm << "vf" << false << false
                                     << A::none;
        row("Meta+↓ reaches it") << int(Qt::Key_Down) << "" << meta << fm << "vf" << false << false << A::none;
        row("Alt+↓ reaches it") << int(Qt::Key_Down) << "" << alt << fm << "vf" << false << false << A::none;
        row("Return opens") << int(Qt::Key_Return) << "\r" << none << fm << "vf" << false << true << A::openSelected;
        row("Tab switches scope") << int(Qt::Key_Tab) << "\t" << none << fm << "vf" << false << true << A::toggleScope;
        row("Backspace deletes") << int(Qt::Key_Backspace) << "\b" << none << fm << "vfq" << false << true
                                 << A::deleteBackward;
        row("Escape hides with a query") << int(Qt::Key_Escape) << "\x1b" << none << fm << "vfq" << false << true
                                         << A::hide;
        // The next four rows differ in the q letter: ← and → browse folders while the query is
        // empty and pass through once something is typed.
        row("← empty query: parent") << int(Qt::Key_Left) << "" << none << fm << "vf" << false << true << A::goToParent;
        row("← with a query reaches it") << int(Qt::Key_Left) << "" << none << fm << "vfq" << false << false << A::none;
        row("→ empty query: enter") << int(Qt::Key_Right) << "" << none << fm << "vf" << false << true
                                    << A::enterSelected;
        row("→ with a query reaches it") << int(Qt::Key_Right) << "" << none << fm << "vfq" << false << false
                                         << A::none;
        row("a dash is typed") << int(Qt::Key_Minus) << "-" << none << fm << "vf" << false << true << A::typeText;
        // The text is not empty, so testing for emptiness alone would type this character into the
        // query.
        row("a control character reaches it")
            << int(Qt::Key_unknown) << "\x7f" << none << fm << "vf" << false << false << A::none;
        row("a key typing nothing reaches it")
            << int(Qt::Key_F5) << "" << none << fm << "vf" << false << false << A::none;
        // The o letter stops a hidden panel from being opened by typing, but leaves the keys of a
        // shown one routed.
        row("shown, setting off: still routed")
            << int(Qt::Key_Down) << "" << none << fm << "vfo" << false << true << A::moveDown;
        // The panel's field has the keyboard, or the key goes elsewhere.
        row("editing: every key passes") << int(Qt::Key_Down) << "" << none << fm << "vfe" << false << false << A::none;
        // The key is not taken, so the other program still receives it while the panel hides.
        // Without f, as in the next row, the panel stays.
        row("another program hides it") << int(Qt::Key_A) << "a" << none << other << "vf" << false << false << A::hide;
        row("another program, shown from the tray")
            << int(Qt::Key_A) << "a" << none << other << "v" << false << false << A::none;
        row("our own windows") << int(Qt::Key_Down) << "" << none << own << "vf" << false << false << A::none;
    }
    // Rebuilds the typed arguments from the row's plain values, routes the key once, and compares
    // take, action and text.
    void routing()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(KeyTapTarget, target);
        QFETCH(QString, state);
        QFETCH(bool, fieldFocused);
        QFETCH(bool, take);
        QFETCH(KeyTapAction, action);
        // The order follows KeyTapState's fields. The third and fifth are negated, since q means
        // the query is not empty and o means the setting is off: "vfq" gives true, false, false,
        // true, true, and "" gives false, false, true, false, true.
        const KeyTapState flags{state.contains(u'v'), state.contains(u'e'), !state.contains(u'q'), state.contains(u'f'),
                                !state.contains(u'o')};
        // Counts the calls of the focus callback, so that the last check can reject a question
        // asked when it was not needed.
        int asked = 0;
        // Dead keys carry no text in the table, so they are recognised by their key code:
        // Key_Dead_Acute and Key_Dead_Hook both lie within this range.
        const bool composing = key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
        const KeyTapRoute route
            = routeKeyTap({Qt::Key(key), text, Qt::KeyboardModifiers(modifiers), composing}, target, flags, [&] {
                  ++asked;
                  return fieldFocused;
              });
        QCOMPARE(route.take, take);
        QCOMPARE(route.action, action);
        // Text accompanies typeText alone: Return arrives with "\r", yet its route must carry an
        // empty string.
        QCOMPARE(route.text, action == KeyTapAction::typeText ? text : QString());
        // The file manager's focused element is asked only for a candidate character while hidden.
        QVERIFY(asked == 0 || (!flags.visible && (isSingleAlphanumeric(text) || composing)));
    }

    // The rows separate three things that are easily confused: UTF-16 units, Unicode scalars and
    // visible characters. The count that matters is of scalars.
    void singleAlphanumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("letter") << "a" << true;
        QTest::newRow("digit") << "7" << true;
        QTest::newRow("é precomposed") << "é" << true;
        // Looks like one character but is two scalars, so it is refused, while the precomposed é
        // above is accepted.
        QTest::newRow("e and a combining accent") << QString("e\u0301") << false;
        // A single combining mark counts, although it is neither a letter nor a digit.
        QTest::newRow("a lone combining mark") << QString("\u0301") << true;
        QTest::newRow("CJK") << "語" << true;
        // One scalar stored as two UTF-16 units, so a test for size() == 1 would wrongly refuse
        // it. The emoji below is a pair too, but is refused for what it is.
        QTest::newRow("outside the BMP") << QString("𝐀") << true;
        QTest::newRow("emoji") << QString("😀") << false;
        QTest::newRow("two letters") << "ab" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << " " << false;
        QTest::newRow("punctuation") << "-" << false;
    }
    void singleAlphanumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(isSingleAlphanumeric(text), expected);
    }
};

// Runs without a GUI application, so no display is needed; the key and modifier constants come
// from Qt Core.
QTEST_GUILESS_MAIN(KeyTapRoutingTest)
#include "tst_KeyTapRouting.moc"
