#pragma once

#include <QByteArray>

namespace qb::plist {

// The deepest nesting of arrays and dictionaries a property list may have. Deeper lists are
// refused before anything recursive touches them, libplist included.
inline constexpr int kMaxDepth = 512;
// What a list may expand to once read, every object counted as often as it is referred to: a
// small binary list whose many keys all refer to one long text would otherwise be copied once
// per reference. Bytes are those of texts, data and numbers.
inline constexpr quint64 kMaxObjects = 100'000;
inline constexpr quint64 kMaxBytes = quint64(16) << 20;

struct Limits {
    int depth = kMaxDepth;
    quint64 objects = kMaxObjects;
    quint64 bytes = kMaxBytes;
};

// True when the list in `bytes` (XML or binary) stays within the limits. A binary list whose
// objects refer to each other in a loop, or whose tables point outside the data, is refused
// too. Runs in linear time without recursion.
bool within(const QByteArray &bytes, const Limits &limits = {});
// The nesting alone.
bool depthWithin(const QByteArray &bytes, int maxDepth = kMaxDepth);

} // namespace qb::plist
