#include "IndexPaths.h"

#include "AppPaths.h"

#include <QDir>

namespace qb {

QString indexDataFolder()
{
    return standardizedPath(AppPaths::applicationSupport() + QStringLiteral("/Velloran"));
}

QString standardizedPath(const QString &path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = AppPaths::home() + expanded.mid(1);
    if (expanded.isEmpty())
        return expanded;
    return QDir::cleanPath(expanded);
}

} // namespace qb
