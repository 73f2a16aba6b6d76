/*
 * Owns one file descriptor, with -1 for none; moves hand over ownership so that it is closed once.
 */
#pragma once

#include <QtGlobal>
#include <unistd.h>
#include <utility>

namespace qb {

// A file descriptor closed when it goes out of scope.
class UniqueFd final
{
    Q_DISABLE_COPY(UniqueFd)
public:
    explicit UniqueFd(int fd = -1)
        : m_fd(fd)
    { }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        // The old descriptor goes to `other` and is closed when that is destroyed; a self-move
        // changes nothing.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace qb
