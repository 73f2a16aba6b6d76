#pragma once

#include <functional>

namespace qb {

// Runs fn on the GUI thread in a later turn of its event loop, also when called from it.
void postToMain(std::function<void()> fn);

// Runs fn on the GUI thread and waits for it; runs it at once when already there.
void runOnMainAndWait(const std::function<void()>& fn);

bool isMainThread();

} // namespace qb
