/*
 * Loading empties the rows, lists the folder on the load queue and posts back a possible first
 * batch and then the full listing. Either is accepted only while the panel is visible and its
 * token is still current. The unfiltered rows stay in m_allFiles, so a changed query is answered
 * by filtering again, without another listing. Actions that need rows wait in m_deferred and run
 * in typed order once a delivery has been applied.
 */
#include "FolderBrowsing.h"

#include "AppSettings.h"
#include "FileLister.h"
#include "IndexPaths.h"
#include "ParentFolder.h"
#include "RowOrdering.h"
#include "SerialQueue.h"

#include <utility>

namespace qb {

using Key = AppSettings::Key;

FolderBrowsing::FolderBrowsing(FolderBrowsingHost &host, const AppSettings &settings)
    : m_host(host)
    , m_settings(settings)
{ }

void FolderBrowsing::load(const QString &folder, bool moveFinder, bool resetQuery)
{
    const QString target = standardizedPath(folder);
    // Read before beginListing, which replaces the host's current folder; panelMoves needs the
    // folder being left.
    const std::optional<QString> left = m_host.currentFolder();
    m_allFiles.clear();
    m_host.beginListing(target, resetQuery);
    m_listing = true;
    m_awaitingRows = true;
    if (moveFinder)
        m_host.panelMoves(left, target);
    // From here an older listing sees itself as cancelled, and rows it has already posted fail the
    // token check.
    const int token = ++m_token;
    const bool subfolders = m_settings.value<bool>(Key::qsIncludeSubfolders);
    m_host.loadQueue().async([this, target, token, subfolders, inbox = m_inbox.sender()] {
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
    if (!m_host.isVisible() || token != m_token)
        return;
    m_allFiles = items;
    m_host.setTotalInFolder(int(items.size()));
    m_host.refresh();
    runDeferred();
}

void FolderBrowsing::applyListing(int token, const FileItems &items, bool truncated, int readError)
{
    if (!m_host.isVisible() || token != m_token)
        return;
    m_allFiles = items;
    m_host.setTotalInFolder(int(items.size()));
    m_listing = false;
    // Loading must end before the rows are filtered, because selectionIn forgets the pending path
    // only when isLoading is false.
    m_host.finishListing(truncated, readError);
    if (m_host.scope() == SearchScope::global)
        m_host.refresh();
    else
        applyFilter(true);
    runDeferred();
}

bool FolderBrowsing::deferUntilRows(std::function<void()> action)
{
    // A queue that is not empty defers as well, so a new key cannot overtake those still waiting.
    if (!m_awaitingRows && m_deferred.isEmpty())
        return false;
    m_deferred << std::move(action);
    return true;
}

// An action run here may load another folder: those after it wait for that one's rows.
void FolderBrowsing::runDeferred()
{
    m_awaitingRows = false;
    // Emptied before the replay: the actions call deferUntilRows again, and a filled m_deferred
    // would send them straight back to waiting.
    QList<std::function<void()>> waiting = std::exchange(m_deferred, {});
    while (!waiting.isEmpty()) {
        if (m_awaitingRows) {
            // For example, with enter, down, enter waiting, the first enter loads a folder, and
            // down and enter go back to the front of the queue.
            m_deferred = waiting + m_deferred;
            return;
        }
        waiting.takeFirst()();
    }
}

void FolderBrowsing::applyFilter(bool keepSelection)
{
    const auto selected = keepSelection ? m_host.selectedItem() : std::nullopt;
    const std::optional<QString> previous = selected ? std::optional(selected->id) : std::nullopt;
    const FileItems rows = filterRows(m_allFiles, m_host.query());
    m_host.showRows(rows, selectionIn(rows, previous));
    m_host.selectionMoved();
}

int FolderBrowsing::selectionIn(const FileItems &rows, const std::optional<QString> &previous)
{
    const auto indexOf = [&rows](const QString &path) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].id == path)
                return int(i);
        }
        return -1;
    };
    if (rows.isEmpty())
        return 0;
    int index = m_pendingSelectPath ? indexOf(*m_pendingSelectPath) : -1;
    if (index >= 0) {
        // A first batch may hold the folder just left, but the full listing replaces those rows,
        // so the path is kept until loading ends.
        if (!m_host.isLoading())
            m_pendingSelectPath.reset();
        return index;
    }
    // A previous row that the filter removed gives -1, which becomes row 0.
    return previous ? qMax(0, indexOf(*previous)) : 0;
}

void FolderBrowsing::goToParent()
{
    if (deferUntilRows([this] { goToParent(); }))
        return;
    const std::optional<QString> folder = m_host.currentFolder();
    if (!folder || *folder == QLatin1String("/"))
        return;
    // Going up from /home/a/b loads /home/a and selects /home/a/b there.
    m_pendingSelectPath = *folder;
    load(parentOf(*folder), true, true);
}

void FolderBrowsing::enterSelected()
{
    if (deferUntilRows([this] { enterSelected(); }))
        return;
    const auto item = m_host.selectedItem();
    if (!item || !item->isDirectory || item->isPackage)
        return;
    load(item->id, true, true);
}

} // namespace qb
