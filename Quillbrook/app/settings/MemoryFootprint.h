#pragma once

#include <QString>
#include <QtGlobal>

namespace qb {

// The program's own memory: the resident anonymous memory of the process (RssAnon of
// /proc/self/status), which is what it allocated and touched; 0 when it cannot be read.
qint64 footprintBytes();
// The same as text in the memory style (binary units).
QString footprintText();
QString memoryCountText(qint64 bytes);

namespace MemoryFootprint {
// For tests: read another status file.
void setStatusFile(const QString &path);
} // namespace MemoryFootprint

} // namespace qb
