/*
 * Writes an archive scan as flat bytes and reads it back. The layout is a four-byte magic, one
 * tagged record per entry and a closing summary record, which must be the last thing in the input.
 * Reading goes through Reader, whose failure sticks, so several fields can be read before one
 * check. Entries reach the sink as they are read, so when readListing returns false the caller
 * must discard what the sink has received.
 */
#include "ListingStream.h"

#include <utility>

namespace qb {
namespace {

// Changed whenever the layout changes: a helper of another build is refused, not misread.
constexpr std::string_view kMagic{"LGL\x02", 4};
constexpr char kEntryTag = 'e';
constexpr char kSummaryTag = 'z';
constexpr uint8_t kDirectoryFlag = 1;
constexpr uint8_t kEncryptedFlag = 1;
constexpr uint8_t kErrorFlag = 2;

// Lowest byte first, whatever the machine's own order: 258 in four bytes becomes 02 01 00 00.
void appendInteger(std::string &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char(uint8_t(value >> (8 * i)));
}

void appendText(std::string &out, std::string_view text)
{
    appendInteger(out, text.size(), 4);
    out.append(text);
}

// Takes bytes off the front of the input; every read past the end fails and leaves it failed.
class Reader final
{
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    { }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_bytes.empty(); }

    uint64_t integer(int bytes)
    {
        // A failed take gives no bytes, so the value is 0 and only ok() tells that from a stored
        // 0.
        const std::string_view raw = take(size_t(bytes));
        uint64_t value = 0;
        for (size_t i = 0; i < raw.size(); ++i)
            value |= uint64_t(uint8_t(raw[i])) << (8 * i);
        return value;
    }

    std::string_view text() { return take(size_t(integer(4))); }

    std::string_view take(size_t count)
    {
        // Comparing with what is left involves no addition, so a huge length read from the input
        // cannot overflow the test.
        if (!m_ok || count > m_bytes.size()) {
            m_ok = false;
            return {};
        }
        // The result points into the input and is not a copy, so the input must outlive it.
        const std::string_view taken = m_bytes.substr(0, count);
        m_bytes.remove_prefix(count);
        return taken;
    }

private:
    std::string_view m_bytes;
    bool m_ok = true;
};

bool readSummary(Reader &in, ArchiveScanSummary &summary)
{
    const auto end = uint8_t(in.integer(1));
    const auto flags = uint8_t(in.integer(1));
    ArchiveScanSummary read;
    read.end = ArchiveScanEnd(end);
    read.encrypted = flags & kEncryptedFlag;
    if (flags & kErrorFlag)
        read.libraryError = std::string(in.text());
    // One check for all the reads above. An unknown end value, an unknown flag or trailing bytes
    // are refused, and the caller's summary stays untouched.
    if (!in.ok() || !in.atEnd() || end >= kArchiveScanEndCount || (flags & ~(kEncryptedFlag | kErrorFlag)))
        return false;
    summary = std::move(read);
    return true;
}

} // namespace

void appendListingHeader(std::string &out)
{
    out.append(kMagic);
}

void appendListingEntry(std::string &out, const ArchiveEntryFacts &entry)
{
    // A record takes 22 bytes plus the path: tag 1, flags 1, size 8, time 8 and length 4, so "a/b"
    // makes 25.
    out += kEntryTag;
    out += char(entry.isDirectory ? kDirectoryFlag : 0);
    appendInteger(out, uint64_t(entry.size), 8);
    appendInteger(out, uint64_t(entry.modified), 8);
    appendText(out, entry.path);
}

void appendListingSummary(std::string &out, const ArchiveScanSummary &summary)
{
    out += kSummaryTag;
    out += char(summary.end);
    // The error flag tells the reader whether a text follows; without it the record ends here.
    out += char((summary.encrypted ? kEncryptedFlag : 0) | (summary.libraryError ? kErrorFlag : 0));
    if (summary.libraryError)
        appendText(out, *summary.libraryError);
}

bool readListing(std::string_view bytes, int maxEntries, const ArchiveEntrySink &onEntry, ArchiveScanSummary &summary)
{
    Reader in(bytes);
    if (in.take(kMagic.size()) != kMagic)
        return false;
    int entries = 0;
    while (in.ok()) {
        const std::string_view tag = in.take(1);
        // At the end of the input the tag is empty and matches neither kind, so a listing without
        // its summary is refused.
        if (tag == std::string_view(&kSummaryTag, 1))
            return readSummary(in, summary);
        if (tag != std::string_view(&kEntryTag, 1) || entries >= maxEntries)
            return false;
        const auto flags = uint8_t(in.integer(1));
        ArchiveEntryFacts entry;
        entry.isDirectory = flags & kDirectoryFlag;
        entry.size = int64_t(in.integer(8));
        entry.modified = int64_t(in.integer(8));
        // The path views the input bytes directly, so it lasts as long as they do.
        entry.path = in.text();
        if (!in.ok() || (flags & ~kDirectoryFlag))
            return false;
        onEntry(entry);
        ++entries;
    }
    return false;
}

} // namespace qb
