#pragma once

#include "LiveText.h"
#include "MainThreadInbox.h"

#include <QString>

namespace qb {

class ConvertProgress;

// A run's way to its progress receiver, usable from any thread: each report reaches the receiver
// on the GUI thread, unless the receiver is destroyed first (also mid-run). Taken from
// `ConvertProgress::reporter()`; a default one reports nowhere.
class ProgressReporter final
{
public:
    ProgressReporter() = default;
    void report(int done, int total, const LiveText &detail) const;

private:
    friend class ConvertProgress;
    ProgressReporter(MainThreadInbox::Sender sender, ConvertProgress *receiver);

    MainThreadInbox::Sender m_sender;
    ConvertProgress *m_receiver = nullptr;
};

} // namespace qb
