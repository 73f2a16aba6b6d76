#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace qb {

// One row of a folder or archive preview.
struct PreviewItem {
    // A fresh identity for selection and list diffing; two listings of one folder differ.
    QUuid id = QUuid::createUuid();
    QString name;
    // Folder listing: the absolute path of the item. Archive listing: the entry's path inside the
    // archive, without a trailing "/"; it names the entry to extract.
    QString relativePath;
    bool isDirectory = false;
    qint64 size = 0;
    std::optional<QDateTime> modified;
    int depth = 0;
    // The file on disk, for file rows of a folder listing only.
    std::optional<QUrl> realURL;
};

} // namespace qb
