#pragma once

#include "ProcessRequest.h"
#include "ProcessResult.h"

namespace qb {

// Runs a child process and waits for it, on the calling thread; needs no event loop, so it
// serves worker threads (never call it on the GUI thread).
//
// The child gets the argument vector as given (no shell), a new session (no terminal to ask
// for a password on), only descriptors 0, 1 and 2 (everything else is closed), default signal
// dispositions and an empty signal mask. It is killed when the calling thread ends, so no child
// outlives the program, even one that crashed; it keeps the request's memory limit and, where
// the kernel allows, changes files only below the request's writable folders. SIGPIPE is ignored in this process, so a
// child that stops reading its input cannot kill the caller. Output is drained while the child runs, so a talkative
// child never blocks on a full pipe; bytes past the cap are read and dropped. On time-out or cancellation the child's
// whole session gets SIGTERM, then SIGKILL after the grace. Whatever the child started dies with it: once it has
// exited, its process group and every process carrying its run's tag (ToolTags.h) are killed, and the runner returns
// with what the child wrote.
ProcessResult runProcess(const ProcessRequest &request);

// Whether ProcessRequest::writableFolders can be enforced on this system.
bool canConfineWrites();

} // namespace qb
