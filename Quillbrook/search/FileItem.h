#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace qb {

// One quick-search row. Two rows are the same row when their ids (paths) are equal.
struct FileItem {
    QString id; // the entry's path
    QUrl url;
    QString name; // last path component
    QString folded; // foldSearchKey(name), computed once when the row is built
    bool isDirectory = false;
    bool isPackage = false;
    QString relativeDir; // containing folder relative to the listed folder; empty at its top
    bool inCurrentFolder = false;

    bool operator==(const FileItem &other) const { return id == other.id; }
};

using FileItems = QList<FileItem>;

} // namespace qb
