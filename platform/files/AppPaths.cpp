/*
 * Builds folder paths from environment variables and the home folder; nothing is created or
 * checked for existence here.
 */
#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace qb::AppPaths {
namespace {
QString xdg(const char *variable, const QString &fallbackBelowHome)
{
    // A relative value such as "cache" counts as unset. cleanPath drops a trailing slash, so
    // /tmp/x/ gives /tmp/x, and a name can be appended with a single slash.
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home() + QLatin1Char('/') + fallbackBelowHome);
}
} // namespace

QString home()
{
    return QDir::homePath();
}

QString configFolder()
{
    return xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/quillbrook");
}

QString applicationSupport()
{
    return xdg("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString caches()
{
    return xdg("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString desktop()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return path.isEmpty() ? home() + QStringLiteral("/Desktop") : path;
}

} // namespace qb::AppPaths
