#pragma once

#include <QtGlobal>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _GError GError;

namespace qb {

// The process of a program on the accessibility bus, asked of the bus once per program and kept
// by its unique bus name, which the bus never gives to another program. Asking costs a round trip
// to the bus without a time-out of its own, and questions asked while a key press waits go
// through every program. Call under the AT-SPI lock; -1 with `error` set when not known.
qint64 atspiProcessId(AtspiAccessible *accessible, GError **error);

} // namespace qb
