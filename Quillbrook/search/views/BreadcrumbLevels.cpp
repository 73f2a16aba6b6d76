/*
 * Climbs from a folder towards the home folder or the root, putting each level in front of the
 * ones before so the list reads top first, then cuts that list to its tail for the bar.
 */
#include "BreadcrumbLevels.h"

#include "IndexPaths.h"

namespace qb {

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at 0 means the parent is the root: "/usr" gives "/", "/usr/lib" gives "/usr".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString titleOf(const QString &path)
{
    if (path == QLatin1String("/"))
        return path;
    return shownName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

} // namespace

QList<BreadcrumbLevel> breadcrumbLevels(const QString &folder, const QString &home)
{
    const QString homePath = standardizedPath(home);
    QString current = standardizedPath(folder);
    QList<BreadcrumbLevel> levels;
    for (int i = 0; i < kBreadcrumbLevelLimit; ++i) {
        const bool isHome = current == homePath;
        levels.prepend({titleOf(current), current, isHome});
        if (current == QLatin1String("/") || isHome)
            break;
        current = parentOf(current);
    }
    return levels;
}

BreadcrumbRow breadcrumbRow(const QList<BreadcrumbLevel> &levels)
{
    if (levels.size() <= kBreadcrumbShownLevels)
        return {levels, false};
    // Six levels give mid(2), so the two topmost go.
    return {levels.mid(levels.size() - kBreadcrumbShownLevels), true};
}

} // namespace qb
