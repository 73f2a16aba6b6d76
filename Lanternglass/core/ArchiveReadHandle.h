#pragma once

#include "LibarchiveBinding.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <clocale>
#include <optional>

namespace qb {

// Makes the calling thread's character type UTF-8 while it lives, when it is not already:
// libarchive converts entry names to the locale's encoding, and in the C locale it drops
// every name it cannot write in ASCII.
class ScopedUtf8Locale final
{
    Q_DISABLE_COPY_MOVE(ScopedUtf8Locale)
public:
    ScopedUtf8Locale();
    ~ScopedUtf8Locale();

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
    Q_DISABLE_COPY_MOVE(ArchiveReadHandle)
public:
    ArchiveReadHandle(const LibarchiveBinding &lib, const QString &path,
                      std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);
    ~ArchiveReadHandle();

    bool isOpen() const { return m_open; }
    // Whether the time limit ran out (every later read fails).
    bool isOutOfTime() const;
    // The library's last error text, when it has one.
    std::optional<QString> errorText() const;

    // Advances to the next entry; the library's status (kEof, below kWarn on failure).
    int nextHeader();
    archive_entry *entry() const { return m_entry; }
    // The current entry's path as the archive stores it; nothing when it has none.
    std::optional<QString> entryPath() const;
    bool entryIsDirectory() const;
    bool entryIsEncrypted() const;
    void skipData();
    // Reads the current entry's data: a byte count, 0 at its end, negative on failure.
    qint64 readData(char *buffer, qint64 capacity);

    const LibarchiveBinding &lib() const { return m_lib; }

private:
    static ssize_t readCallback(archive *, void *self, const void **buffer);
    static int64_t skipCallback(archive *, void *self, int64_t request);
    static int64_t seekCallback(archive *, void *self, int64_t offset, int whence);
    bool openWithCallbacks(const QString &path);

    ScopedUtf8Locale m_locale;
    const LibarchiveBinding &m_lib;
    archive *m_archive = nullptr;
    archive_entry *m_entry = nullptr;
    bool m_open = false;
    int m_fd = -1;
    QByteArray m_buffer;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    mutable bool m_outOfTime = false;
};

} // namespace qb
