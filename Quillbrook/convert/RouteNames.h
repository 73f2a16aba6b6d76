#pragma once

#include <QString>

namespace qb {

// A file name without its last extension ("report.final.pdf" gives "report.final"); a name
// whose only dot leads it has no extension.
QString fileBaseName(const QString &path);

} // namespace qb
