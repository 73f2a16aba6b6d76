#pragma once

#include "ArchiveScan.h"
#include "PreviewResult.h"

#include <QUrl>

namespace qb::FolderScanner {

// Turns the facts of an archive's listing (read here, or handed over by the listing helper) into
// the preview's rows and texts, in archive order.
class ArchiveListingBuilder final
{
public:
    // `expectedRows`: room made up front; growing a list of 8000 rows copies it a dozen times.
    ArchiveListingBuilder(const QUrl &archive, int expectedRows);

    void add(const ArchiveEntryFacts &entry);
    // The result as the listing ended; the builder is spent.
    PreviewResult finish(const ArchiveScanSummary &summary);

private:
    PreviewResult emptyResult() const;
    PreviewResult listedResult(bool truncated, bool damaged = false);
    PreviewResult passwordProtectedResult(bool truncated);
    PreviewResult unreadableResult(const QString &message) const;
    // Nothing listed: the library's text (or none) told in our words.
    PreviewResult unreadableArchive(const std::optional<QString> &libraryError) const;
    PreviewResult readFailure(const ArchiveScanSummary &summary);

    QUrl m_archive;
    QList<PreviewItem> m_rows;
    int m_fileCount = 0;
    int m_folderCount = 0;
    qint64 m_totalBytes = 0;
};

} // namespace qb::FolderScanner
