/*
 * Takes the file name from a path and drops its last extension, sparing a leading dot.
 */
#include "RouteNames.h"

#include <QFileInfo>

namespace qb {

QString fileBaseName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace qb
