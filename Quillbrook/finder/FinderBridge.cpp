/*
 * Turns the file manager's windows and tabs into a flat list of entries, and matches windows of
 * the desktop's window list back to them. listWindows reads through the bridge and entriesFrom
 * builds the entries, cleaning each folder with normalizedPath; the matching functions then work
 * on those entries. Names, frames and the program's class are what links the two views, so
 * matching allows for small differences in frames and falls back in steps, from place and title to
 * title alone. No state is kept between calls.
 */
#include "FinderBridge.h"

#include "DesktopPermissions.h"
#include "FileManagerBridge.h"
#include "FileManagerPrograms.h"
#include "WindowList.h"

#include <QUrl>

#include <climits>

namespace qb::FinderBridge {
namespace {

// Compared with less than in framesMatch: a shift of 29 still matches, 30 does not.
// entriesInWindow also widens a frame by this much on every side.
constexpr int kFrameTolerance = 30;
// Smaller file-manager windows are its own small panels, not folder windows.
constexpr int kMinWindowWidth = 120;
constexpr int kMinWindowHeight = 80;

// A window without a valid frame gives an entry without one, which entriesInWindow skips and
// groupByFrame puts in a group of its own. Without a name, the last component of the cleaned path
// is used, so an unusable path leaves the name empty too.
FinderEntry makeEntry(int index, const FileManagerWindow &window, const QString &name, const QString &path)
{
    FinderEntry entry;
    entry.index = index;
    if (window.frame.isValid())
        entry.frame = window.frame;
    entry.program = window.windowClass;
    entry.path = normalizedPath(path);
    entry.name = name.isEmpty() ? folderName(entry.path) : name;
    return entry;
}

// An unknown program on either side counts as a match, so an entry read without a window class is
// not lost.
bool ofProgram(const FinderEntry &entry, const QString &program)
{
    return program.isEmpty() || entry.program.isEmpty() || entry.program.compare(program, Qt::CaseInsensitive) == 0;
}

// How far apart two frames lie and differ in size, in pixels.
int frameDistance(const QRect &a, const QRect &b)
{
    return qAbs(a.x() - b.x()) + qAbs(a.y() - b.y()) + qAbs(a.width() - b.width()) + qAbs(a.height() - b.height());
}

} // namespace

bool isFileManager(const QString &program)
{
    return isReadableFileManager(program);
}

FinderListOutcome listWindows(FileManagerBridge &bridge)
{
    const DesktopResult<QList<FileManagerWindow>> windows = bridge.windows();
    // A time-out is reported as such whatever the permission is. Other failures are put down to
    // the permission when it is missing, and otherwise carry the bridge's own message.
    if (!windows) {
        if (windows.error().timedOut)
            return FinderBridgeError::timedOut();
        if (!desktopPermissions().accessibilityTrusted())
            return FinderBridgeError::notAuthorized();
        return FinderBridgeError::scriptFailed(windows.error().message);
    }
    return entriesFrom(*windows);
}

FinderListResult entriesFrom(const QList<FileManagerWindow> &windows)
{
    FinderListResult result;
    // Counts on across windows and tabs, starting at 1: after a first window with three tabs, the
    // next window's entry has index 4.
    int index = 0;
    for (const FileManagerWindow &window : windows) {
        if (window.tabs.isEmpty()) {
            // A window showing no folder (recent files, the network) is named by its title.
            const QString name = normalizedPath(window.folder).isEmpty() ? window.title : QString();
            result.entries << makeEntry(++index, window, name, window.folder);
            continue;
        }
        // Only the shown tab's folder is in the location entry; the others say theirs themselves.
        for (const FileManagerTab &tab : window.tabs) {
            const QString folder = !tab.folder.isEmpty() ? tab.folder : tab.selected ? window.folder : QString();
            // A tab whose folder stays unknown still gets an entry, with its title and an empty
            // path. It must not borrow the window's folder, which belongs to the selected tab.
            FinderEntry entry = makeEntry(++index, window, tab.title, folder);
            if (tab.frame.isValid())
                entry.tabFrame = tab.frame;
            entry.selectedTab = tab.selected;
            result.entries << entry;
        }
    }
    result.reportedCount = index;
    return result;
}

QString normalizedPath(const QString &text)
{
    QString path = text;
    if (path.startsWith(QLatin1String("file://"))) {
        const QUrl url(path);
        if (!url.isValid() || !url.isLocalFile())
            return {};
        path = url.toLocalFile();
    } else if (path.contains(QLatin1String("://"))) {
        return {};
    }
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    // The size test keeps the root: "///" shrinks to "/" and stops there.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QList<FinderGroup> groupByFrame(const QList<FinderEntry> &entries)
{
    QList<FinderGroup> groups;
    for (const FinderEntry &entry : entries) {
        // Compared with the group's first entry only, so a group cannot drift: of frames at x 0,
        // 20 and 40, otherwise equal, the first two share a group and the third starts another.
        // Each group is created with one entry, so first() is valid.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const FinderGroup &g) {
            return entry.frame && g.first().frame && framesMatch(*g.first().frame, *entry.frame);
        });
        if (group == groups.end())
            groups.append(FinderGroup{entry});
        else
            group->append(entry);
    }
    return groups;
}

