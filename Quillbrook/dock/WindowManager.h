#pragma once

#include "AppSettings.h"
#include "DockItemInfo.h"
#include "WindowInfo.h"

#include <QHash>
#include <chrono>

namespace qb {

// Finds, describes and drives other programs' windows through the desktop's window list, its
// capture and, for a file manager's tabs, the file manager's back end. Holds no state. Every
// call may wait on the display server or on the program, so none is made on the GUI thread: the
// WindowLoader runs them on its queue.
class WindowManager final
{
public:
    // The window list could not be read (no back end, the server gone): not the same as a
    // program that has no window to show.
    using Listing = DesktopResult<QList<WindowFields>>;

    // Smaller windows (splash screens, tool strips) are not worth switching to.
    static constexpr int kMinSwitcherSide = 80;

    // Whether a file manager window's tabs are read (through the file manager's back end, which
    // asks the program and may be slow) or each window is one record, from the window list alone.
    enum class Tabs { skipped, read };
    // The windows of the program the item stands for, front to back, this program's own left
    // out; with Tabs::read, a file manager window showing two or more tabs gives one record per
    // tab.
    static Listing windowsForApp(const DockItemInfo &item, Tabs tabs = Tabs::read);
    // Whether listed windows may have tabs to read: they are a file manager's that the program
    // reads, and not minimized.
    static bool mayHaveTabs(const WindowRecords &records);
    // Every window the switcher offers, front to back: on screen (not minimized), at least
    // kMinSwitcherSide wide and high, this program's own left out; one record per window, titled
    // with its program when it has no title of its own.
    static Listing allWindows();
    // Brings the record's window to the front with the focus (restoring it when minimized) and
    // selects its tab.
    static DesktopResult<void> focus(const WindowFields &record);
    // Brings the window forward for a look; a minimized one is left alone.
    static DesktopResult<void> raiseWindow(const WindowFields &record);
    static void pressTab(const AXElementRef &tab);
    // The longer side of a thumbnail in pixels for each size setting.
    static int thumbnailSide(TLThumbSize size);
    // Captures each window once, in order; a window that gives no image is left out.
    static QHash<DesktopWindowId, QImage> captureThumbnails(const QList<DesktopWindowId> &windows, int maxSide);
    // Which records may get a thumbnail: a window of their own, not minimized.
    static QList<DesktopWindowId> thumbnailWindows(const WindowRecords &records);
};

} // namespace qb
