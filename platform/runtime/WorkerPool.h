#pragma once

#include <functional>

namespace qb {

// Runs fn on the shared worker pool, for background work that needs no order of its own.
void runInBackground(std::function<void()> fn);

// Waits until every job handed to the pool has finished; for tests and for shutdown.
void waitForBackgroundWork();

} // namespace qb
