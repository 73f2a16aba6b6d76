#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// File names are bytes; most are UTF-8 and some are not. A name read from the disk is carried
// in a QString with each byte that is not part of valid UTF-8 kept as the lone surrogate
// U+DC80 + byte (as Python's "surrogateescape" does), so it reaches a tool's argument vector,
// or the disk again, unchanged. Text that came from valid UTF-8 never holds such surrogates,
// so encoding it gives its plain UTF-8.
QString nameFromBytes(QByteArrayView bytes);
QByteArray bytesOfName(QStringView name);

// Whether `bytes` is valid UTF-8 (no escaped byte would be needed).
bool isValidUtf8(QByteArrayView bytes);

// The name as a person can read it: escaped bytes shown as "\xFF".
QString displayName(QStringView name);

} // namespace qb
