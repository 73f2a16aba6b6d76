/*
 * Builds chords without modifiers, counting through Qt's consecutive key codes.
 */
#include "KeyChord.h"

namespace qb {

QList<KeyChord> letterAndDigitChords()
{
    QList<KeyChord> chords;
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        chords.append(KeyChord{Qt::Key(key), {}});
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        chords.append(KeyChord{Qt::Key(key), {}});
    return chords;
}

KeyChord printableKeys()
{
    // Key_unknown serves as a marker here, not as a key to grab.
    return KeyChord{Qt::Key_unknown, {}};
}

} // namespace qb
