#include "MemoryRelief.h"

#include "MainThread.h"
#include "Runtime.h"
#include "WorkerPool.h"

#include <atomic>

#include <malloc.h>

namespace qb {
namespace {
std::vector<std::function<void()>> g_purgeSteps;
std::function<void()> g_reliefAction;
std::vector<std::function<void()>> g_windowCacheSteps;
Scheduler::TaskId g_pendingRelief = 0; // touched on the GUI thread only
Scheduler *g_pendingScheduler = nullptr;
std::atomic<bool> g_trimming = false;
} // namespace

void scheduleMemoryRelief(Seconds delay)
{
    // Always a later turn of the GUI thread, so the last request wins whatever its delay.
    postToMain([delay] {
        // A test may have swapped the scheduler; the old one's task is then gone with it.
        if (g_pendingScheduler == &scheduler() && g_pendingRelief)
            g_pendingScheduler->cancel(g_pendingRelief);
        g_pendingScheduler = &scheduler();
        g_pendingRelief = g_pendingScheduler->after(delay, nullptr, [] { MemoryRelief::relieveNow(); });
    });
}

void purgeMemory()
{
    for (const auto &step : g_purgeSteps)
        step();
    MemoryRelief::relieveNow();
}

namespace MemoryRelief {

void configureAllocator()
{
    // Large blocks (a listing's rows, images) are mapped on their own and unmapped when freed.
    // Left to itself glibc raises this threshold after the first such free and carves later ones
    // from an arena, where they leave holes between long-lived blocks that stay resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The threads share two arenas instead of one each: what a burst frees on one worker is
    // reused by the next burst wherever it runs, rather than kept by an arena of its own.
    mallopt(M_ARENA_MAX, 2);
}

void setPurgeSteps(std::vector<std::function<void()>> steps)
{
    g_purgeSteps = std::move(steps);
}

void setWindowCacheSteps(std::vector<std::function<void()>> steps)
{
    g_windowCacheSteps = std::move(steps);
}

void setReliefAction(std::function<void()> action)
{
    g_reliefAction = std::move(action);
}

void relieveNow()
{
    for (const auto &step : g_windowCacheSteps)
        step();
    if (g_reliefAction) {
        g_reliefAction();
        return;
    }
    // Trimming a large heap takes hundreds of milliseconds, which the GUI thread does not wait
    // for. A request while a trim runs is left to that trim.
    if (g_trimming.exchange(true))
        return;
    runInBackground([] {
        malloc_trim(0);
        g_trimming = false;
    });
}

} // namespace MemoryRelief
} // namespace qb
