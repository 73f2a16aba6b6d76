#pragma once

#include <QString>

namespace qb {

// A file size as file browsers write it: decimal units (1 KB = 1000 bytes), whole kilobytes,
// one decimal for megabytes, two above; the system locale's decimal mark.
QString formatByteCount(qint64 bytes);

} // namespace qb
