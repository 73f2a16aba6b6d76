#pragma once

#include <QString>

namespace qb {

// A file size as people read it (decimal units: 1 kB = 1000 bytes), in the interface locale.
QString byteCountText(qint64 bytes);

} // namespace qb
