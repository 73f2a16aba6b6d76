#pragma once

#include <QString>
#include <chrono>

namespace qb {

// How long an outside tool may work on one input before it is stopped: a base for starting up
// plus a share per megabyte of input, so a large file gets more time than a small one.
std::chrono::milliseconds officeTimeout(const QString &input);
std::chrono::milliseconds mediaTimeout(const QString &input);

} // namespace qb
