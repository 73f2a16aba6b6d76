#pragma once

#include "FileItem.h"

#include <functional>

namespace qb {

// Turns the folder the quick-search panel shows into its flat list of rows: the folder itself
// and, when asked, every folder below it, breadth first, up to an entry limit. Names are kept as
// the file system's bytes (see pathFromBytes), so every row's path opens its entry.
namespace FileLister {

// How many entries the search controller lists at most.
constexpr qsizetype kLimit = 20000;

struct Result {
    FileItems items; // in listing order
    bool truncated = false; // stopped at the limit with folders left unread
    int rootError = 0; // why the root itself could not be read (an errno value); 0 when it was read
};

// Lists `root` on the caller's thread. Hidden entries (names beginning with a dot, and the names
// a folder's ".hidden" file lists, as the file managers do) are skipped and never descended into;
// links are rows and are never followed. Each folder's rows come folders first, then by name
// (sortForListing). `isCancelled` is asked before each folder; true ends the walk with what was
// read and `truncated` false. `onFirstBatch` gets the root's own rows, once, as soon as they are
// read, on the caller's thread (empty when the root cannot be read). With subfolders the limit is
// compared after each whole folder, so the result may pass it by one folder's rows; without
// subfolders only the root is read, whatever the limit. Unreadable folders add nothing.
Result list(const QString &root, bool includeSubfolders, qsizetype limit, const std::function<bool()> &isCancelled,
            const std::function<void(const FileItems &)> &onFirstBatch);

} // namespace FileLister

} // namespace qb
