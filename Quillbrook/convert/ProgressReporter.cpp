#include "ProgressReporter.h"

#include "ConvertProgress.h"

namespace qb {

ProgressReporter::ProgressReporter(MainThreadInbox::Sender sender, ConvertProgress *receiver)
    : m_sender(std::move(sender))
    , m_receiver(receiver)
{ }

void ProgressReporter::report(int done, int total, const LiveText &detail) const
{
    // The receiver is only touched on the GUI thread, where the inbox still holding the call
    // means the receiver is alive.
    m_sender.post([receiver = m_receiver, done, total, detail] { receiver->update(done, total, detail); });
}

} // namespace qb
