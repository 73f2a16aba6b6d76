#pragma once

namespace qb {

// Keeps a child and everything it starts in the child's process group: their calls that would
// move a process to another group or session (setsid, setpgid) fail with EPERM, through a
// seccomp filter that stays for the life of every descendant. Ending the group then ends them
// all, so nothing has to be searched for among the system's processes.

// Whether this build has the filter for the machine's architecture.
bool canKeepInGroup();
// Called in the child between clone and exec: installs the filter. Returns 0, or the system's
// error when it could not be installed (the child then runs without it).
int applyGroupConfinement();

} // namespace qb
