#pragma once

#include "IndexDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <random>

namespace qb::bench {

// Deterministic synthetic names: a few words, a number and an extension, as people name files.
class NameMaker final
{
public:
    explicit NameMaker(quint32 seed = 42)
        : m_random(seed)
    { }
    QString fileName();
    QString folderName();
    int pick(int bound) { return int(m_random() % quint32(bound)); }

private:
    QString words(int count);
    std::mt19937 m_random;
};

// `count` index rows below "/bench", about 40 entries per folder, folders nested four deep.
QList<IndexDatabase::Row> syntheticRows(int count);

// A tree of `files` empty files on disk below `root`: about 50 entries per folder, folders up to
// five deep. Gives the folders made, the root first.
QStringList makeTree(const QString &root, int files);

// Statistics of a list of durations in milliseconds.
struct Latency {
    double median = 0;
    double p95 = 0;
    double max = 0;
};
Latency summarize(QList<double> millis);

} // namespace qb::bench
