#include "ArchiveScan.h"
#include "FdIo.h"
#include "ListingStream.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <unistd.h>

// The listing helper, `lanternglass-list --list-archive LIMIT PATH`: lists one archive within
// the memory limit its parent set and writes the entries to standard output as they are read.
// It links no Qt, so it starts as fast as a command-line tool; the window makes every text
// people read from the facts it hands over.
namespace {

constexpr size_t kFlushBytes = 65536;

bool writeAll(int fd, std::string &bytes)
{
    if (qb::fdio::writeAll(fd, bytes.data(), bytes.size()) != 0)
        return false;
    bytes.clear();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4 || std::strcmp(argv[1], qb::kListArchiveOption) != 0)
        return 2;
    int limit = -1;
    const char *limitEnd = argv[2] + std::strlen(argv[2]);
    const auto parsed = std::from_chars(argv[2], limitEnd, limit);
    if (parsed.ec != std::errc() || parsed.ptr != limitEnd || limit < 0)
        return 2;

    std::string out;
    out.reserve(kFlushBytes + 4096);
    qb::appendListingHeader(out);
    bool written = true;
    const qb::ArchiveScanSummary summary
        = qb::scanArchive(argv[3], limit, qb::LibarchiveBinding::shared(), qb::kArchiveListingTime,
                          [&](const qb::ArchiveEntryFacts &entry) {
                              qb::appendListingEntry(out, entry);
                              if (out.size() >= kFlushBytes)
                                  written = writeAll(STDOUT_FILENO, out) && written;
                          });
    qb::appendListingSummary(out, summary);
    written = writeAll(STDOUT_FILENO, out) && written;
    return written ? 0 : 1;
}
