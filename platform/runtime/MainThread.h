#pragma once

#include <functional>

class QObject;

namespace qb {

// Runs fn on the GUI thread in a later turn of its event loop, also when called from it.
void postToMain(std::function<void()> fn);

// As above, but the call is dropped when context is destroyed before it runs. The context must
// live on the GUI thread and be alive when this is called (the poster holds it, or owns a token
// that outlives it). Work that the context may not outlive posts through a MainThreadInbox.
void postToMain(QObject *context, std::function<void()> fn);

// Runs fn on the GUI thread and waits for it; runs it at once when already there.
void runOnMainAndWait(const std::function<void()> &fn);

bool isMainThread();

} // namespace qb
