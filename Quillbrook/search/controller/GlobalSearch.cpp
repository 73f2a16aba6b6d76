#include "GlobalSearch.h"

#include "AppPaths.h"
#include "AppSettings.h"
#include "IndexManager.h"
#include "IndexPaths.h"
#include "Runtime.h"
#include "SearchController.h"
#include "SearchKey.h"
#include "SerialQueue.h"

namespace qb {
namespace {

// Where an index hit lies, with the home folder written "~".
QString displayedParent(const QString &parent, const QString &home)
{
    if (parent == home)
        return QStringLiteral("~");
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

GlobalSearch::GlobalSearch(SearchController &controller)
    : m_controller(controller)
{ }

void GlobalSearch::run()
{
    SearchController &c = m_controller;
    m_delayTask.cancel();
    const int token = ++m_token;
    if (foldSearchKey(c.m_query).isEmpty()) {
        c.setResults({});
        c.setSelectedIndex(0);
        c.clearDetail();
        c.setLoading(false);
        return;
    }
    const qint64 limit = c.m_settings.qsMaxResults();
    const QString home = AppPaths::home();
    const QString query = c.m_query;
    c.setLoading(true);
    m_delayTask.start(scheduler(), SearchController::kSearchDelay, &c,
                      [this, query, limit, home, token] { start(query, limit, home, token); });
}

void GlobalSearch::cancel()
{
    m_delayTask.cancel();
    ++m_token;
}

void GlobalSearch::start(const QString &query, qint64 limit, const QString &home, int token)
{
    IndexManager *index = &m_controller.m_index;
    m_controller.m_loadQueue->async([index, query, limit, home, token, this, inbox = m_inbox.sender()] {
        FileItems rows;
        for (const IndexHit &hit : index->search(query, limit))
            rows.append(rowFromHit(hit, home));
        inbox.post([this, token, rows] { apply(token, rows); });
    });
}

void GlobalSearch::apply(int token, const FileItems &rows)
{
    SearchController &c = m_controller;
    if (token != m_token || !c.m_isVisible || c.m_scope != SearchScope::global)
        return;
    c.setResults(rows);
    c.setSelectedIndex(0);
    c.setLoading(false);
    c.selectionMoved();
}

} // namespace qb
