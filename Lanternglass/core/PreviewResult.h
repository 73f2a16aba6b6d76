#pragma once

#include "PreviewItem.h"

#include <QList>
#include <QMetaType>

namespace qb {

// Everything the list shows for one previewed folder or archive. A value: built on a worker
// thread, copied to the GUI thread.
struct PreviewResult {
    QString title;
    QString subtitle; // empty when the archive failed or is password-protected
    QList<PreviewItem> items;
    // The listing stopped before everything was listed: the row limit, or a read error after
    // some entries.
    bool truncated = false;
    std::optional<QString> errorMessage; // the archive could not be listed at all
    std::optional<QUrl> sourceURL;
    bool isArchive = false;
    bool isPasswordProtected = false;
    int fileCount = 0;
    int folderCount = 0;
    qint64 totalBytes = 0;
};

} // namespace qb

Q_DECLARE_METATYPE(qb::PreviewResult)
