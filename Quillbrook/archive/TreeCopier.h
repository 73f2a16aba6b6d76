#pragma once

#include "ArchiveError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace qb::ArchiveCompressor {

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

// Copies `from` in the open folder `sourceDir` to `to` in `targetDir` as copyTreeBytes does,
// names kept; 0 or an errno.
int copyItemAt(int sourceDir, const QByteArray &from, int targetDir, const QByteArray &to);

} // namespace qb::ArchiveCompressor
