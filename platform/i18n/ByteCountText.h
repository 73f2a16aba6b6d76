#pragma once

#include <QString>

namespace qb {

// A file size as people read it, the one form every part of the program shows: decimal units
// (1 KB = 1000 bytes), whole KB, MB with one decimal and larger units with two, trailing zeros
// dropped, nothing as "0 KB", below 1000 the bytes themselves; the decimal mark and the words in
// the interface language.
QString byteCountText(qint64 bytes);

} // namespace qb
