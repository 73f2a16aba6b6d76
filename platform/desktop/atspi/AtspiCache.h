#pragma once

namespace qb {

// libatspi keeps every object of another program it has seen, in a table per program that holds
// a reference of its own, and lets one go only when the program announces it gone. GTK 3 programs
// announce that only for the objects of their own cache: the rows of a file manager's views, the
// sources of its events and whatever a walk reached pile up for as long as both programs run.
// Both functions are called under the lock (AtspiCall): other threads' calls change the tables.
// Called without it, they end the program with a message naming the caller's mistake, in every
// build, rather than race another thread over the tables.
namespace atspiCache {

// Objects of other programs libatspi holds now, in the tables of the programs on the desktop.
int objectCount();

// Drops from those tables the objects nothing else refers to; libatspi makes such an object
// afresh when it is asked for again. Objects this program holds stay, as do those of a program's
// own cache, which its parent and children refer to. Returns how many went.
int prune();

} // namespace atspiCache
} // namespace qb
