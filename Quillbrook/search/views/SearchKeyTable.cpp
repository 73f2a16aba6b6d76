/*
 * Turns a key, its modifiers and a snapshot of the search state into a decision, without side
 * effects; the caller runs the action. A default decision leaves the key to the text field.
 */
#include "SearchKeyTable.h"

namespace qb {

SearchKeyDecision decideSearchKey(int key, Qt::KeyboardModifiers modifiers, const SearchKeyState &state)
{
    using A = SearchKeyAction;
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const auto handled = [](A action, bool isReturn = false) { return SearchKeyDecision{true, action, isReturn}; };
    switch (key) {
    case Qt::Key_Up: return handled(command ? A::goToParent : A::moveUp);
    case Qt::Key_Down: return handled(command ? A::openSelection : A::moveDown);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return handled(A::toggleScope);
    case Qt::Key_Escape: return handled(A::escape);
    // The flag lets the caller time this press. Keypad Enter is Qt::Key_Enter, so it falls to the
    // default case and stays with the field.
    case Qt::Key_Return: return handled(command ? A::revealSelection : A::openSelection, true);
    // Left stays unhandled while there is query text, so it can still move the caret.
    case Qt::Key_Left:
        if (state.queryEmpty && state.scope == SearchScope::currentFolder)
            return handled(A::goToParent);
        return {};
    case Qt::Key_Right:
        if (state.queryEmpty && state.selectedIsDirectory)
            return handled(A::enterSelection);
        return {};
    default: return {};
    }
}

} // namespace qb
