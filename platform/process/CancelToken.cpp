/*
 * Sets an atomic flag and makes an eventfd readable, which wakes a waiter in poll().
 */
#include "CancelToken.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace qb {

CancelToken::CancelToken()
    : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

CancelToken::~CancelToken()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CancelToken::cancel()
{
    // The flag goes first, so a woken waiter already sees it.
    if (m_cancelled.exchange(true))
        return;
    if (m_fd >= 0) {
        const eventfd_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
    }
}

} // namespace qb
