#pragma once

#include "FileItem.h"

class QCollator;

namespace qb {

// Name order as the file manager shows it: case-insensitive, digits by value (file2 before
// file10). Built on an explicit ICU locale, since the C locale ignores numeric mode.
const QCollator &nameCollator();

// Listing order: folders (not packages) first, then names by nameCollator().
bool listingLess(const FileItem &a, const FileItem &b);
// Sorts one folder's rows by the listing order, keeping equal rows in their given order.
void sortForListing(FileItems &rows);

// The rows matching a query, in filter order: rows of the folder itself before rows of its
// subfolders, names beginning with the folded query before the others, then listing order.
// An empty folded query keeps every row in its order.
FileItems filterRows(const FileItems &rows, const QString &query);

} // namespace qb
