#pragma once

#include "LibarchiveBinding.h"

#include <chrono>
#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// Makes the calling thread's character type UTF-8 while it lives, when it is not already:
// libarchive converts entry names to the locale's encoding, and in the C locale it drops
// every name it cannot write in ASCII.
class ScopedUtf8Locale final
{
public:
    ScopedUtf8Locale();
    ~ScopedUtf8Locale();
    ScopedUtf8Locale(const ScopedUtf8Locale &) = delete;
    ScopedUtf8Locale &operator=(const ScopedUtf8Locale &) = delete;

private:
    locale_t m_utf8 = locale_t(0);
    locale_t m_previous = locale_t(0);
};

// One libarchive read handle on an archive file, opened with every filter and format, and
// freed when the object goes. It is used on the thread that made it. With a time limit the
// file is read through callbacks of ours that fail once the time is up, so a crafted archive
// that keeps the library busy stops there.
class ArchiveReadHandle final
{
public:
    // `path` is the file's name as the file system stores it.
    ArchiveReadHandle(const LibarchiveBinding &lib, const std::string &path,
                      std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);
    ~ArchiveReadHandle();
    ArchiveReadHandle(const ArchiveReadHandle &) = delete;
    ArchiveReadHandle &operator=(const ArchiveReadHandle &) = delete;

    bool isOpen() const { return m_open; }
    // Whether the time limit ran out (every later read fails).
    bool isOutOfTime() const;
    // The library's last error text, when it has one.
    std::optional<std::string> errorText() const;

    // Advances to the next entry; the library's status (kEof, below kWarn on failure).
    int nextHeader();
    archive_entry *entry() const { return m_entry; }
    // The current entry's path as the archive stores it, in UTF-8 where the library can convert
    // it (else its stored bytes); nothing when it has none.
    std::optional<std::string> entryPath() const;
    bool entryIsDirectory() const;
    bool entryIsEncrypted() const;
    void skipData();
    // Reads the current entry's data: a byte count, 0 at its end, negative on failure.
    int64_t readData(char *buffer, int64_t capacity);

    const LibarchiveBinding &lib() const { return m_lib; }

private:
    static ssize_t readCallback(archive *, void *self, const void **buffer);
    static int64_t skipCallback(archive *, void *self, int64_t request);
    static int64_t seekCallback(archive *, void *self, int64_t offset, int whence);
    bool openWithCallbacks(const std::string &path);

    ScopedUtf8Locale m_locale;
    const LibarchiveBinding &m_lib;
    archive *m_archive = nullptr;
    archive_entry *m_entry = nullptr;
    bool m_open = false;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    mutable bool m_outOfTime = false;
};

} // namespace qb
