#pragma once

#include <QString>
#include <QUrl>

namespace qb {

// One result of an index search, handed to the search controller.
struct IndexHit {
    QUrl url;
    QString name;
    QString parentPath;
    bool isDirectory = false;
};

} // namespace qb
