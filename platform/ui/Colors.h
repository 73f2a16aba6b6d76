#pragma once

#include <QColor>

namespace qb {

// The named tints the views pick from (pane tints, state colours).
enum class SystemColor { gray, blue, purple, orange, teal, pink, green, indigo, red, yellow };

// Semantic colours of the light appearance the program draws in. Label styles are black at
// falling opacity so they sit well on any tinted background.
namespace Colors {
QColor system(SystemColor color);
QColor accent();
QColor primary();
QColor secondary();
QColor tertiary();
QColor windowBackground();
QColor controlBackground();
QColor separator();
// `color` with its opacity multiplied by `opacity`.
QColor at(const QColor &color, qreal opacity);
} // namespace Colors

} // namespace qb
