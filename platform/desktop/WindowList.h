#pragma once

#include "DesktopAvailability.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace qb {

// One top-level window of a program on the desktop.
struct DesktopWindow {
    DesktopWindowId id = 0;
    qint64 pid = 0; // 0 when the program does not say
    QString program; // the program's class name ("Thunar"), empty when it gives none
    QString title;
    QRect frame; // with the window manager's decorations; global coordinates, origin top-left
    bool minimized = false;
};

// The desktop's application windows and what can be done to them. Calls talk only to the display
// server, never wait on the programs, and may come from any thread.
class WindowList
{
public:
    virtual ~WindowList() = default;
    virtual DesktopAvailability availability() const = 0;
    // Application windows front to back, this program's own included (callers filter by pid);
    // panels, desktops and windows that ask to stay off the taskbar are left out. The list may be
    // one read a moment ago, kept while the window manager announced no change since.
    virtual QList<DesktopWindow> windows() = 0;
    // As windows(), with every change the display server made before the call: for a window
    // another source (a focus announcement, a click) named before the list's own announcement
    // was seen.
    virtual QList<DesktopWindow> freshWindows() { return windows(); }
    // A count that moves whenever the desktop announces a change of the list (a window opened,
    // closed, retitled, moved); none when the list cannot tell. Reads nothing from the server.
    virtual std::optional<quint64> changeCount() const { return std::nullopt; }
    // The window with the keyboard focus, 0 when none or unknown.
    virtual DesktopWindowId activeWindow() = 0;
    // The picture the window gives itself as its program's icon (the largest up to 64 pixels
    // wide); none when it gives none.
    virtual QImage windowIcon(DesktopWindowId window)
    {
        Q_UNUSED(window);
        return {};
    }
    // Brings the window to the front with the focus, restoring it when minimized.
    virtual DesktopResult<void> activate(DesktopWindowId window) = 0;
    virtual DesktopResult<void> minimize(DesktopWindowId window) = 0;
    // Asks the window to close, as its close button does (the program may ask first).
    virtual DesktopResult<void> close(DesktopWindowId window) = 0;

    // The window as listed now; none when it is not listed. A window missing from a kept list
    // is looked for in a fresh one.
    virtual std::optional<DesktopWindow> windowWithId(DesktopWindowId id)
    {
        for (const DesktopWindow &window : windows())
            if (window.id == id)
                return window;
        for (const DesktopWindow &window : freshWindows())
            if (window.id == id)
                return window;
        return std::nullopt;
    }
};

// The installed window list (see DesktopServices.h).
WindowList &windowList();

} // namespace qb
