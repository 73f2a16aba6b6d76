#pragma once

#include <qpdf/InputSource.hh>

#include <memory>
#include <string>
#include <vector>

namespace qb {

class ReopenableFile;

// qpdf's reader over a file shared with the renderer, read by position so that both can read it
// at the same time: one open file per document instead of two, and none while it is not read.
class PdfFileSource final : public InputSource
{
public:
    PdfFileSource(std::shared_ptr<ReopenableFile> file, std::string name);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const &getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_position; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { m_position = 0; }
    size_t read(char *buffer, size_t length) override;
    void unreadCh(char) override;

private:
    size_t readAt(qpdf_offset_t offset, char *buffer, size_t length);
    qpdf_offset_t size() const;

    std::shared_ptr<ReopenableFile> m_file;
    std::string m_name;
    qpdf_offset_t m_position = 0;
    // qpdf reads in small pieces; a block kept in memory saves a system call for most of them.
    std::vector<char> m_block;
    qpdf_offset_t m_blockStart = -1;
};

} // namespace qb
