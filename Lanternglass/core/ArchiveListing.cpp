#include "ArchiveReadHandle.h"
#include "ByteCountFormat.h"
#include "FolderScanner.h"
#include "Loc.h"
#include "NameOrder.h"

#include <algorithm>
#include <vector>

namespace qb::FolderScanner {
namespace {

struct Listing {
    QList<PreviewItem> rows;
    bool truncated = false;
    bool encrypted = false;
    int fileCount = 0;
    int folderCount = 0;
    qint64 totalBytes = 0;
};

PreviewResult emptyResult(const QUrl &archive)
{
    PreviewResult result;
    result.title = lastPathComponent(archive.toLocalFile());
    result.sourceURL = archive;
    result.isArchive = true;
    return result;
}

PreviewItem makeRow(const ArchiveReadHandle &handle, QString path)
{
    PreviewItem row;
    row.isDirectory = handle.entryIsDirectory() || path.endsWith(QLatin1Char('/'));
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    row.relativePath = path;
    row.depth = int(path.count(QLatin1Char('/')));
    row.name = lastPathComponent(path);
    row.size = handle.lib().entry_size(handle.entry());
    if (const time_t seconds = handle.lib().entry_mtime(handle.entry()); seconds > 0)
        row.modified = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    return row;
}

void sortByPath(QList<PreviewItem> &rows)
{
    const NameOrder order;
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(order.sortKey(rows[i].relativePath), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    // Rows moved into place cycle by cycle: no second list of 8000 rows to allocate and fault in.
    std::vector<qsizetype> from(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        from[i] = keys[i].second;
    keys.clear();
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

PreviewResult listedResult(const QUrl &archive, Listing &listing)
{
    PreviewResult result = emptyResult(archive);
    result.subtitle = summary(QStringLiteral("%@ tệp • %@ thư mục • %@ sau giải nén"),
                              {QString::number(listing.fileCount), QString::number(listing.folderCount),
                               formatByteCount(listing.totalBytes)});
    if (listing.truncated)
        result.subtitle += localized(QStringLiteral(" (đã rút gọn)"));
    result.items = std::move(listing.rows);
    result.truncated = listing.truncated;
    result.fileCount = listing.fileCount;
    result.folderCount = listing.folderCount;
    result.totalBytes = listing.totalBytes;
    return result;
}

// The names read so far, in archive order; no counts, since the rest cannot be read.
PreviewResult passwordProtectedResult(const QUrl &archive, Listing &listing)
{
    PreviewResult result = emptyResult(archive);
    result.items = std::move(listing.rows);
    result.truncated = listing.truncated;
    result.isPasswordProtected = true;
    return result;
}

PreviewResult unreadableResult(const QUrl &archive, const std::optional<QString> &error)
{
    PreviewResult result = emptyResult(archive);
    result.errorMessage = error.value_or(localized(QStringLiteral("Không mở được file nén")));
    result.isPasswordProtected = isEncryptionError(error);
    return result;
}

QString outOfTime()
{
    return localized(QStringLiteral("Không đọc xong file nén trong thời gian cho phép"));
}

// A read failure: encryption, nothing readable at all, or a listing that stopped part-way.
PreviewResult readFailure(const QUrl &archive, const ArchiveReadHandle &handle, Listing &listing)
{
    if (handle.isOutOfTime()) {
        if (listing.rows.isEmpty())
            return unreadableResult(archive, outOfTime());
        listing.truncated = true;
        return listedResult(archive, listing);
    }
    const std::optional<QString> error = handle.errorText();
    if (isEncryptionError(error) || listing.encrypted) {
        listing.truncated = false;
        return passwordProtectedResult(archive, listing);
    }
    if (listing.rows.isEmpty())
        return unreadableResult(archive, error);
    listing.truncated = true; // shown as incomplete, not as the whole archive
    return listedResult(archive, listing);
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
    if (!lib.isLoaded()) {
        PreviewResult result = emptyResult(archive);
        result.errorMessage = localized(QStringLiteral("Không nạp được thư viện libarchive trên hệ thống."));
        return result;
    }
    ArchiveReadHandle handle(lib, archive.toLocalFile(), timeLimit);
    if (!handle.isOpen())
        return unreadableResult(archive, handle.isOutOfTime() ? outOfTime() : handle.errorText());

    Listing listing;
    // One allocation up front: growing a list of 8000 rows copies it a dozen times, and in the
    // freshly started helper each copy also faults in new pages.
    listing.rows.reserve(std::clamp(limit, 0, kArchiveEntryLimit));
    for (;;) {
        const int status = handle.nextHeader();
        if (status == LibarchiveBinding::kEof)
            break;
        if (status < LibarchiveBinding::kWarn)
            return readFailure(archive, handle, listing);
        const std::optional<QString> path = handle.entryPath();
        if (!path) {
            handle.skipData();
            continue;
        }
        if (listing.rows.size() >= limit) {
            listing.truncated = true;
            break;
        }
        if (handle.entryIsEncrypted())
            listing.encrypted = true;
        PreviewItem row = makeRow(handle, *path);
        if (row.isDirectory) {
            ++listing.folderCount;
        } else {
            ++listing.fileCount;
            listing.totalBytes += row.size;
        }
        listing.rows.append(std::move(row));
        handle.skipData();
    }
    return listing.encrypted ? passwordProtectedResult(archive, listing) : listedResult(archive, listing);
}

} // namespace qb::FolderScanner
