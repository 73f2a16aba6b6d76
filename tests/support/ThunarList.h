#pragma once

#include "AXElement.h"

#include <QRectF>
#include <optional>

namespace qb {
class AtspiElements;
}

namespace qb::test {

// Thunar's list of the folder it shows, as its interface tree gives it: the table in its
// directory pane (its list view); none while Thunar shows no list.
AXElementRef thunarList(AtspiElements &elements);

// How many rows the table has; 0 when it is not a table.
int tableRowCount(const AXElementRef &table);

// The screen frame of the selected row's name cell, where Thunar draws it; none unless exactly
// one row is selected.
std::optional<QRectF> selectedRowFrame(const AXElementRef &table);

} // namespace qb::test
