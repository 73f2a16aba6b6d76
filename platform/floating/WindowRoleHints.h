#pragma once

class QWidget;

namespace qb {

// What a floating window is, as window managers, taskbars and pagers read it.
enum class WindowRole {
    utility, // a panel the user works in (search panel, shelves, preview panel)
    notification, // drawn over other windows and gone again (result panel, ring, switcher, covers)
};

// Writes _NET_WM_WINDOW_TYPE and adds _NET_WM_STATE_SKIP_TASKBAR/SKIP_PAGER (and ABOVE), so the
// window stays off taskbars, pagers and Alt+Tab. Call while the native window exists and is not
// mapped: window managers read these when the window is mapped and drop the state when it is
// withdrawn. Does nothing off X11.
void writeWindowRoleHints(QWidget *window, WindowRole role);

} // namespace qb

namespace qb {

// Asks the window manager to put the shown `window` into, or take it out of, the layer above
// normal windows (_NET_WM_STATE_ABOVE), leaving its other hints as they are. Does nothing off X11.
void requestKeepAbove(QWidget *window, bool above);

} // namespace qb
