/*
 * Decides from its arguments alone whether a key is withheld from its program and what the panel
 * does about it. routeKeyTap settles the broad cases first: the panel's own editing, the target, a
 * disabled trigger, modifiers and dead keys. What remains goes to routeShown for a visible panel,
 * while a hidden one opens only for a single letter, mark or number. The order also keeps the slow
 * focus query for the cases that cannot be settled without it.
 */
#include "KeyTapRouting.h"

namespace qb {

namespace {

KeyTapRoute take(KeyTapAction action, const QString &text = QString())
{
    return {true, action, text};
}

// Passing may still carry an action: the key reaches its program and the panel reacts too, as when
// it hides.
KeyTapRoute pass(KeyTapAction action = KeyTapAction::none)
{
    return {false, action, {}};
}

// The first Unicode scalar of a text, or 0 for an empty text.
char32_t firstScalar(const QString &text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

KeyTapRoute routeShown(const KeyTapKey &key, const KeyTapState &state)
{
    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return take(KeyTapAction::openSelected);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return take(KeyTapAction::toggleScope);
    // Space activates the selected item in the file manager: while the panel shows a query typed
    // there, it belongs to the query.
    case Qt::Key_Space:
        return state.openedFromFinder && !state.queryEmpty ? take(KeyTapAction::typeText, QStringLiteral(" ")) : pass();
    case Qt::Key_Backspace: return take(KeyTapAction::deleteBackward);
    case Qt::Key_Escape: return take(KeyTapAction::hide);
    // Left and right move between folders only while the query is empty; with text in it they
    // reach the file manager.
    case Qt::Key_Left: return state.queryEmpty ? take(KeyTapAction::goToParent) : pass();
    case Qt::Key_Right: return state.queryEmpty ? take(KeyTapAction::enterSelected) : pass();
    case Qt::Key_Down: return take(KeyTapAction::moveDown);
    case Qt::Key_Up: return take(KeyTapAction::moveUp);
    default: {
        const char32_t first = firstScalar(key.text);
        // Control characters, delete and the 0 that stands for a key without text are passed on.
        if (first >= 0x20 && first != 0x7F)
            return take(KeyTapAction::typeText, key.text);
        return pass();
    }
    }
}

} // namespace

bool isSingleAlphanumeric(const QString &text)
{
    const char32_t scalar = firstScalar(text);
    // The size is in UTF-16 units, so a scalar outside the basic plane needs 2. A letter followed
    // by a combining mark also has size 2, but its first scalar needs 1, so it is refused.
    if (scalar == 0 || text.size() != (QChar::requiresSurrogates(scalar) ? 2 : 1))
        return false;
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

KeyTapRoute routeKeyTap(const KeyTapKey &key, KeyTapTarget target, const KeyTapState &state,
                        const std::function<bool()> &textInputFocused)
{
    if (state.editing)
        return pass();
    if (target != KeyTapTarget::fileManager) {
        // A key typed into another program hides a panel opened by typing; that program gets it.
        if (target == KeyTapTarget::otherApp && state.visible && state.openedFromFinder)
            return pass(KeyTapAction::hide);
        return pass();
    }
    if (!state.visible && !state.typeTriggerEnabled)
        return pass();
    const bool command = key.modifiers.testFlag(Qt::ControlModifier);
    const bool control = key.modifiers.testFlag(Qt::MetaModifier);
    const bool option = key.modifiers.testFlag(Qt::AltModifier);
    if (state.visible && command) {
        if (control || option)
            return pass();
        switch (key.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return take(KeyTapAction::revealSelected);
        case Qt::Key_Down: return take(KeyTapAction::openSelected);
        case Qt::Key_Up: return take(KeyTapAction::goToParent);
        default: return pass();
        }
    }
    if (control || option || command)
        return pass();
    // A dead key goes where the letter it begins would go; that letter brings the text.
    if (key.composing) {
        // Withheld without an action. A visible panel decides this alone, and the focus is queried
        // only when it is hidden.
        if (state.visible || !textInputFocused())
            return take(KeyTapAction::none);
        return pass();
    }
    if (state.visible)
        return routeShown(key, state);
    // The cheap text test comes first, so other keys never cause a focus query.
    if (isSingleAlphanumeric(key.text) && !textInputFocused())
        return take(KeyTapAction::typeText, key.text);
    return pass();
}

} // namespace qb
