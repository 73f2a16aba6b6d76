#pragma once

#include <QLocale>
#include <QString>

namespace qb {

// The locale of the interface language, for numbers and sizes the panel shows.
QLocale interfaceLocale();

// The detail line of a selected item: its kind, its size (files only) and when it was last
// changed, in the interface language; "" when it cannot be read. Reads the disk, which may hang
// on a network mount: never on the GUI thread.
QString selectionDetail(const QString &path, const QString &name);

// A size in bytes as the interface language writes it ("1 byte", "1,5 kB" in Vietnamese).
QString formattedSize(qint64 bytes);

} // namespace qb
