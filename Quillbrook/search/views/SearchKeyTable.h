#pragma once

#include "Clock.h"
#include "SearchScope.h"

#include <Qt>

namespace qb {

// What a key pressed in the search field does. Ctrl stands where the panel's shortcuts use the
// command key; other modifiers change nothing.
enum class SearchKeyAction {
    none,
    goToParent,
    moveUp,
    moveDown,
    openSelection,
    toggleScope, // reads the scope when it runs
    escape, // when it runs: clears a query that is there, else hides the panel
    revealSelection,
    enterSelection,
};

struct SearchKeyState {
    bool queryEmpty = true;
    SearchScope scope = SearchScope::currentFolder;
    bool selectedIsDirectory = false; // packages included
};

struct SearchKeyDecision {
    bool handled = false; // the field does not see the key
    SearchKeyAction action = SearchKeyAction::none;
    bool isReturn = false; // the press is a handled Return (guards the field's own submit)
    bool operator==(const SearchKeyDecision &) const = default;
};

SearchKeyDecision decideSearchKey(int key, Qt::KeyboardModifiers modifiers, const SearchKeyState &state);

// The field's submit action opens the selection only this long after a handled Return.
inline constexpr Seconds kSubmitAfterReturn = 250ms;

} // namespace qb
