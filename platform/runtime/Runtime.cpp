/*
 * Answers each request for the scheduler or clock with the installed override if there is one,
 * else with a real one built on first use; overrides are plain pointers that are not deleted here,
 * so they must outlive their use.
 */
#include "Runtime.h"

#include "TimerScheduler.h"

namespace qb {
namespace {
Scheduler *g_scheduler = nullptr;
Clock *g_clock = nullptr;

Scheduler &realScheduler()
{
    static TimerScheduler *instance = new TimerScheduler; // lives until the process ends
    return *instance;
}

Clock &realClock()
{
    static SystemClock instance;
    return instance;
}
} // namespace

Scheduler &scheduler()
{
    return g_scheduler ? *g_scheduler : realScheduler();
}

Clock &clock()
{
    return g_clock ? *g_clock : realClock();
}

void setScheduler(Scheduler *scheduler)
{
    g_scheduler = scheduler;
}

void setClock(Clock *clock)
{
    g_clock = clock;
}

} // namespace qb
