#pragma once

#include <QIcon>
#include <QPixmap>

namespace qb {

// The program's icon: a magnifying glass (or another symbol) on a blue rounded tile.
QPixmap appIconPixmap(int size, qreal dpr = 2.0, const QString &symbol = QStringLiteral("magnifyingglass"));
QIcon appIcon();

} // namespace qb
