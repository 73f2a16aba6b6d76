#pragma once

#include <QString>

namespace qb {

// The folder holding `path`.
inline QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace qb
