/*
 * Gives qpdf a seekable stream over the shared file, which is itself read by explicit offset. The
 * stream position lives here: read() starts from it and moves it on, while readAt() copies out of
 * one block in memory, refills that block when an offset lies outside it, and leaves the position
 * alone. findAndSkipNextEOL() uses both, read() to scan and readAt() to peek.
 */
#include "PdfFileSource.h"

#include "ReopenableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {
constexpr size_t kBlockSize = 64 * 1024;
}

PdfFileSource::PdfFileSource(std::shared_ptr<ReopenableFile> file, std::string name)
    : m_file(std::move(file))
    , m_name(std::move(name))
{ }

qpdf_offset_t PdfFileSource::size() const
{
    return qpdf_offset_t(m_file->size());
}

void PdfFileSource::seek(qpdf_offset_t offset, int whence)
{
    qpdf_offset_t target = offset;
    if (whence == SEEK_CUR)
        target += m_position;
    else if (whence == SEEK_END)
        target += size();
    // Only a position before the start is refused; one beyond the end is not checked here.
    if (target < 0)
        throw std::runtime_error(m_name + ": seek before the start of the file");
    m_position = target;
}

size_t PdfFileSource::readAt(qpdf_offset_t offset, char *buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        // With a block covering 0 to 65535, a request for 100 bytes at 65500 copies 36 from it,
        // then refills from 65536 for the other 64.
        if (m_blockStart < 0 || offset + qpdf_offset_t(done) < m_blockStart
            || offset + qpdf_offset_t(done) >= m_blockStart + qpdf_offset_t(m_block.size())) {
            m_block.resize(kBlockSize);
            const qpdf_offset_t start = offset + qpdf_offset_t(done);
            const ssize_t n = m_file->readAt(m_block.data(), kBlockSize, start);
            if (n < 0)
                throw std::runtime_error(m_name + ": " + std::strerror(errno));
            m_block.resize(size_t(n));
            m_blockStart = start;
            if (n == 0)
                break;
        }
        const size_t inBlock = size_t(offset + qpdf_offset_t(done) - m_blockStart);
        const size_t take = std::min(length - done, m_block.size() - inBlock);
        std::memcpy(buffer + done, m_block.data() + inBlock, take);
        done += take;
    }
    return done;
}

size_t PdfFileSource::read(char *buffer, size_t length)
{
    // qpdf takes last_offset as the place where the latest read began, so it is set before the
    // position moves.
    last_offset = m_position;
    const size_t n = readAt(m_position, buffer, length);
    m_position += qpdf_offset_t(n);
    return n;
}

void PdfFileSource::unreadCh(char)
{
    if (m_position > 0)
        --m_position;
}

// Leaves the position after the next run of line ends and returns where that run began (the
// end of the file when there is none), as qpdf's own file reader does.
qpdf_offset_t PdfFileSource::findAndSkipNextEOL()
{
    char buffer[4096];
    for (;;) {
        const qpdf_offset_t start = m_position;
        const size_t n = read(buffer, sizeof buffer);
        if (n == 0)
            return m_position;
        const char *end = buffer + n;
        const char *eol
            = std::find_if(static_cast<const char *>(buffer), end, [](char c) { return c == '\r' || c == '\n'; });
        if (eol == end)
            continue;
        // read() has gone past the line end, so the position returns to it before the run is
        // skipped byte by byte. For "ab\r\ncd" read from 0, the result is 2 and the position ends
        // at 4.
        const qpdf_offset_t result = start + (eol - buffer);
        m_position = result;
        char c = 0;
        while (readAt(m_position, &c, 1) == 1 && (c == '\r' || c == '\n'))
            ++m_position;
        return result;
    }
}

} // namespace qb
