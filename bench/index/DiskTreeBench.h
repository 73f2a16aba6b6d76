#pragma once

#include <QString>

namespace qb::bench {

// Generates `files` files in nested folders below `folder` and measures, each beside plocate's
// figure for the same tree: a full build while searching it (also against writing the same rows
// alone into the same schema), searches of common, short and rare texts, and a re-sync after 1 %
// of the files changed.
void benchDiskTree(const QString &folder, int files);
// Only the re-sync after 1 % changed, `rounds` times, each timed right after updatedb on the same
// changed tree, so a shared machine's load falls on both alike.
void benchResyncTurns(const QString &folder, int files, int rounds);

} // namespace qb::bench
