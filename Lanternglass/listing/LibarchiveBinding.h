#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

struct archive;
struct archive_entry;

namespace qb {

// libarchive's entry points, looked up at run time so the extension runs (and says why it
// cannot list archives) on a system without the library.
struct LibarchiveBinding {
    // Status values libarchive publishes.
    static constexpr int kEof = 1;
    static constexpr int kWarn = -20; // below this: failed or fatal
    static constexpr int kFatal = -30;
    static constexpr unsigned kFileTypeMask = 0xF000;
    static constexpr unsigned kDirectoryType = 0x4000;

    // The process-wide binding of the system's library, made on first use and never retried.
    static const LibarchiveBinding &shared();
    // A binding of the first library of `names` that loads and has every required entry point;
    // an empty binding otherwise. The library stays loaded for the life of the process.
    static LibarchiveBinding load(const std::vector<std::string> &names);
    static std::vector<std::string> systemLibraryNames();

    bool isLoaded() const { return read_new != nullptr; }

    archive *(*read_new)() = nullptr;
    int (*read_support_filter_all)(archive *) = nullptr;
    int (*read_support_format_all)(archive *) = nullptr;
    int (*read_open_filename)(archive *, const char *, size_t) = nullptr;
    int (*read_next_header)(archive *, archive_entry **) = nullptr;
    int (*read_data_skip)(archive *) = nullptr;
    ssize_t (*read_data)(archive *, void *, size_t) = nullptr;
    int (*read_free)(archive *) = nullptr;
    const char *(*error_string)(archive *) = nullptr;
    const char *(*entry_pathname)(archive_entry *) = nullptr;
    int64_t (*entry_size)(archive_entry *) = nullptr;
    time_t (*entry_mtime)(archive_entry *) = nullptr;
    mode_t (*entry_filetype)(archive_entry *) = nullptr;
    // Optional: absent in old versions of the library.
    int (*entry_is_encrypted)(archive_entry *) = nullptr;
    // Optional: the path in UTF-8 or as wide characters, whatever the process's locale.
    const char *(*entry_pathname_utf8)(archive_entry *) = nullptr;
    const wchar_t *(*entry_pathname_w)(archive_entry *) = nullptr;
    // Optional: reading through callbacks of ours, so a read can be stopped in time.
    using ReadCallback = ssize_t (*)(archive *, void *, const void **);
    using SkipCallback = int64_t (*)(archive *, void *, int64_t);
    using SeekCallback = int64_t (*)(archive *, void *, int64_t, int);
    int (*read_set_read_callback)(archive *, ReadCallback) = nullptr;
    int (*read_set_skip_callback)(archive *, SkipCallback) = nullptr;
    int (*read_set_seek_callback)(archive *, SeekCallback) = nullptr;
    int (*read_set_callback_data)(archive *, void *) = nullptr;
    int (*read_open1)(archive *) = nullptr;

    bool hasCallbacks() const
    {
        return read_set_read_callback && read_set_skip_callback && read_set_seek_callback && read_set_callback_data
            && read_open1;
    }
};

} // namespace qb
