#pragma once

#include <QIcon>
#include <QPixmap>

namespace qb {

// The program's icon: a magnifying glass on a blue rounded tile.
QPixmap appIconPixmap(int size, qreal dpr = 2.0);
QIcon appIcon();

} // namespace qb
