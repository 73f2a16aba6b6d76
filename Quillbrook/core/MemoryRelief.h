#pragma once

#include "Clock.h"

#include <functional>
#include <vector>

namespace qb {

// Asks the allocator to hand free pages back, `delay` from now (the request is made on
// the GUI thread, the allocator does its work on the worker pool).
// A burst of requests ends in one relief, after the delay of the last request. Any thread.
void scheduleMemoryRelief(Seconds delay);

// Empties the program's caches, releases hidden panels, then relieves at once. GUI thread.
void purgeMemory();

namespace MemoryRelief {
// Sets the allocator up so that what the program frees can go back to the system. Call first in
// main, before any thread starts.
void configureAllocator();
// The steps purgeMemory runs before the relief, in order; the program's frame installs them.
void setPurgeSteps(std::vector<std::function<void()>> steps);
// What closed windows drew from (their shadows, symbol pixmaps): each relief empties it first,
// so a closed window leaves none of it behind. The program's frame installs the steps.
void setWindowCacheSteps(std::vector<std::function<void()>> steps);
// Replaces the allocator call (tests count reliefs with it); nullptr restores malloc_trim.
void setReliefAction(std::function<void()> action);
// Empties the window caches, then hands the allocator's trim to the
// worker pool (or runs the replacement at once). GUI thread.
void relieveNow();
} // namespace MemoryRelief

} // namespace qb
