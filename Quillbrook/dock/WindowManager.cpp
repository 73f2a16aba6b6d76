/*
 * Turns the desktop's window list into plain records and acts on the windows behind them, keeping
 * no state between calls. A Dock item's listing picks the windows of its program and, when tabs
 * are asked for, joins them with the file manager's own view to make one record per tab. The
 * switcher's listing takes windows whole and skips minimized ones. A record's window id serves for
 * capture, its owner window for activation. An unavailable window list comes back as an error, not
 * as an empty list.
 */
#include "WindowManager.h"

#include "FileManagerBridge.h"
#include "FileManagerPrograms.h"
#include "Localized.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QCoreApplication>

#include <limits>

namespace qb {
namespace {

// A known process id decides alone: an item with pid 42 rejects a window with pid 0 even when the
// class is the same.
bool belongsTo(const DesktopWindow &window, const DockItemInfo &item)
{
    if (item.pid != 0)
        return window.pid == item.pid;
    // A window that names no process: its program is its class.
    return window.pid == 0 && !item.bundleIdentifier.isEmpty() && window.program == item.bundleIdentifier;
}

// The file manager's own view of one of its windows: the one of the same title, the one nearest
// to the window's place when several share it.
const FileManagerWindow *matchingWindow(const QList<FileManagerWindow> &windows, const DesktopWindow &window)
{
    const FileManagerWindow *best = nullptr;
    int bestDistance = 0;
    for (const FileManagerWindow &candidate : windows) {
        if (candidate.title != window.title)
            continue;
        // A window the tree gives no place for (GTK 4) is matched by its title alone.
        const int distance = candidate.frame.isValid()
            ? (candidate.frame.topLeft() - window.frame.topLeft()).manhattanLength()
            : std::numeric_limits<int>::max();
        // For a window at (100, 100), candidates at (100, 130) and (400, 100) lie 30 and 300 away,
        // so the first wins. On a tie the earlier one stays. A candidate without a place wins only
        // if it comes first and none with a place follows.
        if (!best || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    return best;
}

QList<WindowFields> fieldsFor(const DesktopWindow &window, const FileManagerWindow *seen)
{
    WindowFields fields;
    fields.windowID = window.id;
    fields.ownerWindow = window.id;
    fields.pid = window.pid;
    fields.appName = window.program;
    // The window list cannot tell an unreadable title from a missing one: both are untitled.
    fields.title = window.title.isEmpty() ? localized(QStringLiteral("Không tiêu đề")) : window.title;
    fields.isMinimized = window.minimized;
    // A single tab says no more than its window does, so splitting starts at two.
    if (!seen || window.minimized || seen->tabs.size() < 2)
        return {fields};
    QList<WindowFields> records;
    for (const FileManagerTab &tab : seen->tabs) {
        WindowFields record = fields;
        // Three tabs with the second selected get the ids 0, window.id, 0. Only the selected tab
        // is on screen to be captured; all three keep the owner window, through which they are
        // activated.
        record.windowID = tab.selected ? window.id : 0;
        record.tabElement = tab.element;
        record.title = tab.title.isEmpty() ? fields.title : tab.title;
        records.append(record);
    }
    return records;
}

} // namespace

WindowManager::Listing WindowManager::windowsForApp(const DockItemInfo &item, Tabs tabs)
{
    WindowList &list = windowList();
    if (const DesktopAvailability availability = list.availability(); !availability.available)
        return DesktopError{availability.reason};
    const qint64 self = QCoreApplication::applicationPid();
    QList<DesktopWindow> windows;
    for (const DesktopWindow &window : list.windows())
        if (belongsTo(window, item) && window.pid != self)
            windows.append(window);
    QList<FileManagerWindow> seen;
    // The first window can speak for all, since belongsTo chose them by one process or one class.
    // If the read fails, `seen` stays empty and every window becomes a single record.
    if (tabs == Tabs::read && !windows.isEmpty() && isReadableFileManager(windows.first().program)) {
        // A file manager's tabs are read by its own back end, which knows how its program lays
        // them out; a window it cannot read stays one record.
        if (const auto listed = fileManagerBridge().windowsOf(windows.first().program); listed.ok())
            seen = *listed;
    }
    QList<WindowFields> records;
    for (const DesktopWindow &window : std::as_const(windows))
        records.append(fieldsFor(window, matchingWindow(seen, window)));
    return records;
}

bool WindowManager::mayHaveTabs(const WindowRecords &records)
{
    // The same program test as in windowsForApp, since appName was filled from the window's
    // program. Minimized windows are never split, so they alone do not justify the slower second
    // listing.
    return std::any_of(records.cbegin(), records.cend(), [](const std::shared_ptr<WindowInfo> &record) {
        return isReadableFileManager(record->appName()) && !record->isMinimized();
    });
}

WindowManager::Listing WindowManager::allWindows()
{
    WindowList &list = windowList();
    if (const DesktopAvailability availability = list.availability(); !availability.available)
        return DesktopError{availability.reason};
    const qint64 self = QCoreApplication::applicationPid();
    QList<WindowFields> records;
    for (const DesktopWindow &window : list.windows()) {
        if (window.pid == self || window.minimized)
            continue;
        // One short side is enough to leave a window out. A window without a valid frame stays in,
        // as its size is unknown.
        if (window.frame.isValid()
            && (window.frame.width() < kMinSwitcherSide || window.frame.height() < kMinSwitcherSide))
            continue;
        WindowFields fields;
        fields.windowID = window.id;
        fields.ownerWindow = window.id;
        fields.pid = window.pid;
        fields.appName = window.program;
        // An untitled window goes by its program's name here, unlike in fieldsFor.
        fields.title = window.title.isEmpty() ? window.program : window.title;
        records.append(fields);
    }
    return records;
}

void WindowManager::pressTab(const AXElementRef &tab)
{
    if (!tab)
        return;
    tab->performAction(AXAction::press);
}

DesktopResult<void> WindowManager::focus(const WindowFields &record)
{
    // Activating restores a minimized window too.
    DesktopResult<void> activated = windowList().activate(record.ownerWindow);
    // Pressed only once the window could be activated. The press reports nothing back, so success
    // speaks for the activation alone.
    if (activated.ok() && record.tabElement)
        pressTab(record.tabElement);
    return activated;
}

DesktopResult<void> WindowManager::raiseWindow(const WindowFields &record)
{
    // focus() would restore the window, so a minimized one is left as it is and counts as success.
    if (record.isMinimized)
        return {};
    return focus(record);
}

int WindowManager::thumbnailSide(TLThumbSize size)
{
    switch (size) {
    case TLThumbSize::small: return 320;
    case TLThumbSize::medium: return 420;
    case TLThumbSize::large: return 560;
    }
    // Reached only by a value outside the enumeration, which is treated as medium.
    return 420;
}

QList<DesktopWindowId> WindowManager::thumbnailWindows(const WindowRecords &records)
{
    QList<DesktopWindowId> windows;
    // Keeps the order of the records and lists each window once.
    for (const std::shared_ptr<WindowInfo> &record : records)
        if (record->windowID() != 0 && !record->isMinimized() && !windows.contains(record->windowID()))
            windows.append(record->windowID());
    return windows;
}

QHash<DesktopWindowId, QImage> WindowManager::captureThumbnails(const QList<DesktopWindowId> &windows, int maxSide)
{
    QHash<DesktopWindowId, QImage> images;
    for (DesktopWindowId window : windows)
        if (!images.contains(window))
            if (std::optional<QImage> image = windowCapture().capture(window, maxSide); image && !image->isNull())
                images.insert(window, *image);
    return images;
}

} // namespace qb
