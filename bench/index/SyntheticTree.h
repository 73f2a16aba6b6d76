#pragma once

#include "IndexDatabase.h"

#include <QList>
#include <QString>
#include <random>

namespace qb::bench {

// Deterministic synthetic names: a few words, a number and an extension, as people name files.
class NameMaker final
{
public:
    explicit NameMaker(quint32 seed = 42) : m_random(seed) {}
    QString fileName();
    QString folderName();
    int pick(int bound) { return int(m_random() % quint32(bound)); }

private:
    QString words(int count);
    std::mt19937 m_random;
};

// `count` index rows below "/bench", about 40 entries per folder, folders nested four deep.
QList<IndexDatabase::Row> syntheticRows(int count);

// Statistics of a list of durations in milliseconds.
struct Latency {
    double median = 0;
    double p95 = 0;
};
Latency summarize(QList<double> millis);

} // namespace qb::bench
