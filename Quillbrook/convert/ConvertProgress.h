#pragma once

#include "MainThreadInbox.h"
#include "ProgressReporter.h"

#include <QString>

namespace qb {

// Where a conversion run reports how far it got; the result panel implements it. Called on the
// GUI thread only, and never once the receiver is destroyed. An empty detail keeps the previous
// detail line; a shown detail is said again when the interface language changes.
class ConvertProgress
{
public:
    virtual ~ConvertProgress() = default;
    virtual void update(int done, int total, const LiveText &detail) = 0;

    // GUI thread: what a run hands its reports to.
    ProgressReporter reporter() { return ProgressReporter(m_inbox.sender(), this); }

private:
    MainThreadInbox m_inbox;
};

} // namespace qb
