#pragma once

#include "ArchiveError.h"

#include <QStringList>

// Naming rules of split archives and archive names.
namespace qb::ArchiveCompressor {

// True for a volume of a split set other than the one to open (x.7z.002, x.part2.rar, x.z01, x.r00).
bool isSecondaryVolume(const QString &path);
// The paths that are not secondary volumes, in order; the whole list when that would leave none.
QStringList firstVolumes(const QStringList &paths);
// The archive's name without volume suffix and archive extension ("backup.tar.gz.001" gives "backup").
QString baseName(const QString &path);
// A numbered volume, a split RAR set, or a .zip with its .z01 beside it.
bool isMultiPart(const QString &path);
// A .rar file or an old-style .rNN volume.
bool isRarFamily(const QString &path);
// Joins x.001, x.002, … into "joined-<UUID>-x" in the parent folder of `destination`;
// stops quietly at the first volume that is missing or cannot be opened.
ArchiveResult<QString> joinParts(const QString &firstVolume, const QString &destination);

} // namespace qb::ArchiveCompressor
