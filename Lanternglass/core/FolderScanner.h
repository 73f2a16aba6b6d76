#pragma once

#include "ArchiveScan.h"
#include "LibarchiveBinding.h"
#include "PreviewResult.h"

#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

namespace qb::FolderScanner {

// The limits the preview uses: rows and levels below the top for folders, entries for archives.
inline constexpr int kFolderItemLimit = 5000;
inline constexpr int kFolderMaxDepth = 6;
inline constexpr int kArchiveEntryLimit = 8000;
using qb::kArchiveListingTime;
// Extracted entries older than this are deleted by the next extraction.
inline constexpr int kStaleExtractionSeconds = 600;
// An entry whose data grows past this is refused, so a decompression bomb cannot fill the disk.
inline constexpr qint64 kMaxExtractedBytes = qint64(2) << 30;

// A depth-first tree of the folder: folders before files, names in file-browser order, at most
// `limit` rows and levels 0 to `maxDepth`. Hidden entries (names beginning with ".") are left
// out; symbolic links are rows, never entered. Never fails: what cannot be read has no rows.
PreviewResult scanFolder(const QUrl &folder, int limit, int maxDepth);

// The looked-up template with each "%@" replaced in turn by the next value.
QString summary(const QString &templateText, const QStringList &values);

// The entries of an archive, sorted by path, at most `limit` of them, read within `timeLimit`.
// Never fails: a missing library, an unreadable archive, encrypted content or a listing out of
// time are described in the result (rows read in time are shown as an incomplete listing).
PreviewResult listArchive(const QUrl &archive, int limit, const LibarchiveBinding &lib = LibarchiveBinding::shared(),
                          std::chrono::milliseconds timeLimit = kArchiveListingTime);

// listArchive's rows in archive order, unsorted: what the listing helper hands over, so the
// sorting happens in the window's process, whose collator and heap are already warm.
PreviewResult readArchive(const QUrl &archive, int limit, const LibarchiveBinding &lib = LibarchiveBinding::shared(),
                          std::chrono::milliseconds timeLimit = kArchiveListingTime);

// Sorts a listing's rows by path as listArchive does; a password-protected listing keeps the
// archive's order.
void sortListing(PreviewResult &result);

struct ExtractOptions {
    const LibarchiveBinding *lib = nullptr; // nullptr: the system's library
    qint64 maxBytes = kMaxExtractedBytes;
};

// Extracts the entry at `entryPath` (a row's relativePath) into a new folder of its own inside
// extractionFolder(), under its last path component made safe. Nothing on any failure, and then
// nothing of the attempt is left behind.
std::optional<QUrl> extractEntry(const QString &entryPath, const QUrl &archive, const ExtractOptions &options = {});

// The folder "Lanternglass" in the program's private temporary folder, created when missing;
// nothing when it cannot be had safely.
std::optional<QString> extractionFolder();

// Deletes the items of `folder` older than kStaleExtractionSeconds (by the process clock).
void purgeStaleExtractions(const QString &folder);

// Whether a library error text speaks of passwords or encryption.
bool isEncryptionError(const std::optional<QString> &text);

// The path an archive entry is listed and found under: leading "./" stand for the archive's top
// level, so "./x/y" is "x/y", and "." itself is the top level (empty).
QString archiveEntryPath(QString stored);

// The last component of a path, trailing "/" ignored; the whole path when that is empty.
QString lastPathComponent(const QString &path);

// The file name an extracted entry is written under: the last component of its path, never
// empty, "." or "..", and short enough for the file system.
QString safeFileName(const QString &entryPath);

} // namespace qb::FolderScanner
