/*
 * Translates between Qt's key names and modifier flags and X11 keysyms and modifier bits, and
 * works out the keycodes and masks a key grab has to cover. Both directions of the key translation
 * share one table and fall back on arithmetic over the Latin-1 range. Nothing is stored between
 * calls: the functions that take a Display read the keyboard mapping afresh, so what they return
 * holds only until that mapping changes.
 */
#include "X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <utility>

namespace qb {
namespace {

// Each key and each keysym appears once, so the table reads the same in both directions. The size
// must match the entries: a size left too high would add zero pairs, and NoSymbol would then
// translate to key 0 instead of Qt::Key_unknown.
constexpr std::array<std::pair<Qt::Key, KeySym>, 26> kNamedKeys{{
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Space, XK_space},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Shift, XK_Shift_L},
    {Qt::Key_Control, XK_Control_L},
    {Qt::Key_Alt, XK_Alt_L},
    {Qt::Key_Meta, XK_Super_L},
    {Qt::Key_CapsLock, XK_Caps_Lock},
    {Qt::Key_NumLock, XK_Num_Lock},
    {Qt::Key_F1, XK_F1},
    {Qt::Key_F2, XK_F2},
    {Qt::Key_F3, XK_F3},
}};

} // namespace

KeySym keysymForKey(Qt::Key key)
{
    for (const auto &[qtKey, keysym] : kNamedKeys)
        if (qtKey == key)
            return keysym;
    // Qt names Latin-1 keys by their upper-case character; X by the character the key types
    // unshifted.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    // Digits and punctuation have the same number on both sides: Qt::Key_1 and XK_1 are both 0x31.
    // Space, 0x20, was already found in the table.
    if (key > 0x20 && key <= 0xff)
        return KeySym(key);
    return NoSymbol;
}

Qt::Key keyForKeysym(KeySym keysym)
{
    // Qt has one key where X tells left from right, so the way back is not exact: XK_Alt_R becomes
    // Qt::Key_Alt, which keysymForKey() turns into XK_Alt_L.
    if (keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R)
        return Qt::Key_Alt;
    if (keysym == XK_Shift_R)
        return Qt::Key_Shift;
    if (keysym == XK_Control_R)
        return Qt::Key_Control;
    if (keysym == XK_Super_R)
        return Qt::Key_Meta;
    for (const auto &[qtKey, sym] : kNamedKeys)
        if (sym == keysym)
            return qtKey;
    // XK_c, 0x63, is two past XK_a and gives 0x41 + 2 = 0x43, Qt::Key_C. The upper-case XK_C is
    // 0x43 already and passes through the next range unchanged.
    if (keysym >= XK_a && keysym <= XK_z)
        return Qt::Key(Qt::Key_A + (keysym - XK_a));
    if (keysym > 0x20 && keysym <= 0xff)
        return Qt::Key(keysym);
    return Qt::Key_unknown;
}

unsigned int modifierMask(Qt::KeyboardModifiers modifiers)
{
    // Alt is taken to sit on Mod1 and Meta on Mod4. modifiersFromState() assumes the same, and the
    // two must change together, or a held modifier would no longer match the chord that was
    // grabbed.
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

Qt::KeyboardModifiers modifiersFromState(unsigned int state)
{
    // Caps Lock, Num Lock and the pointer buttons also have bits in `state`; they are dropped
    // here, so callers can compare modifiers whatever the locks are.
    Qt::KeyboardModifiers modifiers;
    if (state & ShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (state & ControlMask)
        modifiers |= Qt::ControlModifier;
    if (state & Mod1Mask)
        modifiers |= Qt::AltModifier;
    if (state & Mod4Mask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

QString keysymText(KeySym keysym)
{
    const uint32_t code = xkb_keysym_to_utf32(uint32_t(keysym));
    // A keysym without a character gives 0 and falls under the first test, as do Return (0x0d) and
    // Escape (0x1b). Delete is 0x7f.
    if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
        return {};
    const char32_t character = code;
    return QString::fromUcs4(&character, 1);
}

bool isDeadKeysym(KeySym keysym)
{
    constexpr KeySym lastDeadKey = 0xfe93; // dead_longsolidusoverlay
    return keysym >= XK_dead_grave && keysym <= lastDeadKey;
}

QList<unsigned int> printableKeycodes(Display *display)
{
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    QList<unsigned int> codes;
    for (int code = first; code <= last; ++code) {
        bool printable = false;
        // Up to four groups with two levels each are tried, and the search stops at the first hit,
        // so a keycode is listed once however many characters it types.
        for (unsigned int group = 0; group < XkbNumKbdGroups && !printable; ++group) {
            for (unsigned int level = 0; level < 2 && !printable; ++level) {
                const KeySym keysym = XkbKeycodeToKeysym(display, KeyCode(code), int(group), int(level));
                printable = keysym != NoSymbol && (!keysymText(keysym).isEmpty() || isDeadKeysym(keysym));
            }
        }
        if (printable)
            codes.append(unsigned(code));
    }
    return codes;
}

QList<unsigned int> grabVariants(unsigned int base, unsigned int numLock)
{
    QList<unsigned int> optional{ShiftMask, LockMask};
    // A zero or already listed bit is left out, as it would only double the subsets without giving
    // a new mask.
    if (numLock && numLock != ShiftMask && numLock != LockMask)
        optional.append(numLock);
    QList<unsigned int> masks;
    // Each bit of `subset` switches one optional modifier on. With base ControlMask (4) and Num
    // Lock on Mod2 (16) the masks are 4, 5, 6, 7, 20, 21, 22 and 23.
    for (unsigned int subset = 0; subset < (1u << optional.size()); ++subset) {
        unsigned int mask = base;
        for (int bit = 0; bit < optional.size(); ++bit)
            if (subset & (1u << bit))
                mask |= optional.at(bit);
        // A base that already holds Shift or a lock bit yields the same mask twice, and grabbing
        // or releasing it twice would be pointless.
        if (!masks.contains(mask))
            masks.append(mask);
    }
    return masks;
}

unsigned int numLockMask(Display *display)
{
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    unsigned int mask = 0;
    // The map is eight rows of `max_keypermod` keycodes, with unused places set to 0. A Num Lock
    // keycode of 0 must therefore skip the search, or it would match those places. A hit in row 4
    // gives 1 << 4 = 16, which is Mod2Mask.
    for (int modifier = 0; modifier < 8 && numLock; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
}

bool releasesModifier(KeySym keysym, Qt::KeyboardModifiers modifiers)
{
    // Left and right keys count alike, and Meta counts as Alt, as in keyForKeysym(). A modifier
    // outside `modifiers` gives false, so a caller that leaves Shift out can ignore its release.
    switch (keysym) {
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return modifiers & Qt::AltModifier;
    case XK_Control_L:
    case XK_Control_R: return modifiers & Qt::ControlModifier;
    case XK_Super_L:
    case XK_Super_R: return modifiers & Qt::MetaModifier;
    case XK_Shift_L:
    case XK_Shift_R: return modifiers & Qt::ShiftModifier;
    default: return false;
    }
}

} // namespace qb
