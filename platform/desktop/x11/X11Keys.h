#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include "X11Types.h"

namespace qb {

// Qt's key names and modifiers in X11 terms and back.
XKeySym keysymForKey(Qt::Key key);
Qt::Key keyForKeysym(XKeySym keysym);
unsigned int modifierMask(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers modifiersFromState(unsigned int state);
// The text a keysym types; empty for keys that type nothing (arrows, Escape, Return…).
QString keysymText(XKeySym keysym);
// Every mask a passive grab of `base` needs so that Shift, Caps Lock and Num Lock (whose bit is
// `numLockMask`, 0 when no key has it) held or not never let the key slip past: 8 masks, or 4
// when Num Lock has no bit.
QList<unsigned int> grabVariants(unsigned int base, unsigned int numLockMask);
// Whether the keysym is a dead key, which types nothing itself but combines with the next key.
bool isDeadKeysym(XKeySym keysym);
// The keycodes of the current layout whose keysym in any group, with or without Shift, types a
// printable character or is a dead key.
QList<unsigned int> printableKeycodes(Display *display);
// The modifier bit Num Lock sits on, 0 when none.
unsigned int numLockMask(Display *display);
// Whether releasing `keysym` lets go of a modifier in `modifiers`.
bool releasesModifier(XKeySym keysym, Qt::KeyboardModifiers modifiers);

} // namespace qb
