#pragma once

#include <functional>

class QObject;

namespace qb {

// Work that one thread hands to another through Qt's event queues or its thread pool. The locks
// that order such a hand-off live in Qt, which is not built with ThreadSanitizer, so without help
// the sanitizer takes everything the poster wrote before posting for a race with the thread that
// runs the work. A HandedOffCall tells it of that order: moving the call to its final place in
// the queue releases that place, and running or dropping the call acquires it first. Without the
// sanitizer it is a plain call.
class HandedOffCall final
{
public:
    explicit HandedOffCall(std::function<void()> fn);
    HandedOffCall(HandedOffCall &&other) noexcept;
    HandedOffCall(const HandedOffCall &other); // std::function, which the thread pool takes, copies
    HandedOffCall &operator=(const HandedOffCall &) = delete;
    HandedOffCall &operator=(HandedOffCall &&) = delete;
    ~HandedOffCall();

    void operator()();

private:
    std::function<void()> m_fn;
};

// Runs fn on context's thread, another than the caller's, and waits for it (a blocking queued
// call); what fn did is handed back to the caller.
void runOnThreadOfAndWait(QObject *context, const std::function<void()> &fn);

// For a hand-off back to a thread that waits in Qt: what the releasing thread did before happens,
// for ThreadSanitizer, before what the acquiring thread does after. Nothing without the sanitizer.
void releaseHandOff(const void *key);
void acquireHandOff(const void *key);

} // namespace qb
