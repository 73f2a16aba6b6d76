#pragma once

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <optional>

namespace qb::ArchiveCompressor {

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

} // namespace qb::ArchiveCompressor
