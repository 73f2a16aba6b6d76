/*
 * Walks an archive's headers in order and passes the facts of each named entry to a sink, without
 * asking for any content. Each way out returns a summary saying why the walk stopped; failures of
 * the handle go through ended, which asks the clock before it believes the given reason.
 */
#include "ArchiveScan.h"

#include "ArchiveReadHandle.h"

namespace qb {
namespace {

ArchiveScanSummary ended(ArchiveScanEnd end, const ArchiveReadHandle &handle, bool encrypted)
{
    ArchiveScanSummary summary;
    // An expired limit makes the callbacks fail, which looks like an ordinary open or read
    // failure, so the time limit takes precedence.
    summary.end = handle.isOutOfTime() ? ArchiveScanEnd::outOfTime : end;
    summary.encrypted = encrypted;
    if (summary.end != ArchiveScanEnd::outOfTime)
        summary.libraryError = handle.errorText();
    return summary;
}

} // namespace

ArchiveScanSummary scanArchive(const std::string &path, int limit, const LibarchiveBinding &lib,
                               std::chrono::milliseconds timeLimit, const ArchiveEntrySink &onEntry)
{
    if (!lib.isLoaded())
        return {ArchiveScanEnd::libraryMissing, false, std::nullopt};
    ArchiveReadHandle handle(lib, path, timeLimit);
    if (!handle.isOpen())
        return ended(ArchiveScanEnd::openFailed, handle, false);

    int listed = 0;
    bool encrypted = false;
    for (;;) {
        const int status = handle.nextHeader();
        if (status == LibarchiveBinding::kEof)
            return {ArchiveScanEnd::complete, encrypted, std::nullopt};
        if (status < LibarchiveBinding::kWarn)
            return ended(ArchiveScanEnd::readFailed, handle, encrypted);
        std::optional<std::string> entryPath = handle.entryPath();
        if (!entryPath) {
            handle.skipData();
            continue;
        }
        // Checked only when a further named entry turns up: with a limit of 2, two entries end as
        // complete, and a third ends as limitReached.
        if (listed >= limit)
            return {ArchiveScanEnd::limitReached, encrypted, std::nullopt};
        if (handle.entryIsEncrypted())
            encrypted = true;
        ArchiveEntryFacts entry;
        entry.isDirectory = handle.entryIsDirectory() || entryPath->ends_with('/');
        if (entryPath->ends_with('/'))
            entryPath->pop_back();
        // A view into the local string, valid only during onEntry; a sink must copy what it keeps.
        entry.path = *entryPath;
        entry.size = handle.lib().entry_size(handle.entry());
        entry.modified = int64_t(handle.lib().entry_mtime(handle.entry()));
        onEntry(entry);
        ++listed;
        handle.skipData();
    }
}

} // namespace qb
