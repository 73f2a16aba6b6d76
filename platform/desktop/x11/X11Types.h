#pragma once

// The Xlib types our headers name, without Xlib.h itself: its macros (None, Status, KeyPress, …)
// clash with Qt's names, so sources include the X headers after every Qt header.
struct _XDisplay;
typedef struct _XDisplay Display;
union _XEvent;
typedef union _XEvent XEvent;

namespace qb {

// Xlib's Window, Atom and KeySym (XIDs, unsigned long on the client side).
using XWindow = unsigned long;
using XAtom = unsigned long;
using XKeySym = unsigned long;

} // namespace qb