std::optional<FinderEntry> entryForTitle(const std::optional<QString> &title, const QList<FinderEntry> &entries,
                                         const std::optional<QRect> &frame)
{
    if (!title || title->isEmpty())
        return entries.size() == 1 ? std::optional<FinderEntry>(entries.first()) : std::nullopt;
    QList<FinderEntry> candidates;
    for (const FinderEntry &entry : entries)
        if (entry.name == *title)
            candidates << entry;
    if (frame) {
        QList<FinderEntry> framed;
        for (const FinderEntry &entry : std::as_const(candidates))
            if (entry.frame && framesMatch(*entry.frame, *frame))
                framed << entry;
        // The frame only narrows the choice. When no entry of that name lies there, all of them
        // stay candidates, so a window that has moved is still found.
        if (!framed.isEmpty())
            candidates = framed;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // Of entries with the same name, one with a path is preferred, since the others name no
    // folder.
    for (const FinderEntry &entry : std::as_const(candidates))
        if (!entry.path.isEmpty())
            return entry;
    return candidates.first();
}

QList<FinderEntry> entriesInWindow(const QRect &frame, const QList<FinderEntry> &entries, const QString &program)
{
    // Finds a frame that lacks the decorations. For a window of 800 × 600 at (100, 100), an entry
    // of 800 × 560 at (100, 140) is off by 40 and fails framesMatch, but lies inside this
    // rectangle.
    const QRect around = frame.adjusted(-kFrameTolerance, -kFrameTolerance, kFrameTolerance, kFrameTolerance);
    std::optional<QRect> nearest;
    int nearestDistance = INT_MAX;
    for (const FinderEntry &entry : entries) {
        if (!entry.frame || !ofProgram(entry, program)
            || !(framesMatch(*entry.frame, frame) || around.contains(*entry.frame)))
            continue;
        // Of two equally near frames, the one listed first wins.
        if (const int distance = frameDistance(*entry.frame, frame); distance < nearestDistance) {
            nearestDistance = distance;
            nearest = entry.frame;
        }
    }
    // The tabs of one window carry the same frame, so equality with the nearest one collects them
    // all. Without a nearest frame the list stays empty.
    QList<FinderEntry> inside;
    for (const FinderEntry &entry : entries)
        if (nearest && entry.frame == nearest && ofProgram(entry, program))
            inside << entry;
    return inside;
}

std::optional<FinderEntry> entryNamedForWindow(const QString &title, const QRect &frame,
                                               const QList<FinderEntry> &entries, const QString &program)
{
    const QList<FinderEntry> inside = entriesInWindow(frame, entries, program);
    // Exact names are tried on every entry before beginnings: with tabs "C" and "C - D", the title
    // "C - D" must find the second, though it also begins with "C - ".
    for (const FinderEntry &entry : inside)
        if (entry.name == title)
            return entry;
    // The separator is part of the test, so an entry "Doc" does not claim the title "Documents -
    // Files".
    for (const FinderEntry &entry : inside)
        if (!entry.name.isEmpty() && title.startsWith(entry.name + QStringLiteral(" - ")))
            return entry;
    return std::nullopt;
}

std::optional<FinderEntry> entryForWindow(const QString &title, const QRect &frame, const QList<FinderEntry> &entries,
                                          const QString &program)
{
    if (std::optional<FinderEntry> named = entryNamedForWindow(title, frame, entries, program))
        return named;
    const QList<FinderEntry> inside = entriesInWindow(frame, entries, program);
    // The window's own entry, whatever its title says meanwhile: the program and the window
    // manager take a new title a moment apart.
    for (const FinderEntry &entry : inside)
        if (entry.selectedTab)
            return entry;
    // Several entries with none marked as the shown tab leave the choice open, and the search goes
    // on by title.
    if (inside.size() == 1)
        return inside.first();
    // Elsewhere (a busy file manager tells a moved window's place late): by title among its
    // program's, whole or as it begins.
    QList<FinderEntry> ofItsProgram;
    for (const FinderEntry &entry : entries)
        if (ofProgram(entry, program))
            ofItsProgram << entry;
    // An empty frame says nothing about the place, so it is passed on as none.
    const std::optional<QRect> place = frame.isEmpty() ? std::nullopt : std::optional<QRect>(frame);
    if (const std::optional<FinderEntry> titled = entryForTitle(title, ofItsProgram, place))
        return titled;
    // The beginning only yields the name; entryForTitle then chooses among entries of that name by
    // place and path instead of by listing order.
    for (const FinderEntry &entry : std::as_const(ofItsProgram))
        if (!entry.name.isEmpty() && title.startsWith(entry.name + QStringLiteral(" - ")))
            return entryForTitle(entry.name, ofItsProgram, place);
    return std::nullopt;
}

std::optional<DesktopWindow> fileManagerWindowAt(QPoint point, const QList<DesktopWindow> &windows,
                                                 const WindowProbe &probe)
{
    for (const QRect &area : probe.avoided)
        if (area.contains(point))
            return std::nullopt;
    for (const DesktopWindow &window : windows) {
        // Windows skipped here do not count as covering: the search goes on to what lies behind
        // them, even without `allowCovered`.
        if (window.minimized || probe.excluded.contains(window.id) || !window.frame.contains(point))
            continue;
        if (isFileManager(window.program)) {
            // A small panel does not end the search, so the folder window under it can still be
            // found.
            if (window.frame.width() < kMinWindowWidth || window.frame.height() < kMinWindowHeight)
                continue;
            return window;
        }
        // This program's windows and other programs' cover the file manager; with covered
        // windows allowed, they are looked through.
        if (!probe.allowCovered)
            return std::nullopt;
    }
    return std::nullopt;
}

bool framesMatch(const QRect &a, const QRect &b)
{
    return qAbs(a.x() - b.x()) < kFrameTolerance && qAbs(a.y() - b.y()) < kFrameTolerance
        && qAbs(a.width() - b.width()) < kFrameTolerance && qAbs(a.height() - b.height()) < kFrameTolerance;
}

QString folderName(const QString &folder)
{
    // The root is its own name; cut after its last slash, it would be empty. An empty path has no
    // slash and gives an empty name.
    if (folder == QLatin1String("/"))
        return folder;
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace qb::FinderBridge
