#pragma once

#include <QColor>

namespace qb {

// The colour that marks a source's pages: ten colours that repeat; any integer maps to one.
QColor sourceColor(int colorIndex);

} // namespace qb
