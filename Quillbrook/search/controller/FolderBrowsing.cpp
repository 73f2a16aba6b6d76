#include "FolderBrowsing.h"

#include "AppSettings.h"
#include "FileLister.h"
#include "IndexPaths.h"
#include "ParentFolder.h"
#include "RowOrdering.h"
#include "SearchController.h"
#include "SerialQueue.h"

#include <utility>

namespace qb {

using Key = AppSettings::Key;

FolderBrowsing::FolderBrowsing(SearchController &controller)
    : m_controller(controller)
{ }

void FolderBrowsing::load(const QString &folder, bool moveFinder, bool resetQuery)
{
    SearchController &c = m_controller;
    const QString target = standardizedPath(folder);
    const std::optional<QString> left = c.m_currentFolder;
    c.setCurrentFolder(target);
    c.setScopeValue(SearchScope::currentFolder);
    if (resetQuery)
        c.setQueryText(QString());
    m_allFiles.clear();
    c.clearRows();
    m_listing = true;
    m_awaitingRows = true;
    c.setLoading(true);
    if (moveFinder)
        c.m_following.panelMoves(left, target);
    const int token = ++m_token;
    const bool subfolders = c.m_settings.value<bool>(Key::qsIncludeSubfolders);
    c.m_loadQueue->async([this, target, token, subfolders, inbox = m_inbox.sender()] {
        // This object outlives the load queue, so the token may be read here.
        const auto cancelled = [this, token] { return m_token.load() != token; };
        const auto firstBatch = [this, token, inbox](const FileItems &rows) {
            inbox.post([this, token, rows] { applyBatch(token, rows); });
        };
        FileLister::Result result = FileLister::list(target, subfolders, FileLister::kLimit, cancelled, firstBatch);
        inbox.post([this, token, result = std::move(result)] {
            applyListing(token, result.items, result.truncated, result.rootError);
        });
    });
}

void FolderBrowsing::stop()
{
    ++m_token;
    m_allFiles.clear();
    m_listing = false;
    m_awaitingRows = false;
    m_deferred.clear();
    m_pendingSelectPath.reset();
}

void FolderBrowsing::applyBatch(int token, const FileItems &items)
{
    SearchController &c = m_controller;
    if (!c.m_isVisible || token != m_token)
        return;
    m_allFiles = items;
    c.update(c.m_totalInFolder, int(items.size()), &SearchController::totalInFolderChanged);
    c.refresh();
    runDeferred();
}

void FolderBrowsing::applyListing(int token, const FileItems &items, bool truncated, int readError)
{
    SearchController &c = m_controller;
    if (!c.m_isVisible || token != m_token)
        return;
    m_allFiles = items;
    c.update(c.m_totalInFolder, int(items.size()), &SearchController::totalInFolderChanged);
    c.update(c.m_truncated, truncated, &SearchController::truncatedChanged);
    c.update(c.m_folderReadError, readError, &SearchController::folderReadErrorChanged);
    m_listing = false;
    c.setLoading(false);
    if (c.m_scope == SearchScope::global)
        c.m_global.run();
    else
        applyFilter(true);
    runDeferred();
}

bool FolderBrowsing::deferUntilRows(std::function<void()> action)
{
    if (!m_awaitingRows && m_deferred.isEmpty())
        return false;
    m_deferred << std::move(action);
    return true;
}

// An action run here may load another folder: those after it wait for that one's rows.
void FolderBrowsing::runDeferred()
{
    m_awaitingRows = false;
    QList<std::function<void()>> waiting = std::exchange(m_deferred, {});
    while (!waiting.isEmpty()) {
        if (m_awaitingRows) {
            m_deferred = waiting + m_deferred;
            return;
        }
        waiting.takeFirst()();
    }
}

void FolderBrowsing::applyFilter(bool keepSelection)
{
    const std::optional<QString> previous = keepSelection ? m_controller.selectedPath() : std::nullopt;
    m_controller.setResults(filterRows(m_allFiles, m_controller.m_query));
    restoreSelection(previous);
}

void FolderBrowsing::restoreSelection(const std::optional<QString> &previous)
{
    SearchController &c = m_controller;
    const auto indexOf = [&c](const QString &path) {
        for (qsizetype i = 0; i < c.m_results.size(); ++i) {
            if (c.m_results[i].id == path)
                return int(i);
        }
        return -1;
    };
    int index = m_pendingSelectPath ? indexOf(*m_pendingSelectPath) : -1;
    if (index >= 0) {
        if (!c.m_isLoading)
            m_pendingSelectPath.reset();
    } else {
        index = previous ? qMax(0, indexOf(*previous)) : 0;
    }
    c.setSelectedIndex(c.m_results.isEmpty() ? 0 : index);
    c.selectionMoved();
}

void FolderBrowsing::goToParent()
{
    if (deferUntilRows([this] { goToParent(); }))
        return;
    if (!m_controller.canGoUp())
        return;
    m_pendingSelectPath = *m_controller.m_currentFolder;
    load(parentOf(*m_controller.m_currentFolder), true, true);
}

void FolderBrowsing::enterSelected()
{
    if (deferUntilRows([this] { enterSelected(); }))
        return;
    const auto item = m_controller.selectedItem();
    if (!item || !item->isDirectory || item->isPackage)
        return;
    load(item->id, true, true);
}

} // namespace qb
