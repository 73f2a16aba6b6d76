/*
 * Runs the builder for each requested path on a worker thread and hands the result back through
 * the inbox, where finish() lets through only the answer to the newest request. buildPreviewResult
 * does the listing itself, choosing between the folder scan and the archive helper.
 */
#include "PreviewLoader.h"

#include "ArchiveListingHelper.h"
#include "FolderScanner.h"
#include "PreviewKinds.h"
#include "WorkerPool.h"

namespace qb {

PreviewLoader::PreviewLoader(Builder builder, QObject *parent)
    : QObject(parent)
    , m_builder(std::move(builder))
{ }

quint64 PreviewLoader::prepare(const QUrl &url)
{
    const quint64 token = ++m_token;
    m_loading = true;
    runInBackground([builder = m_builder, url, token, sender = m_inbox.sender(), this] {
        PreviewResult result = builder(url);
        sender.post([this, token, result = std::move(result)] { finish(token, result); });
    });
    return token;
}

void PreviewLoader::finish(quint64 token, const PreviewResult &result)
{
    // An older answer leaves m_loading alone too: the flag belongs to the newest request.
    if (token != m_token)
        return;
    m_loading = false;
    emit resultReady(result);
}

PreviewResult buildPreviewResult(const QUrl &url, const QString &helperProgram)
{
    if (listingKind(url.toLocalFile()) == ListingKind::folder)
        return FolderScanner::scanFolder(url, FolderScanner::kFolderItemLimit, FolderScanner::kFolderMaxDepth);
    FolderScanner::ListingHelper helper;
    helper.program = helperProgram;
    return FolderScanner::listArchiveInHelper(url, FolderScanner::kArchiveEntryLimit, helper);
}

} // namespace qb

#include "moc_PreviewLoader.cpp"
