#pragma once

#include <QDateTime>
#include <QMimeType>
#include <QString>
#include <optional>

namespace qb {

// What the detail line of a selected item tells: its kind, its size (files only) and when it
// was last changed.
struct SelectionFacts {
    QMimeType type;
    bool folder = false;
    qint64 size = 0;
    QDateTime modified;
};

// The facts of the item at `path`; nothing when it cannot be read. Reads the disk, which may
// hang on a network mount: never on the GUI thread.
std::optional<SelectionFacts> readSelectionFacts(const QString &path, const QString &name);

// The detail line in the interface language of the moment.
QString selectionDetailText(const SelectionFacts &facts);

} // namespace qb
