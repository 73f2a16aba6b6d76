#pragma once

#include "ArchiveScan.h"

#include <string>
#include <string_view>

namespace qb {

// The listing helper's command-line option: `lanternglass-list --list-archive LIMIT PATH`.
inline constexpr char kListArchiveOption[] = "--list-archive";

// The bytes the listing helper writes and the window reads: a header, one record per entry as it
// is read, and the summary last. Integers are little-endian of fixed width; texts carry their
// byte length. Only facts travel: the window makes every text people read in its own language.
void appendListingHeader(std::string &out);
void appendListingEntry(std::string &out, const ArchiveEntryFacts &entry);
void appendListingSummary(std::string &out, const ArchiveScanSummary &summary);

// Reads such bytes, handing each entry to `onEntry`: false, with `summary` untouched, unless the
// bytes are one whole listing of at most `maxEntries` entries (entries may have been handed over
// before a fault is found).
bool readListing(std::string_view bytes, int maxEntries, const ArchiveEntrySink &onEntry, ArchiveScanSummary &summary);

} // namespace qb
