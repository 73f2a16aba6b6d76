#pragma once

#include <QString>

namespace qb {

// The index's own folder, "Velloran" in the user's data folder ($XDG_DATA_HOME), read afresh on
// every call. It is never indexed and changes inside it are never reported.
QString indexDataFolder();

// Lexical standardising of a folder path: a leading "~" becomes the home folder, repeated
// separators and "." go, ".." of an absolute path is resolved, a trailing "/" is dropped.
QString standardizedPath(const QString &path);

// True when `path` is `folder` or lies below it ("/" holds every absolute path).
bool isBelowOrSame(const QString &path, const QString &folder);

// `name` inside `folder`, with one separator also when the folder is "/".
QString childPath(const QString &folder, const QString &name);

} // namespace qb
