#pragma once

#include <QUrl>
#include <QUuid>
#include <optional>

namespace qb {

// One entry of a shelf: a file or folder on disk and the few facts the shelf shows and acts on.
struct ShelfItem {
    QUuid id; // fresh for every item; the key of selection and thumbnails
    QUrl url; // a local file URL, already made clean (no "." or ".." parts)
    bool isTemporary = false; // a copy the shelf wrote into its own cache folder
    bool isDirectory = false;
    std::optional<qint64> size; // files only; none for folders and unreadable items

    // Reads the file's kind and size now; an item that cannot be read is a file without size.
    static ShelfItem make(const QUrl &url, bool isTemporary);
    QString path() const { return url.toLocalFile(); }
    bool operator==(const ShelfItem &) const = default;
};

} // namespace qb
