#pragma once

#include <QString>
#include <archive.h>
#include <archive_entry.h>

namespace qb {

// The libarchive entry points workbooks are packed and unpacked with, looked up when a workbook
// is first handled, so the tray program does not map the library (and the codecs it pulls in)
// before then. Types and constants come from libarchive's headers.
struct LibarchiveCalls {
    // Loaded on first use and kept; `problem` says why when the library could not be loaded.
    static const LibarchiveCalls &shared();
    bool isLoaded() const { return problem.isEmpty(); }
    QString problem;

    decltype(&archive_read_new) read_new = nullptr;
    decltype(&archive_read_support_format_zip) read_support_format_zip = nullptr;
    decltype(&archive_read_open_filename) read_open_filename = nullptr;
    decltype(&archive_read_next_header) read_next_header = nullptr;
    decltype(&archive_read_data) read_data = nullptr;
    decltype(&archive_read_free) read_free = nullptr;
    decltype(&archive_write_new) write_new = nullptr;
    decltype(&archive_write_set_format_zip) write_set_format_zip = nullptr;
    decltype(&archive_write_open_filename) write_open_filename = nullptr;
    decltype(&archive_write_header) write_header = nullptr;
    decltype(&archive_write_data) write_data = nullptr;
    decltype(&archive_write_close) write_close = nullptr;
    decltype(&archive_write_free) write_free = nullptr;
    decltype(&archive_error_string) error_string = nullptr;
    decltype(&archive_entry_new) entry_new = nullptr;
    decltype(&archive_entry_free) entry_free = nullptr;
    decltype(&archive_entry_pathname) entry_pathname = nullptr;
    decltype(&archive_entry_pathname_utf8) entry_pathname_utf8 = nullptr;
    decltype(&archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&archive_entry_symlink) entry_symlink = nullptr;
    decltype(&archive_entry_filetype) entry_filetype = nullptr;
    decltype(&archive_entry_size) entry_size = nullptr;
    decltype(&archive_entry_size_is_set) entry_size_is_set = nullptr;
    decltype(&archive_entry_set_pathname_utf8) entry_set_pathname_utf8 = nullptr;
    decltype(&archive_entry_set_mtime) entry_set_mtime = nullptr;
    decltype(&archive_entry_set_filetype) entry_set_filetype = nullptr;
    decltype(&archive_entry_set_perm) entry_set_perm = nullptr;
    decltype(&archive_entry_set_size) entry_set_size = nullptr;
    decltype(&archive_entry_set_symlink) entry_set_symlink = nullptr;
};

} // namespace qb
