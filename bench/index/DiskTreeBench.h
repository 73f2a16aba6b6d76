#pragma once

#include <QString>

namespace qb::bench {

// Generates `files` files in nested folders below `folder` and measures, each beside plocate's
// figure for the same tree: a full build while searching it (also against writing the same rows
// alone into the same schema), searches of common, short and rare texts, and a re-sync after 1 %
// of the files changed.
void benchDiskTree(const QString &folder, int files);

} // namespace qb::bench
