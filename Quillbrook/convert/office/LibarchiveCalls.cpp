/*
 * Finds libarchive at run time and fills one table of function pointers that the whole process
 * shares. The first call of shared runs load, which opens the library and binds the slots by name.
 * A failure leaves a text in problem, which makes isLoaded answer false. Callers must ask isLoaded
 * before they call through a slot, since slots may then be null.
 */
#include "LibarchiveCalls.h"

#include <dlfcn.h>

namespace qb {
namespace {

// The cast accepts whatever address dlsym gives, so the compiler cannot notice a name paired with
// the wrong slot; the two are kept in step by hand.
template<typename Function> bool bind(void *library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

LibarchiveCalls load()
{
    LibarchiveCalls calls;
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a workbook. The
    // handle is never closed, so the bound pointers stay valid until the process ends.
    void *library = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        calls.problem = QString::fromLocal8Bit(dlerror());
        return calls;
    }
    // The chain stops at the first name that is missing and leaves the later slots null.
    const bool complete = true
        && bind(library, "archive_read_new", calls.read_new)
        && bind(library, "archive_read_support_format_zip", calls.read_support_format_zip)
        && bind(library, "archive_read_open_filename", calls.read_open_filename)
        && bind(library, "archive_read_next_header", calls.read_next_header)
        && bind(library, "archive_read_data", calls.read_data)
        && bind(library, "archive_read_free", calls.read_free)
        && bind(library, "archive_write_new", calls.write_new)
        && bind(library, "archive_write_set_format_zip", calls.write_set_format_zip)
        && bind(library, "archive_write_open_filename", calls.write_open_filename)
        && bind(library, "archive_write_header", calls.write_header)
        && bind(library, "archive_write_data", calls.write_data)
        && bind(library, "archive_write_close", calls.write_close)
        && bind(library, "archive_write_free", calls.write_free)
        && bind(library, "archive_error_string", calls.error_string)
        && bind(library, "archive_entry_new", calls.entry_new)
        && bind(library, "archive_entry_free", calls.entry_free)
        && bind(library, "archive_entry_pathname", calls.entry_pathname)
        && bind(library, "archive_entry_pathname_utf8", calls.entry_pathname_utf8)
        && bind(library, "archive_entry_hardlink", calls.entry_hardlink)
        && bind(library, "archive_entry_symlink", calls.entry_symlink)
        && bind(library, "archive_entry_filetype", calls.entry_filetype)
        && bind(library, "archive_entry_size", calls.entry_size)
        && bind(library, "archive_entry_size_is_set", calls.entry_size_is_set)
        && bind(library, "archive_entry_set_pathname_utf8", calls.entry_set_pathname_utf8)
        && bind(library, "archive_entry_set_mtime", calls.entry_set_mtime)
        && bind(library, "archive_entry_set_filetype", calls.entry_set_filetype)
        && bind(library, "archive_entry_set_perm", calls.entry_set_perm)
        && bind(library, "archive_entry_set_size", calls.entry_set_size)
        && bind(library, "archive_entry_set_symlink", calls.entry_set_symlink);
    if (!complete)
        calls.problem = QStringLiteral("libarchive.so.13 lacks an entry point workbooks need");
    return calls;
}

} // namespace

const LibarchiveCalls &LibarchiveCalls::shared()
{
    // Initialised once even when several threads arrive together. A failed load is kept too, so it
    // is not tried again.
    static const LibarchiveCalls calls = load();
    return calls;
}

} // namespace qb
