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
    // The listing stopped at the row limit or its time limit before everything was listed.
    bool truncated = false;
    // The archive is damaged: cut short, or a zip without its central directory. What could be
    // read is listed, and it may not be all the archive was meant to hold.
    bool damaged = false;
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
