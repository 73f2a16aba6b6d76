#pragma once

#include "FinderBridgeError.h"
#include "FinderEntry.h"
#include "Result.h"

#include <QSet>
#include <optional>

namespace qb {

class FileManagerBridge;
struct DesktopWindow;
struct FileManagerWindow;

using FinderListOutcome = Result<FinderListResult, FinderBridgeError>;

// Stateless operations on the file manager's windows and tabs for dialog navigation: listing
// them as entries, grouping entries back into windows, and matching a window or tab to its entry.
namespace FinderBridge {

// Whether a window's program (its class name) is one of the file managers the program reads.
bool isFileManager(const QString &program);

// Every window and tab of the file manager, read through its interface tree. Blocks on the file
// manager: never on the GUI thread (FinderListing runs it with a time-out). Not running: an
// empty result, no error.
FinderListOutcome listWindows(FileManagerBridge &bridge);
// The entries of the windows as the bridge read them: one per tab, or one per window without tabs.
FinderListResult entriesFrom(const QList<FileManagerWindow> &windows);

// A folder path as entries keep it: a file URL becomes its path, any other URL and any path that
// is not absolute become "", trailing slashes go ("/" stays). Nothing else is trimmed: a name may
// end in a blank, a tab or a line feed.
QString normalizedPath(const QString &text);

// Entries in windows: an entry joins the first group whose first entry's frame matches its own;
// others (and entries without a frame) start a group. Listing order is kept.
QList<FinderGroup> groupByFrame(const QList<FinderEntry> &entries);

// The entry a title stands for: among the entries named exactly so, those whose frame matches
// `frame` (when given) first, then one with a path, then the first. No title: the only entry
// when there is exactly one.
std::optional<FinderEntry> entryForTitle(const std::optional<QString> &title, const QList<FinderEntry> &entries,
                                         const std::optional<QRect> &frame = std::nullopt);

// The entries of the window the window list shows at `frame` (its frame holds the decorations,
// the tree's does not), of the program whose windows have the class `program` ("" for any), in
// listing order: those of the one frame nearest to it among those at its place or lying inside
// it. A smaller window lying under it is never one of them.
QList<FinderEntry> entriesInWindow(const QRect &frame, const QList<FinderEntry> &entries,
                                   const QString &program = {});
// The entry of a window of the window list: among its own entries, the one its title names
// exactly, then the one the title begins with ("C - File Manager"), then its shown tab or its
// only entry; else by title alone among its program's, whole or as it begins.
std::optional<FinderEntry> entryForWindow(const QString &title, const QRect &frame, const QList<FinderEntry> &entries,
                                          const QString &program = {});
// Only the first two ways: an entry lying where the window lies and named by its title as it is
// now. Older entries are trusted this far and no further.
std::optional<FinderEntry> entryNamedForWindow(const QString &title, const QRect &frame,
                                               const QList<FinderEntry> &entries, const QString &program = {});

// How the file manager's window under a point is looked for.
struct WindowProbe {
    QSet<quint64> excluded; // windows never counted (this program's overlay)
    bool allowCovered = false; // look through other windows lying over the file manager
    QList<QRect> avoided; // a point in one of these finds nothing
};
// The file manager's window under `point` among `windows` (front to back): the frontmost window
// there when it is the file manager's, or with `allowCovered` the frontmost of the file
// manager's under the point. Its windows under 120 × 80 are passed over.
std::optional<DesktopWindow> fileManagerWindowAt(QPoint point, const QList<DesktopWindow> &windows,
                                                 const WindowProbe &probe);

// Each of x, y, width and height differs by less than 30.
bool framesMatch(const QRect &a, const QRect &b);

// The last component of a folder path ("/" for the root).
QString folderName(const QString &folder);

} // namespace FinderBridge
} // namespace qb
