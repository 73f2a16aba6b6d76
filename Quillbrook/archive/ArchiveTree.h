#pragma once

#include "ArchiveError.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// Work on the trees tools unpack and stages hold, by bytes and relative to open folders: names
// that are not UTF-8 are seen like any other, paths longer than PATH_MAX are reached, and no
// link is ever followed.
namespace qb::ArchiveCompressor {

// Removes a file, link or whole tree; folders get their owner's rwx back first, so a folder a
// tool left unreadable still goes. True when nothing is left.
bool removeTree(const QString &path);

// Moves every item at the top of `from` into `into` under a free name ("a 2.txt" when "a.txt"
// is taken), except those `skip` names; never replaces anything. Across file systems items
// are copied, then removed.
ArchiveStatus moveContents(const QString &from, const QString &into,
                           const std::function<bool(const QByteArray &name)> &skip = {});

// The first name among `items` or below them that is not UTF-8 (as in RawNames.h).
std::optional<QString> firstNameNotUtf8(const QStringList &items);

// The bytes of `top` when it is a file, or of every file below it; links and folders not counted.
qint64 treeBytes(const QString &top);

// Writes a file's data to its disk.
bool syncFile(const QString &path);
// The same on a worker thread: returns at once (the file may be moved or removed meanwhile).
void syncFileLater(const QString &path);

// The names directly inside a folder, unsorted; nothing when it cannot be read.
QList<QByteArray> folderNames(const QString &folder);

} // namespace qb::ArchiveCompressor
