#pragma once

#include <QString>

namespace qb {

// The name a thread shows in `top` and /proc, made from a queue's label: the system keeps 15
// bytes, so the program's own prefix is dropped and leading parts are cut to their first letter
// until the name fits ("com.quillbrook.quicksearch.eventtap" becomes "q.eventtap").
QString shortThreadName(const QString &label);

// Names the calling thread (shortened as above).
void nameThisThread(const QString &label);

} // namespace qb
