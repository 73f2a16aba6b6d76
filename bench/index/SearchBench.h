#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qb {
class IndexManager;
}

namespace qb::bench {

class Plocate;

// Queries drawn from the indexed names themselves.
struct QuerySets {
    QStringList common3; // the commonest 3-character texts
    QStringList short12; // 1 and 2 characters, drawn as people type them
    QStringList rare; // the last 8 characters of single names
};
QuerySets pickQueries(const QStringList &foldedNames);

// Latencies of the manager's search for each set (each query a few times, warm), each beside
// plocate's for the same queries on the same tree.
void benchSearches(IndexManager &manager, const QuerySets &queries, const Plocate &plocate, int limit);

// Latencies of searches made while `write` runs (a sync or a rebuild on the manager's queue).
void benchSearchesDuringWrites(IndexManager &manager, const QStringList &queries, int limit,
                               const std::function<void()> &write);

} // namespace qb::bench
