#pragma once

#include <cstddef>

// Whole reads and writes on a descriptor. A signal that interrupts a call (a handler installed
// without SA_RESTART) and a call that moves fewer bytes than asked (a pipe or socket takes what
// fits) are both carried on until every byte has moved.
namespace qb::fdio {

// Writes all `size` bytes. 0 when they all went, otherwise the errno of the write that failed
// (EPIPE: the reader is gone; SIGPIPE is raised unless it is ignored).
int writeAll(int fd, const void *data, std::size_t size);

// Reads exactly `size` bytes. 0 when they all came, ENODATA when the input ended first,
// otherwise the errno of the read that failed.
int readAll(int fd, void *data, std::size_t size);

} // namespace qb::fdio
