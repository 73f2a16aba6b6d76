#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qb {

struct ScreenArea {
    QRect frame; // the whole screen
    QRect available; // without panels and docks
};

// Where the result panel goes: centred at the top of the available area of the first screen
// under the pointer (else the primary screen, else a 1440 × 900 area at the origin), hanging
// 12 points below its top edge.
QRect hudFrame(const QList<ScreenArea> &screens, int primaryIndex, const QPoint &pointer, const QSize &size);
// The same for the screens and pointer of this session.
QRect hudFrameOnCurrentScreen(const QSize &size);

} // namespace qb
