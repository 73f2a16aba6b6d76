#pragma once

#include <QString>
#include <Qt>
#include <functional>

namespace qb {

// Where a key typed while the file manager may be in front was aimed.
enum class KeyTapTarget { fileManager, ownApp, otherApp };

// What the quick-search controller is asked to do with a key taken from the file manager.
enum class KeyTapAction {
    none,
    hide,
    typeText,
    deleteBackward,
    toggleScope,
    moveUp,
    moveDown,
    goToParent,
    enterSelected,
    openSelected,
    revealSelected,
};

// The controller's mirror flags and the type-to-search setting, as the key tap's thread reads them.
struct KeyTapState {
    bool visible = false;
    bool editing = false; // the panel's own field has the keyboard
    bool queryEmpty = true;
    bool openedFromFinder = false;
    bool typeTriggerEnabled = true;
};

struct KeyTapKey {
    Qt::Key key = Qt::Key(0);
    QString text; // what the key types, empty when nothing
    Qt::KeyboardModifiers modifiers;
    // A dead key that begins a combination; what it makes arrives with the next key.
    bool composing = false;
};

struct KeyTapRoute {
    bool take = false; // false: the key reaches its program
    KeyTapAction action = KeyTapAction::none;
    QString text; // for typeText
    bool operator==(const KeyTapRoute &) const = default;
};

// The routing of one key press. Ctrl stands where the panel's shortcuts use the command key, Alt
// for option and Meta for control; Shift changes nothing. `textInputFocused` is asked only for a
// letter or digit typed while the panel is hidden (a query of the focused element that may take
// up to 0.15 s).
KeyTapRoute routeKeyTap(const KeyTapKey &key, KeyTapTarget target, const KeyTapState &state,
                        const std::function<bool()> &textInputFocused);

// Exactly one Unicode scalar that is a letter, a mark or a number of any script.
bool isSingleAlphanumeric(const QString &text);

} // namespace qb
