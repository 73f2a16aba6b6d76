#pragma once

#include "ArchiveError.h"

#include <QByteArray>
#include <QSet>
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

// What a clean-up of an unpacked tree did and found. Names are relative to the tree's top, as
// in RawNames.h.
struct TreeCheck {
    QStringList droppedSpecial; // device nodes, FIFOs and sockets, removed
    QStringList clearedSetId; // files whose set-uid or set-gid bit was cleared
    std::optional<QString> outwardLink; // the first link that leads outside, or is absolute
    std::optional<QString> unreadable; // a folder that could not be read
    // The first path that reads as leaving the tree where "\" separates ("a\..\..\x" as one
    // name): harmless here, but an archive that holds one is refused whole.
    std::optional<QString> unsafeName;
    qint64 items = 0; // what remains, the top not counted
};

// What a check found in the tree as it was before it cleaned anything, by path below the top
// ("a/b.txt"), links not followed.
struct TreeNames {
    QSet<QByteArray> present;
    QSet<QByteArray> emptyFiles; // empty regular files among them
};

// Makes an unpacked tree fit to deliver: removes special files and, with `sweepJunk`, the
// bookkeeping names; clears set-id bits; gives folders their owner's rwx; and finds links that
// lead outside the tree (absolute, climbing above it, through other links on the way, or hard
// links shared with files outside it). `found`, when given, gets what was there.
TreeCheck checkTree(const QString &top, bool sweepJunk, TreeNames *found = nullptr);

// Moves every item at the top of `from` into `into` under a free name ("a 2.txt" when "a.txt"
// is taken), except those `skip` names; never replaces anything. Across file systems items
// are copied, then removed.
ArchiveStatus moveContents(const QString &from, const QString &into,
                           const std::function<bool(const QByteArray &name)> &skip = {});

// One item met while copying a tree.
struct CopiedItem {
    QByteArray name;
    quint64 device = 0;
    quint64 inode = 0;
};
// The name a child gets in the copy's folder `targetFolder` (an open descriptor), or nothing to
// leave it out.
using ChildNamer = std::function<std::optional<QByteArray>(int targetFolder, const CopiedItem &child)>;

// Copies a file or tree to `target` (which must not exist): links as links, special files left
// out, without syncing each file (the copies are throw-away or synced by their user). Blocks
// are shared or copied in the kernel where the file system allows it; with `linkFiles`, a
// file is first given a second name (a hard link) instead, for copies that are only read.
// Children keep their names' bytes unless `namer` says otherwise.
ArchiveStatus copyTreeBytes(const QString &source, const QString &target, const ChildNamer &namer = {},
                            bool linkFiles = false);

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
