#pragma once

#include <QString>
#include <optional>

namespace qb {

// The program's temporary folder: one per user (mode 0700, owned by the user, not a link),
// below $TMPDIR or /tmp. Other users cannot read, plant or swap files in it.
// Returns nothing when such a folder cannot be had (someone else owns the name, wrong mode).
std::optional<QString> privateTempFolder();

// A new empty folder "<prefix><UUID>" inside the private temporary folder.
std::optional<QString> makePrivateJobFolder(const QString &prefix);

} // namespace qb
