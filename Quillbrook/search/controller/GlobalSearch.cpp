/*
 * A query passes through two stages: run waits for kDelay, then start searches on the load queue
 * and turns the hits into rows there, before apply shows them. Each run or cancel raises the
 * token, so an earlier search that finishes late cannot replace newer rows.
 */
#include "GlobalSearch.h"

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
    // The slash keeps siblings apart: with home /home/u, /home/u/docs becomes ~/docs while
    // /home/u2 stays as it is.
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

GlobalSearch::GlobalSearch(GlobalSearchHost &host, const AppSettings &settings, IndexManager &index)
    : m_host(host)
    , m_settings(settings)
    , m_index(index)
{ }

void GlobalSearch::run()
{
    m_delayTask.cancel();
    const int token = ++m_token;
    const QString query = m_host.query();
    // Tested on the folded key, so text that folds to nothing counts as empty. The token has
    // already been raised, so a search still running cannot refill the cleared rows.
    if (foldSearchKey(query).isEmpty()) {
        m_host.showRows({}, 0);
        m_host.clearDetail();
        m_host.setLoading(false);
        return;
    }
    const qint64 limit = m_settings.qsMaxResults();
    const QString home = AppPaths::home();
    m_host.setLoading(true);
    m_delayTask.start(scheduler(), kDelay, m_host.context(),
                      [this, query, limit, home, token] { start(query, limit, home, token); });
}

void GlobalSearch::cancel()
{
    m_delayTask.cancel();
    ++m_token;
}

void GlobalSearch::start(const QString &query, qint64 limit, const QString &home, int token)
{
    IndexManager *index = &m_index;
    m_host.loadQueue().async([index, query, limit, home, token, this, inbox = m_inbox.sender()] {
        FileItems rows;
        for (const IndexHit &hit : index->search(query, limit))
            rows.append(rowFromHit(hit, home));
        inbox.post([this, token, rows] { apply(token, rows); });
    });
}

void GlobalSearch::apply(int token, const FileItems &rows)
{
    // The token is a plain int compared only here, after the posting: an overtaken search still
    // runs to its end and just loses its rows.
    if (token != m_token || !m_host.isVisible() || m_host.scope() != SearchScope::global)
        return;
    m_host.showRows(rows, 0);
    m_host.setLoading(false);
    m_host.selectionMoved();
}

} // namespace qb
