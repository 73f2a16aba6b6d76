#pragma once

#include "FileItem.h"
#include "GlobalSearchHost.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QString>

namespace qb {

class AppSettings;
class IndexManager;

// The global scope of the panel: the query searched in the index on the load queue a moment
// after the last key. A result whose token was overtaken (a newer search, the folder scope, or
// the panel hidden) is dropped.
class GlobalSearch final
{
    Q_DISABLE_COPY_MOVE(GlobalSearch)
public:
    static constexpr Seconds kDelay = 80ms;

    GlobalSearch(GlobalSearchHost &host, const AppSettings &settings, IndexManager &index);

    // Searches the panel's query; an empty one clears the rows at once.
    void run();
    // Drops the search waiting or running.
    void cancel();

private:
    void start(const QString &query, qint64 limit, const QString &home, int token);
    void apply(int token, const FileItems &rows);

    GlobalSearchHost &m_host;
    const AppSettings &m_settings;
    IndexManager &m_index;
    ScheduledTask m_delayTask;
    int m_token = 0;
    MainThreadInbox m_inbox;
};

} // namespace qb
