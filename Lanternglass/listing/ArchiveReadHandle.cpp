/*
 * Wraps one libarchive reader: it opens the file, steps through the entry headers and answers
 * questions about the current entry. Given a time limit and a library with the callback entry
 * points, the library gets its bytes through three static callbacks, which share the handle's
 * descriptor and deadline and fail once the time is up. Otherwise the library opens the file by
 * name and no deadline is set. isOpen must be true before nextHeader is called, and nextHeader
 * comes before the entry queries.
 */
#include "ArchiveReadHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

namespace qb {
namespace {

// One code point as UTF-8; what is no character becomes U+FFFD.
void appendUtf8(std::string &out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9 takes two bytes: 0xE9 >> 6 is 3, which gives 0xC3, and the low six bits, 0x29,
        // give 0xA9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

ScopedUtf8Locale::ScopedUtf8Locale()
{
    // A UTF-8 locale is left alone; m_utf8 then stays null, which tells the destructor there is
    // nothing to undo.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    m_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (m_utf8)
        m_previous = uselocale(m_utf8);
}

ScopedUtf8Locale::~ScopedUtf8Locale()
{
    if (!m_utf8)
        return;
    // The thread must leave the locale before it is freed; freeing one still in use is undefined.
    uselocale(m_previous);
    freelocale(m_utf8);
}

ArchiveReadHandle::ArchiveReadHandle(const LibarchiveBinding &lib, const std::string &path,
                                     std::optional<std::chrono::milliseconds> timeLimit)
    : m_lib(lib)
{
    if (!lib.isLoaded())
        return;
    m_archive = lib.read_new();
    if (!m_archive)
        return;
    lib.read_support_filter_all(m_archive);
    lib.read_support_format_all(m_archive);
    if (timeLimit && lib.hasCallbacks()) {
        // The clock starts before the open, so time spent recognising the format counts against
        // the limit.
        m_deadline = std::chrono::steady_clock::now() + *timeLimit;
        m_open = openWithCallbacks(path);
        return;
    }
    m_open = lib.read_open_filename(m_archive, path.c_str(), 16384) == 0;
}

// m_locale is the first member and so is destroyed after this body: the reader is freed under the
// locale it was made in.
ArchiveReadHandle::~ArchiveReadHandle()
{
    if (m_archive)
        m_lib.read_free(m_archive);
    if (m_fd >= 0)
        close(m_fd);
}

bool ArchiveReadHandle::openWithCallbacks(const std::string &path)
{
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_buffer.resize(65536);
    m_lib.read_set_read_callback(m_archive, &ArchiveReadHandle::readCallback);
    m_lib.read_set_skip_callback(m_archive, &ArchiveReadHandle::skipCallback);
    m_lib.read_set_seek_callback(m_archive, &ArchiveReadHandle::seekCallback);
    // The library hands this pointer to each callback, so the object must keep its address while
    // the reader lives.
    m_lib.read_set_callback_data(m_archive, this);
    return m_lib.read_open1(m_archive) == 0;
}

bool ArchiveReadHandle::isOutOfTime() const
{
    if (!m_outOfTime && m_deadline && std::chrono::steady_clock::now() >= *m_deadline)
        m_outOfTime = true;
    return m_outOfTime;
}

ssize_t ArchiveReadHandle::readCallback(archive *, void *self, const void **buffer)
{
    auto *handle = static_cast<ArchiveReadHandle *>(self);
    if (handle->isOutOfTime())
        return -1;
    // A read interrupted by a signal is tried again. 0 means end of file, and the bytes stay in
    // m_buffer until the next call overwrites them.
    for (;;) {
        const ssize_t n = read(handle->m_fd, handle->m_buffer.data(), size_t(handle->m_buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        *buffer = handle->m_buffer.data();
        return n;
    }
}

int64_t ArchiveReadHandle::skipCallback(archive *, void *self, int64_t request)
{
    auto *handle = static_cast<ArchiveReadHandle *>(self);
    if (handle->isOutOfTime())
        return -1;
    // The library wants the distance moved: at 1000 with a request of 500, the second lseek gives
    // 1500 and the result is 500.
    const off_t before = lseek(handle->m_fd, 0, SEEK_CUR);
    const off_t after = lseek(handle->m_fd, off_t(request), SEEK_CUR);
    return before < 0 || after < 0 ? 0 : int64_t(after - before); // 0: the library reads past instead
}

int64_t ArchiveReadHandle::seekCallback(archive *, void *self, int64_t offset, int whence)
{
    auto *handle = static_cast<ArchiveReadHandle *>(self);
    if (handle->isOutOfTime())
        return LibarchiveBinding::kFatal;
    const off_t at = lseek(handle->m_fd, off_t(offset), whence);
    return at < 0 ? LibarchiveBinding::kFatal : int64_t(at);
}

std::optional<std::string> ArchiveReadHandle::errorText() const
{
    if (!m_archive)
        return std::nullopt;
    const char *text = m_lib.error_string(m_archive);
    if (!text || !*text)
        return std::nullopt;
    return std::string(text);
}

int ArchiveReadHandle::nextHeader()
{
    // Cleared first, so after an expired limit the entry queries find no entry instead of the
    // previous one.
    m_entry = nullptr;
    if (isOutOfTime())
        return LibarchiveBinding::kFatal;
    return m_lib.read_next_header(m_archive, &m_entry);
}

std::optional<std::string> ArchiveReadHandle::entryPath() const
{
    if (!m_entry)
        return std::nullopt;
    // The UTF-8 and wide forms do not depend on the process's locale (an archive may store
    // either); the plain form is the fallback for names the library cannot convert, whose
    // bytes are read as the file system's encoding.
    if (m_lib.entry_pathname_utf8) {
        // An empty string counts as no name, here and below, so the next form gets its turn.
        if (const char *utf8 = m_lib.entry_pathname_utf8(m_entry); utf8 && *utf8)
            return std::string(utf8);
    }
    if (m_lib.entry_pathname_w) {
        if (const wchar_t *wide = m_lib.entry_pathname_w(m_entry); wide && *wide) {
            std::string path;
            for (; *wide; ++wide)
                appendUtf8(path, char32_t(*wide));
            return path;
        }
    }
    const char *raw = m_lib.entry_pathname(m_entry);
    if (!raw || !*raw)
        return std::nullopt;
    return std::string(raw);
}

bool ArchiveReadHandle::entryIsDirectory() const
{
    return m_entry
        && (unsigned(m_lib.entry_filetype(m_entry)) & LibarchiveBinding::kFileTypeMask)
        == LibarchiveBinding::kDirectoryType;
}

bool ArchiveReadHandle::entryIsEncrypted() const
{
    return m_entry && m_lib.entry_is_encrypted && m_lib.entry_is_encrypted(m_entry) > 0;
}

void ArchiveReadHandle::skipData()
{
    m_lib.read_data_skip(m_archive);
}

int64_t ArchiveReadHandle::readData(char *buffer, int64_t capacity)
{
    // The deadline is not checked here; it takes effect when the library next asks a callback for
    // bytes.
    return m_lib.read_data(m_archive, buffer, size_t(capacity));
}

} // namespace qb
