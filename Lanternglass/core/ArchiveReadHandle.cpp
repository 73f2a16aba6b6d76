/*
 * Wraps one libarchive read handle: the constructor opens the archive, nextHeader steps through
 * the entries, and the entry methods describe or read the current one. The locale guard is a
 * member declared ahead of the handle, so names are converted under UTF-8 from the first library
 * call until the handle is freed. Callers check isOpen before they advance.
 */
#include "ArchiveReadHandle.h"

#include <QFile>
#include <cstring>
#include <langinfo.h>

namespace qb {

ScopedUtf8Locale::ScopedUtf8Locale()
{
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    m_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    // uselocale changes the calling thread only and returns the locale to put back. If C.UTF-8 is
    // not available, m_utf8 stays null and the thread keeps its locale.
    if (m_utf8)
        m_previous = uselocale(m_utf8);
}

ScopedUtf8Locale::~ScopedUtf8Locale()
{
    if (!m_utf8)
        return;
    // The previous locale goes back first, since a locale still in use by a thread must not be
    // freed.
    uselocale(m_previous);
    freelocale(m_utf8);
}

ArchiveReadHandle::ArchiveReadHandle(const LibarchiveBinding &lib, const QString &path)
    : m_lib(lib)
{
    if (!lib.isLoaded())
        return;
    m_archive = lib.read_new();
    if (!m_archive)
        return;
    lib.read_support_filter_all(m_archive);
    lib.read_support_format_all(m_archive);
    m_open = lib.read_open_filename(m_archive, QFile::encodeName(path).constData(), 16384) == 0;
}

ArchiveReadHandle::~ArchiveReadHandle()
{
    // Depends on the handle and not on m_open: a failed open still leaves a handle to free, and
    // its error text readable until then.
    if (m_archive)
        m_lib.read_free(m_archive);
}

std::optional<QString> ArchiveReadHandle::errorText() const
{
    if (!m_archive)
        return std::nullopt;
    const char *text = m_lib.error_string(m_archive);
    if (!text || !*text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

int ArchiveReadHandle::nextHeader()
{
    // Cleared first, so after a failed advance the entry accessors see no entry and not the
    // previous one.
    m_entry = nullptr;
    return m_lib.read_next_header(m_archive, &m_entry);
}

std::optional<QString> ArchiveReadHandle::entryPath() const
{
    if (!m_entry)
        return std::nullopt;
    // The UTF-8 and wide forms do not depend on the process's locale (an archive may store
    // either); the plain form is the fallback for names the library cannot convert, whose
    // bytes are read as the file system's encoding.
    if (m_lib.entry_pathname_utf8) {
        if (const char *utf8 = m_lib.entry_pathname_utf8(m_entry); utf8 && *utf8)
            return QString::fromUtf8(utf8);
    }
    if (m_lib.entry_pathname_w) {
        if (const wchar_t *wide = m_lib.entry_pathname_w(m_entry); wide && *wide)
            return QString::fromWCharArray(wide);
    }
    const char *raw = m_lib.entry_pathname(m_entry);
    if (!raw || !*raw)
        return std::nullopt;
    return QFile::decodeName(raw);
}

bool ArchiveReadHandle::entryIsDirectory() const
{
    return m_entry && (unsigned(m_lib.entry_filetype(m_entry)) & LibarchiveBinding::kFileTypeMask)
        == LibarchiveBinding::kDirectoryType;
}

bool ArchiveReadHandle::entryIsEncrypted() const
{
    // This library function is optional; without it an entry counts as not encrypted.
    return m_entry && m_lib.entry_is_encrypted && m_lib.entry_is_encrypted(m_entry) > 0;
}

void ArchiveReadHandle::skipData()
{
    m_lib.read_data_skip(m_archive);
}

qint64 ArchiveReadHandle::readData(char *buffer, qint64 capacity)
{
    return m_lib.read_data(m_archive, buffer, size_t(capacity));
}

} // namespace qb
