#pragma once

#include "Clock.h"
#include "Scheduler.h"

namespace qb {

// The process's scheduler and clock. The program uses the real ones; a test installs a
// ManualScheduler and ManualClock before it creates the objects under test.
Scheduler &scheduler();
Clock &clock();
void setScheduler(Scheduler *scheduler); // nullptr restores the real one
void setClock(Clock *clock); // nullptr restores the real one

} // namespace qb
