#pragma once

#include <QList>
#include <QString>
#include <Qt>

namespace qb {

// A key with the modifiers that must be held (Ctrl, Alt, Meta; Shift where it matters).
struct KeyChord {
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers modifiers;
    bool operator==(const KeyChord &) const = default;
};

// The letters a–z and digits 0–9 without modifiers: what typing a name into a window sends.
QList<KeyChord> letterAndDigitChords();

// Stands for every key that types a printable character in the current keyboard layout (any of
// its groups, with or without Shift), dead keys included, without Ctrl, Alt or Meta. What such
// a key types, a dead key's combination included, arrives as the intercepted key's text.
KeyChord printableKeys();

} // namespace qb
