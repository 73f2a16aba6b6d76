#pragma once

#include <QList>
#include <QString>

namespace qb {

// One entry of the status menu, as built for the current state.
struct StatusMenuRow {
    enum class Kind { header, action, separator };
    enum class Action { none, copyVersion, newShelf, openPDFMerge, closeShelves, checkUpdates, openSettings, quitApp };
    Kind kind = Kind::separator;
    Action action = Action::none;
    QString title; // in the interface language
    QString caption; // the shortcut shown at the right edge, empty for none
    bool operator==(const StatusMenuRow &) const = default;
};

// The rows of the status menu: the shelf rows only with the Drop Shelf on, the close-all row
// only with shelves open.
QList<StatusMenuRow> statusMenuRows(bool dropShelfEnabled, int openShelves);

// The status item's image and tooltip, indexing or idle.
QString statusSymbol(bool indexing);
QString statusTooltip(bool indexing, qint64 fileCount);

} // namespace qb
