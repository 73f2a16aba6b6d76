/*
 * Searches the index for the query and turns the hits into panel rows. A delay started on the GUI
 * thread lets further typing replace the search, the search itself runs on the load queue, and the
 * rows return to the GUI thread, where the token carried along shows whether they are still
 * wanted.
 */
#include "SearchController.h"

#include "AppPaths.h"
#include "AppSettings.h"
#include "IndexManager.h"
#include "IndexPaths.h"
#include "Runtime.h"
#include "SearchKey.h"
#include "SerialQueue.h"

namespace qb {
namespace {

// Where an index hit lies, with the home folder written "~".
QString displayedParent(const QString &parent, const QString &home)
{
    if (parent == home)
        return QStringLiteral("~");
    // The added slash keeps the match to whole folder names: with home /home/u, /home/u/docs
    // becomes ~/docs while /home/u2 stays as it is.
    if (home != QLatin1String("/") && parent.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + parent.mid(home.size());
    return parent;
}

FileItem rowFromHit(const IndexHit &hit, const QString &home)
{
    FileItem item;
    item.id = childPath(hit.parentPath, hit.name);
    item.url = hit.url;
    item.name = hit.name;
    item.folded = foldSearchKey(readableName(hit.name));
    item.isDirectory = hit.isDirectory;
    item.relativeDir = displayedParent(hit.parentPath, home);
    return item;
}

} // namespace

void SearchController::runGlobalSearch()
{
    m_globalTask.cancel();
    const int token = ++m_searchToken;
    // A query that folds to nothing empties the rows without a search. The token was raised before
    // this, so a search still running cannot fill them again.
    if (foldSearchKey(m_query).isEmpty()) {
        setResults({});
        setSelectedIndex(0);
        setSelectedFacts(std::nullopt);
        setLoading(false);
        return;
    }
    const qint64 limit = m_settings.qsMaxResults();
    const QString home = AppPaths::home();
    const QString query = m_query;
    setLoading(true);
    m_globalTask.start(scheduler(), kSearchDelay, this,
                       [this, query, limit, home, token] { startGlobalSearch(query, limit, home, token); });
}

void SearchController::startGlobalSearch(const QString &query, qint64 limit, const QString &home, int token)
{
    IndexManager *index = &m_index;
    m_loadQueue->async([index, query, limit, home, token, this, inbox = m_inbox.sender()] {
        FileItems rows;
        for (const IndexHit &hit : index->search(query, limit))
            rows.append(rowFromHit(hit, home));
        inbox.post([this, token, rows] { applyGlobalResults(token, rows); });
    });
}

void SearchController::applyGlobalResults(int token, const FileItems &rows)
{
    if (token != m_searchToken || !m_isVisible || m_scope != SearchScope::global)
        return;
    setResults(rows);
    setSelectedIndex(0);
    setLoading(false);
    updateDetail();
    syncFinderSelection();
}

} // namespace qb
