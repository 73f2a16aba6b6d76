#pragma once

#include <atomic>

namespace qb {

// What a background estimate run may ask while it works: is its token still the newest, and
// does the model still exist. Shared between the model and its runs.
struct EstimateGate {
    std::atomic<int> token { 0 };
    std::atomic<bool> alive { true };

    bool isCurrent(int runToken) const { return alive.load() && token.load() == runToken; }
};

} // namespace qb
