#pragma once

#include <QFont>

namespace qb {

enum class FontDesign { standard, rounded, monospaced };

// The interface font at a size given in points (one point = one pixel at scale
// 1), from a family with full Vietnamese coverage.
QFont uiFont(qreal points, QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::standard);

} // namespace qb
