#pragma once

#include <QByteArray>

namespace qb::plist {

// The deepest nesting of arrays and dictionaries a property list may have. Deeper lists are
// refused before anything recursive touches them, libplist included.
inline constexpr int kMaxDepth = 512;

// True when the nesting of the list in `bytes` (XML or binary) stays within maxDepth levels.
// A binary list whose objects refer to each other in a loop, or whose tables point outside
// the data, is refused too. Runs in linear time without recursion.
bool depthWithin(const QByteArray &bytes, int maxDepth = kMaxDepth);

} // namespace qb::plist
