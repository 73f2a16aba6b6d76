/*
 * Raises the soft open-file limit and saves the old one for children to restore.
 */
#include "OpenFileLimit.h"

#include <atomic>
#include <sys/resource.h>

namespace qb {
namespace {
rlimit g_original{};
std::atomic<bool> g_raised{false};
} // namespace

void raiseOpenFileLimit()
{
    rlimit limit{};
    if (g_raised.load() || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    g_original = limit;
    limit.rlim_cur = limit.rlim_max;
    // g_raised is set only after g_original is filled, so a child never restores an unsaved limit.
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
        g_raised.store(true);
}

void OpenFileLimit::restoreInChild()
{
    if (g_raised.load())
        setrlimit(RLIMIT_NOFILE, &g_original);
}

} // namespace qb
