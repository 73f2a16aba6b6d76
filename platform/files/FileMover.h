#pragma once

#include "Result.h"

#include <QString>
#include <optional>

namespace qb {

// Success, or the system's reason for the failure, ready to show.
using MoveResult = Result<void, QString>;

// Moves a file or folder to `target`, never replacing anything already there. Within one file
// system this is one atomic rename that fails when the target exists; across file systems the
// item is copied (links as links) and the source removed only after the copy is complete.
MoveResult moveNoReplace(const QString &source, const QString &target);

// Copies a file or folder tree, links as links, never replacing an existing target.
MoveResult copyTree(const QString &source, const QString &target);

// Moves to the freedesktop Trash; gives the path in the Trash, or nothing on failure.
std::optional<QString> moveToTrash(const QString &path);

// A new empty job folder on the same file system as `nearPath` (a hidden "<prefix><UUID>" folder
// in its parent directory), so results can be moved into place with a rename; falls back to the
// private temporary folder when that directory is not writable.
std::optional<QString> makeJobFolderNear(const QString &nearPath, const QString &prefix);

} // namespace qb
