#include "FinderListing.h"

#include "FileManagerBridge.h"
#include "Runtime.h"
#include "SerialQueue.h"

namespace qb {

FinderListing::FinderListing(FileManagerBridge *bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

FinderListing::~FinderListing() = default;

void FinderListing::list(std::function<void(const FinderListOutcome &)> done)
{
    // Whichever comes first, the answer or the time-out, is the one `done` hears.
    struct Pending {
        bool answered = false;
        Scheduler::TaskId timeout = 0;
    };
    auto pending = std::make_shared<Pending>();
    // Both ways of answering run on the GUI thread while this listing lives: the time-out is
    // scheduled with it as context and its inbox drops what arrives after it.
    auto answer = [this, pending, done = std::move(done)](const FinderListOutcome &outcome) {
        if (pending->answered)
            return;
        pending->answered = true;
        scheduler().cancel(pending->timeout);
        remember(outcome);
        done(outcome);
    };
    pending->timeout = scheduler().after(kTimeout, this, [answer] { answer(FinderBridgeError::timedOut()); });
    FileManagerBridge *bridge = m_bridge;
    m_queue->async([bridge, answer, sender = m_inbox.sender()] {
        FinderListOutcome outcome = FinderBridge::listWindows(bridge ? *bridge : fileManagerBridge());
        sender.post([answer, outcome = std::move(outcome)] { answer(outcome); });
    });
}

void FinderListing::remember(const FinderListOutcome &outcome)
{
    const Uptime now = clock().uptime();
    while (!m_answered.isEmpty() && now - m_answered.last().at > kRememberedFor)
        m_answered.removeLast();
    if (outcome && !outcome->entries.isEmpty())
        m_answered.prepend({now, outcome->entries});
}

QList<FinderEntry> FinderListing::recentEntries() const
{
    const Uptime now = clock().uptime();
    QList<FinderEntry> entries;
    for (const Answered &answered : m_answered)
        if (now - answered.at <= kRememberedFor)
            entries << answered.entries;
    return entries;
}

void FinderListing::drain()
{
    m_queue->drain();
}

} // namespace qb

#include "moc_FinderListing.cpp"
