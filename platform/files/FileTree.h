#pragma once

#include <QString>

namespace qb {

// True when anything has this name: a file, a folder, or a link, also one that points nowhere.
bool itemExists(const QString &path);

// Removes a file, a link or a whole folder tree. Links are removed, never followed; names are
// handled as raw bytes (also those that are not UTF-8); depth is not limited by PATH_MAX; a
// folder a tool left without the owner's read, write or search right gets it back first.
// True when nothing is left at `path`.
bool removeTree(const QString &path);

// Removes everything inside `folder` as removeTree does, keeping the folder itself.
// True when the folder is left empty.
bool emptyFolder(const QString &folder);

} // namespace qb
