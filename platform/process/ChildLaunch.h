#pragma once

#include "ProcessRequest.h"

#include <sys/types.h>

namespace qb {

class WriteConfinement;

// The descriptors a child gets as 0, 1 and 2 (-1 for the null device), and one more it may get
// as 3 (-1: none).
struct ChildStreams {
    int input = -1;
    int output = -1;
    int error = -1;
    int extra = -1;
};

struct LaunchedChild {
    pid_t pid = -1;
    int error = 0; // the system's reason when it could not start
    bool keptInGroup = false; // the request's keepInGroup is in force for the child
};

// Starts the request's program in a new session with default signal handling, an empty signal
// mask and only descriptors 0 to 2 (and 3 when the streams name an extra one). The child is
// killed when the calling thread ends (so a tool never outlives the program, even after a
// crash), keeps the request's memory limit, and changes files only where `confinement` allows,
// and stays in its group when the request asks.
LaunchedChild launchChild(const ProcessRequest &request, const ChildStreams &streams,
                          const WriteConfinement &confinement);

} // namespace qb
