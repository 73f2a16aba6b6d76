#pragma once

#include "DropShelfController.h"

class QMenu;
class QWidget;

namespace qb {

// A menu of the entries as they are listed; each action runs after the menu has closed.
QMenu *makeShelfMenu(const QList<ShelfMenuEntry> &entries, QWidget *parent);

} // namespace qb
