#pragma once

#include "ArchiveError.h"
#include "EngineSet.h"

#include <QString>
#include <optional>

// How much memory an archive tool is given. A crafted archive of a few hundred bytes can make a
// tool ask for gigabytes, so tools get a fixed ceiling, and more only when the archive's own
// headers say its dictionary needs more.
namespace qb::ArchiveCompressor {

// The memory every archive tool gets unless the archive asks for more.
inline constexpr quint64 toolMemoryCeiling = quint64(1) << 30;

// Whether a tool's memory is bounded by its address space as well as by what it holds. Every
// tool is ended once it and its children hold more than their bound (sampled while it runs).
// Only single-threaded tools are also given the bound as their address space, which stops an
// oversized allocation at once: a threaded tool reserves stacks and allocation arenas per
// core, so its address space grows with the machine and not with its use.
bool boundsAddressSpace(const QString &executable);

// Why a tool was ended for holding more than `bound`.
ArchiveError notEnoughMemory(quint64 bound);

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
