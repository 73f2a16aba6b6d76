/*
 * Moves whole buffers through a file descriptor by looping over the system call and reporting
 * failure as an errno value.
 */
#include "FdIo.h"

#include <cerrno>
#include <unistd.h>

namespace qb::fdio {

int writeAll(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        // Nothing moved, so the same bytes are offered again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO; // no progress and no reason: looping again would spin
        // If 4 of 10 bytes went, the next turn offers the remaining 6 from offset 4.
        bytes += written;
        size -= std::size_t(written);
    }
    return 0;
}

int readAll(int fd, void *data, std::size_t size)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        // End of input came before the buffer was full.
        if (got == 0)
            return ENODATA;
        bytes += got;
        size -= std::size_t(got);
    }
    return 0;
}

} // namespace qb::fdio
