/*
 * Lists an archive inside the calling process and puts the rows in reading order. listArchive runs
 * readArchive, which passes each scanned entry to an ArchiveListingBuilder and lets the builder's
 * finish turn the scan's summary into a result; sortListing then orders the rows by path. The
 * encryption test is shared with the builder, which uses it to choose messages and flags.
 */
#include "ArchiveListingBuilder.h"
#include "FolderScanner.h"
#include "NameOrder.h"

#include <QFile>
#include <algorithm>
#include <vector>

namespace qb::FolderScanner {
namespace {

void sortByPath(QList<PreviewItem> &rows)
{
    const NameOrder order;
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(order.sortKey(rows[i].relativePath), i);
    // A stable sort, so two entries with equal paths keep their archive order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    // Rows moved into place cycle by cycle: no second list of 8000 rows to allocate and fault in.
    std::vector<qsizetype> from(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        from[i] = keys[i].second;
    keys.clear();
    // from[i] is the index of the row that belongs at i. With from = {2, 0, 1}, row 0 is held, row
    // 2 moves to 0, row 1 moves to 2 and the held row lands at 1. Each filled place is marked
    // from[i] = i, so later starts skip it.
    for (qsizetype start = 0; start < qsizetype(from.size()); ++start) {
        if (from[size_t(start)] == start)
            continue;
        PreviewItem held = std::move(rows[start]);
        qsizetype at = start;
        while (from[size_t(at)] != start) {
            const qsizetype next = from[size_t(at)];
            rows[at] = std::move(rows[next]);
            from[size_t(at)] = at;
            at = next;
        }
        rows[at] = std::move(held);
        from[size_t(at)] = at;
    }
}

} // namespace

bool isEncryptionError(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString lower = text->toLower();
    for (const char *word : {"passphrase", "password", "encrypt"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return lower.contains(QStringLiteral("mã hoá"));
}

void sortListing(PreviewResult &result)
{
    // Password-protected results keep archive order.
    if (!result.isPasswordProtected)
        sortByPath(result.items);
}

PreviewResult listArchive(const QUrl &archive, int limit, const LibarchiveBinding &lib,
                          std::chrono::milliseconds timeLimit)
{
    PreviewResult result = readArchive(archive, limit, lib, timeLimit);
    sortListing(result);
    return result;
}

PreviewResult readArchive(const QUrl &archive, int limit, const LibarchiveBinding &lib,
                          std::chrono::milliseconds timeLimit)
{
    ArchiveListingBuilder builder(archive, limit);
    const ArchiveScanSummary summary
        = scanArchive(QFile::encodeName(archive.toLocalFile()).toStdString(), limit, lib, timeLimit,
                      [&builder](const ArchiveEntryFacts &entry) { builder.add(entry); });
    return builder.finish(summary);
}

} // namespace qb::FolderScanner
