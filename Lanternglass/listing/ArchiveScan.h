#pragma once

#include "LibarchiveBinding.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The time an archive's listing may take; a crafted archive can keep the library busy for ever.
inline constexpr std::chrono::milliseconds kArchiveListingTime{8000};

// One archive entry as listed: the facts, no texts for people.
struct ArchiveEntryFacts {
    std::string_view path; // UTF-8 where the library could convert it; no trailing "/"
    bool isDirectory = false;
    int64_t size = 0;
    int64_t modified = 0; // seconds since the epoch; 0 or less: unknown
};

// How a listing ended.
enum class ArchiveScanEnd : uint8_t {
    complete, // every entry was listed
    limitReached, // more entries than the limit
    libraryMissing, // libarchive could not be loaded
    openFailed, // not an archive the library can open
    readFailed, // an entry header could not be read, after the entries listed
    outOfTime, // the time limit ran out, after the entries listed
};
inline constexpr uint8_t kArchiveScanEndCount = 6;

struct ArchiveScanSummary {
    ArchiveScanEnd end = ArchiveScanEnd::complete;
    bool encrypted = false; // an entry listed said its content is encrypted
    std::optional<std::string> libraryError; // the library's own (English) text of a failure
};

using ArchiveEntrySink = std::function<void(const ArchiveEntryFacts &)>;

// Reads the entries of the archive file at `path` (the file system's bytes) in archive order and
// hands each of at most `limit` entries to `onEntry`. Entries without a path are skipped.
ArchiveScanSummary scanArchive(const std::string &path, int limit, const LibarchiveBinding &lib,
                               std::chrono::milliseconds timeLimit, const ArchiveEntrySink &onEntry);

} // namespace qb
