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

} // namespace qb
