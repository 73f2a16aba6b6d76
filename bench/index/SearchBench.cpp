/*
 * Draws search texts from the indexed names and measures how long the manager takes to answer
 * them, at rest and while it writes. pickQueries yields three sets, which benchSearches times one
 * after the other beside plocate; benchSearchesDuringWrites starts a write and searches until the
 * manager is idle again. Searches are called directly on the calling thread, and their times are
 * summed up as median, p95 and maximum.
 */
#include "SearchBench.h"

#include "IndexManager.h"
#include "Plocate.h"
#include "SyntheticTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace qb::bench {
namespace {

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QString describe(const Latency &l)
{
    return QStringLiteral("median %1 ms, p95 %2 ms, max %3 ms")
        .arg(l.median, 0, 'f', 2)
        .arg(l.p95, 0, 'f', 2)
        .arg(l.max, 0, 'f', 2);
}

} // namespace

QuerySets pickQueries(const QStringList &foldedNames)
{
    QuerySets sets;
    QHash<QString, int> trigrams;
    // Large lists are sampled: 250,000 names give a step of 2, so 125,000 are read. Below 200,000
    // the step is 1 and every name counts; it must never be 0, or the loop would not advance.
    const qsizetype step = std::max<qsizetype>(1, foldedNames.size() / 100000);
    for (qsizetype i = 0; i < foldedNames.size(); i += step) {
        const QString &name = foldedNames[i];
        // Counts names, not occurrences: "bananas" holds "ana" twice but adds 1 to it. Names
        // shorter than three characters add nothing.
        QSet<QString> seen;
        for (qsizetype k = 0; k + 3 <= name.size(); ++k)
            seen.insert(name.mid(k, 3));
        for (const QString &t : seen)
            ++trigrams[t];
    }
    QList<std::pair<int, QString>> ranked;
    for (auto it = trigrams.cbegin(); it != trigrams.cend(); ++it)
        ranked.append({it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(20, ranked.size()); ++i)
        sets.common3 << ranked[i].second;

    NameMaker picker(7);
    // Goes on until both lists are full, so foldedNames must contain names of more than 8
    // characters, the only ones `rare` accepts.
    while (sets.short12.size() < 30 || sets.rare.size() < 20) {
        const QString &name = foldedNames[picker.pick(int(foldedNames.size()))];
        // Alternates with each text taken: 1 character when the list holds an even number, 2 when
        // odd, so the 30 texts are 15 of each.
        const int length = 1 + int(sets.short12.size() % 2);
        // The name must be longer than the text, which keeps the argument of pick() at 1 or more.
        if (sets.short12.size() < 30 && name.size() > length)
            sets.short12 << name.mid(picker.pick(int(name.size() - length)), length);
        // The end of a name holds its extension and serial number: found in one name or few.
        if (sets.rare.size() < 20 && name.size() > 8)
            sets.rare << name.right(8);
    }
    return sets;
}

void benchSearches(IndexManager &manager, const QuerySets &queries, const Plocate &plocate, int limit)
{
    const QList<std::tuple<const char *, QStringList, const char *>> sets{
        {"commonest 3-character", queries.common3, "goal p95 <= 30 ms"},
        {"1-2 character", queries.short12, "goal p95 <= 60 ms"},
        {"rare 8-character", queries.rare, "goal p95 <= 1 ms"}};
    for (const auto &[label, list, goal] : sets) {
        if (list.isEmpty())
            continue;
        QList<double> ours, theirs;
        qsizetype hits = 0;
        for (const QString &query : list) {
            manager.search(query, limit); // warm
            for (int round = 0; round < 5; ++round) {
                QElapsedTimer timer;
                timer.start();
                hits += manager.search(query, limit).size();
                ours << elapsedMs(timer);
            }
            if (plocate.isAvailable()) {
                plocate.search(query, limit); // warm
                theirs << plocate.search(query, limit);
            }
        }
        // `hits` adds up the five timed rounds of every query, hence the division by 5 times the
        // number of queries.
        std::printf("search %s (%lld queries, limit %d, %.0f hits avg): %s (%s)\n", label, qlonglong(list.size()),
                    limit, double(hits) / double(5 * list.size()), qPrintable(describe(summarize(ours))), goal);
        if (plocate.isAvailable())
            std::printf("  plocate -b -i, same queries (a process each): %s\n",
                        qPrintable(describe(summarize(theirs))));
    }
    if (!queries.common3.isEmpty())
        std::printf("  commonest 3-character queries: %s\n", qPrintable(queries.common3.join(QLatin1String(" | "))));
}

void benchSearchesDuringWrites(IndexManager &manager, const QStringList &queries, int limit,
                               const std::function<void()> &write)
{
    bool done = false;
    write();
    // Registered after write(), so that there is queued work for idle to wait for.
    manager.whenIdle([&done] { done = true; });
    QList<double> millis;
    qsizetype next = 0;
    while (!done) {
        QElapsedTimer timer;
        timer.start();
        // Takes the queries in turn, starting over after the last; the list must not be empty, as
        // its size is the divisor.
        manager.search(queries[next++ % queries.size()], limit);
        millis << elapsedMs(timer);
        // Lets the idle callback reach this thread and end the loop. It comes after the time is
        // taken, so handling events is not counted as search time.
        QCoreApplication::processEvents();
    }
    std::printf("searches while the index is built (%lld searches): %s\n", qlonglong(millis.size()),
                qPrintable(describe(summarize(millis))));
}

} // namespace qb::bench
