#pragma once

#include "PreviewResult.h"

#include <QString>
#include <QUrl>
#include <chrono>

namespace qb::FolderScanner {

// The address space the helper that lists an archive may use. The helper itself needs well
// under 100 MiB; a crafted archive can make the library ask for gigabytes.
inline constexpr quint64 kArchiveListingMemory = quint64(512) << 20;

struct ListingHelper {
    QString program; // `lanternglass-list`, which answers kListArchiveOption
    quint64 memoryLimit = kArchiveListingMemory;
    // The listing's own deadline plus time to start and to hand the rows over.
    std::chrono::milliseconds timeout{12000};
};

// The archive listed as listArchive does, but in a helper process bounded in memory and time:
// an archive that makes the library take more memory than allowed, or a helper that crashes,
// ends as an unreadable archive, and this process stays small.
PreviewResult listArchiveInHelper(const QUrl &archive, int limit, const ListingHelper &helper);

} // namespace qb::FolderScanner
