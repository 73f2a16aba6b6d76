#pragma once

#include "ActiveDialog.h"

#include <optional>

namespace qb {

// This program's own visible Open or Save dialog, if any: its frame and a way to move it to a
// folder directly (set its folder, raise it), without typing into it.
std::optional<OwnFileDialog> visibleOwnFileDialog();

} // namespace qb
