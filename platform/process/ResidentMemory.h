#pragma once

#include <QtGlobal>
#include <sys/types.h>

namespace qb {

// The anonymous resident memory (heap, stacks, buffers: what the process itself filled, not
// the program and library pages it shares) of a process and everything it started, in bytes,
// as /proc tells it at this moment. Processes that ended meanwhile count as nothing.
quint64 residentMemoryOfTree(pid_t root);

} // namespace qb
