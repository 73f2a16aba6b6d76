#pragma once

#include <QString>

namespace qb {

// The detail line of a selected item: its kind, its size (files only) and when it was last
// changed, in the interface language; "" when it cannot be read. Reads the disk, which may hang
// on a network mount: never on the GUI thread.
QString selectionDetail(const QString &path, const QString &name);

} // namespace qb
