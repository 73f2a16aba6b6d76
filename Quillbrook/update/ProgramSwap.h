#pragma once

#include "UpdateError.h"

#include <QString>

namespace qb {

// Replacing the installed program folder. The new program is copied beside the install (same
// file system), and only a complete copy is swapped in, by one atomic rename; the old folder
// stays beside it as the backup until the new program has started.
namespace ProgramSwap {

// ".<name>.new-p<pid>-<UUID>" (a copy being made) or ".<name>.old-p<pid>-<UUID>" (a backup)
// beside `root`; the process id tells which ones a finished or crashed run left.
QString sideName(const QString &root, const QString &kind);

// Copies the folder `release` beside `root` and marks it as an install; the copy's path.
// A failed copy leaves nothing behind.
UpdateResult<QString> copyBeside(const QString &release, const QString &root);

// Puts `copy` in the place of `root`; the path of the backup of the old folder. Where the file
// system cannot exchange two names atomically, two renames are made and the first is undone
// when the second fails, so `root` always holds a whole program.
UpdateResult<QString> swap(const QString &copy, const QString &root);

// Removes the copies and backups beside `root` whose process no longer runs.
int removeLeftovers(const QString &root);

// The shell script that restarts the program after the swap. Arguments: the old process id,
// the new program, the backup folder, the update's temporary folder and the longest wait for
// the old process, in tenths of a second. It waits for the old process to end (no longer than
// that; after that it leaves everything for the next start to tidy), starts the new program
// and then removes the backup and the temporary folder.
QByteArray restartScript();

} // namespace ProgramSwap
} // namespace qb
