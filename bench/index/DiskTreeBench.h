#pragma once

#include <QString>

namespace qb::bench {

// Generates `files` files in nested folders below `folder`, indexes them from scratch with the
// index manager's sync and compares it with writing the same rows alone, with find(1) and, when
// installed, plocate's updatedb.
void benchDiskTree(const QString &folder, int files);

} // namespace qb::bench
