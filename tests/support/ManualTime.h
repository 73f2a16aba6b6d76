#pragma once

#include "ManualScheduler.h"
#include "Runtime.h"

namespace qb::test {

// A manual clock and scheduler installed as the program's own for the life of the object, so a
// test moves time forward itself instead of waiting; the real ones come back when it goes.
class ManualTime final
{
    Q_DISABLE_COPY_MOVE(ManualTime)
public:
    explicit ManualTime(Uptime uptime = ManualClock::kStart)
        : clock(uptime)
        , scheduler(clock)
    {
        setClock(&clock);
        setScheduler(&scheduler);
    }
    ~ManualTime()
    {
        setScheduler(nullptr);
        setClock(nullptr);
    }
    void advance(Seconds by) { scheduler.advance(by); }

    ManualClock clock;
    ManualScheduler scheduler;
};

} // namespace qb::test
