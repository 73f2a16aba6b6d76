#pragma once

#include "FileItem.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QString>

namespace qb {

class SearchController;

// The global scope of the panel: the query searched in the index on the load queue a moment
// after the last key. A result whose token was overtaken (a newer search, the folder scope, or
// the panel hidden) is dropped.
class GlobalSearch final
{
    Q_DISABLE_COPY_MOVE(GlobalSearch)
public:
    explicit GlobalSearch(SearchController &controller);

    // Searches the panel's query; an empty one clears the rows at once.
    void run();
    // Drops the search waiting or running.
    void cancel();

private:
    void start(const QString &query, qint64 limit, const QString &home, int token);
    void apply(int token, const FileItems &rows);

    SearchController &m_controller;
    ScheduledTask m_delayTask;
    int m_token = 0;
    MainThreadInbox m_inbox;
};

} // namespace qb
