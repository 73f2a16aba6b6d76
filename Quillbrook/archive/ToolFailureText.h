#pragma once

#include "ArchiveError.h"
#include "LocalizedText.h"

#include <QString>
#include <optional>

// Tools fail in their own words, in English, naming our private job folders and their own
// names. What is shown is a sentence of ours; the tool's text goes to the log.
namespace qb::ArchiveCompressor {

// The archive's end records disagree about what it holds.
ArchiveError damagedArchive();

// Our sentence for a failure a tool's output tells of (damaged data, an encrypted header, an
// entry larger than stated, device entries, memory, disk space), or nothing.
std::optional<LocalizedText> knownFailure(const QString &toolOutput);

// What is shown for `error`: its own words when they are ours; for a tool's output, the known
// failure's sentence, else `otherwise`. A tool's output is logged.
LiveText shownFailure(const ArchiveError &error, const LiveText &otherwise);

} // namespace qb::ArchiveCompressor
