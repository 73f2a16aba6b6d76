#pragma once

#include "EngineSet.h"

#include <QString>
#include <optional>

// How much memory an archive tool is given. A crafted archive of a few hundred bytes can make a
// tool ask for gigabytes, so tools get a fixed ceiling, and more only when the archive's own
// headers say its dictionary needs more.
namespace qb::ArchiveCompressor {

// The address space every archive tool gets unless the archive asks for more.
inline constexpr quint64 toolMemoryCeiling = quint64(1) << 30;

// The most an archive may ask for on this machine: half its memory, between 1 and 4 GiB.
quint64 toolMemoryRefusal();

// What unpacking `archive` needs, as its headers say: the memory xz reports for an xz stream,
// the largest LZMA, LZMA2 or PPMd dictionary 7-Zip lists for a 7z archive. Nothing when the
// headers say nothing (other formats need little) or cannot be read.
std::optional<quint64> archiveMemoryNeed(const QString &archive, const EngineSet &engines);

// The address-space limit for tools unpacking an archive that needs `need`: the ceiling, or
// the need plus room for the tool itself when that is more; nothing when that passes `refusal`.
std::optional<quint64> toolMemoryLimitFor(std::optional<quint64> need, quint64 refusal = toolMemoryRefusal());

// The figure for a message: "4,1 GB".
QString memoryText(quint64 bytes);

} // namespace qb::ArchiveCompressor
