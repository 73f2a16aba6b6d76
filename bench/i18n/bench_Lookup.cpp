// Prints what a translated text costs: building the English table once, then one lookup per draw.
#include "DefaultsStore.h"
#include "Loc.h"
#include "TranslationTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qb::DefaultsStore store(dir.filePath(QStringLiteral("bench.plist")));
    // The store is a file in a temporary folder, so the run works on settings of its own.
    qb::DefaultsStore::setStandard(&store);

    const QList<qb::TranslationPair> pairs = qb::translationPairs();
    constexpr int rounds = 200;
    QElapsedTimer timer;

    timer.start();
    // The sizes are summed and the sum is printed at the end, so every lookup has a result that is
    // used.
    qsizetype sink = 0;
    for (int i = 0; i < rounds; ++i)
        for (const qb::TranslationPair &pair : pairs)
            sink += qb::localized(pair.vietnamese).size();
    // Total time over the number of lookups: 500 pairs in 200 rounds are 100,000 lookups, so
    // 5,000,000 ns come to 50 ns each.
    const double viNs = double(timer.nsecsElapsed()) / (rounds * pairs.size());

    // Switched before the timer restarts, so the figure below covers only the first lookup and the
    // table it builds.
    qb::Loc::shared().setLanguage(qb::AppLanguage::en);
    timer.restart();
    sink += qb::localized(pairs.first().vietnamese).size();
    const double buildMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    for (int i = 0; i < rounds; ++i)
        for (const qb::TranslationPair &pair : pairs)
            sink += qb::localized(pair.vietnamese).size();
    const double enNs = double(timer.nsecsElapsed()) / (rounds * pairs.size());

    std::printf("pairs: %lld\n", static_cast<long long>(pairs.size()));
    std::printf("Vietnamese lookup: %.1f ns\n", viNs);
    std::printf("first English lookup (builds the table): %.2f ms\n", buildMs);
    std::printf("English lookup: %.1f ns\n", enNs);
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    // The store is a local of main, so its pointer is withdrawn before it is destroyed.
    qb::DefaultsStore::setStandard(nullptr);
    return 0;
}
