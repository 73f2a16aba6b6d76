#pragma once

namespace qb {

// Raises this process's soft limit of open files to its hard limit (call once at start-up):
// hundreds of open PDF sources must not run out of descriptors at the usual soft limit of 1024.
// Child tools get the original limit back, since some (select()-based ones) break above 1024.
void raiseOpenFileLimit();

namespace OpenFileLimit {
// Called in a starting child, between clone and exec: restores the limit raiseOpenFileLimit
// found. Async-signal-safe.
void restoreInChild();
} // namespace OpenFileLimit

} // namespace qb
