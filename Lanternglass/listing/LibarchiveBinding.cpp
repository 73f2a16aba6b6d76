/*
 * Fills a table of function pointers from libarchive at run time. Loading tries the names in turn,
 * binds the required entry points as a group and then the optional ones singly. The result is
 * either empty or has every required pointer set, so after isLoaded only the optional ones need a
 * null test.
 */
#include "LibarchiveBinding.h"

#include <dlfcn.h>

namespace qb {
namespace {
template<typename Fn> bool bind(void *library, const char *symbol, Fn &slot)
{
    // dlsym gives null for a missing symbol, which leaves the slot null for later tests.
    slot = reinterpret_cast<Fn>(dlsym(library, symbol));
    return slot != nullptr;
}

bool bindRequired(void *library, LibarchiveBinding &b)
{
    return bind(library, "archive_read_new", b.read_new)
        && bind(library, "archive_read_support_filter_all", b.read_support_filter_all)
        && bind(library, "archive_read_support_format_all", b.read_support_format_all)
        && bind(library, "archive_read_open_filename", b.read_open_filename)
        && bind(library, "archive_read_next_header", b.read_next_header)
        && bind(library, "archive_read_data_skip", b.read_data_skip) && bind(library, "archive_read_data", b.read_data)
        && bind(library, "archive_read_free", b.read_free) && bind(library, "archive_error_string", b.error_string)
        && bind(library, "archive_entry_pathname", b.entry_pathname)
        && bind(library, "archive_entry_size", b.entry_size) && bind(library, "archive_entry_mtime", b.entry_mtime)
        && bind(library, "archive_entry_filetype", b.entry_filetype);
}
} // namespace

std::vector<std::string> LibarchiveBinding::systemLibraryNames()
{
    return {"libarchive.so.13"};
}

LibarchiveBinding LibarchiveBinding::load(const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        // RTLD_NOW resolves the library's functions at once, so an unmet one fails here and not in
        // the middle of a later call.
        void *library = dlopen(name.c_str(), RTLD_NOW);
        if (!library)
            continue;
        LibarchiveBinding binding;
        // The half-filled binding must not get out: isLoaded looks only at read_new, which is
        // bound first and may already be set.
        if (!bindRequired(library, binding))
            return {}; // the first library that loads is the one used
        // The results from here on are ignored, because a missing optional entry point only
        // narrows what the binding can do.
        bind(library, "archive_entry_is_encrypted", binding.entry_is_encrypted);
        bind(library, "archive_entry_pathname_utf8", binding.entry_pathname_utf8);
        bind(library, "archive_entry_pathname_w", binding.entry_pathname_w);
        bind(library, "archive_read_set_read_callback", binding.read_set_read_callback);
        bind(library, "archive_read_set_skip_callback", binding.read_set_skip_callback);
        bind(library, "archive_read_set_seek_callback", binding.read_set_seek_callback);
        bind(library, "archive_read_set_callback_data", binding.read_set_callback_data);
        bind(library, "archive_read_open1", binding.read_open1);
        return binding;
    }
    return {};
}

const LibarchiveBinding &LibarchiveBinding::shared()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const LibarchiveBinding binding = load(systemLibraryNames());
    return binding;
}

} // namespace qb
