#pragma once

#include "AppSettings.h"

#include <QRect>
#include <QSize>

namespace qb {

// The switcher panel's pixel-free rules: how many columns its grid has, how wide a column is,
// and where the panel goes on the screen under the pointer.
struct SwitcherLayout {
    static constexpr int kMaxColumns = 5;
    static constexpr int kColumnPadding = 16; // a column is this much wider than its picture
    static constexpr QSize kMinimumPanel{380, 240};
    static constexpr QRect kFallbackScreen{0, 0, 1440, 900};
    static constexpr int kMaxContentWidth = 1180;
    static constexpr int kGridSpacing = 14; // between columns and between rows
    static constexpr int kGridPadding = 4;
    static constexpr int kMaxGridHeight = 560; // taller grids scroll

    static QSize cardSize(TLThumbSize size);
    // One column per window, at least one and at most five.
    static int columns(qsizetype windowCount);
    static int columnWidth(QSize cardSize) { return cardSize.width() + kColumnPadding; }
    // The columns that fit the content's width as well: large cards give four at most.
    static int fittingColumns(qsizetype windowCount, QSize cardSize);
    // The panel's frame: the content's size, at least the minimum, centred in `screen` (the
    // fallback when there is none). Nothing clamps it to the screen.
    static QRect panelFrame(QSize fitting, const QRect &screen);
};

} // namespace qb
