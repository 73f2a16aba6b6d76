#pragma once

#include <functional>

namespace qb {

// Runs fn on the shared worker pool (the design's global queues).
void runInBackground(std::function<void()> fn);

// Waits until every job handed to the pool has finished; for tests and for shutdown.
void waitForBackgroundWork();

} // namespace qb
