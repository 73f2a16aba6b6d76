/*
 * Builds an ExtInfo from a plug-in folder's Info.json, giving up only when the file cannot be
 * opened or yields no identifier; name and version have fallbacks.
 */
#include "ExtInfo.h"

#include "Loc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qb {

std::optional<ExtInfo> ExtInfo::fromPlugIn(const QString &pluginPath)
{
    QFile file(pluginPath + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 KiB is read; JSON cut off there fails to parse, which leaves an empty object and
    // ends at the identifier check.
    const QJsonObject info = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const QString id = info.value(QLatin1String("CFBundleIdentifier")).toString();
    if (id.isEmpty())
        return std::nullopt;
    ExtInfo ext;
    ext.id = id;
    // Drops just the last suffix: a folder My.View.appex gives My.View, used as the fallback name
    // and as the program's file name.
    const QString base = QFileInfo(pluginPath).completeBaseName();
    if (info.value(QLatin1String("CFBundleDisplayName")).isString())
        ext.name = info.value(QLatin1String("CFBundleDisplayName")).toString();
    else if (info.value(QLatin1String("CFBundleName")).isString())
        ext.name = info.value(QLatin1String("CFBundleName")).toString();
    else
        ext.name = base;
    const QJsonValue version = info.value(QLatin1String("CFBundleShortVersionString"));
    ext.version = version.isString() ? version.toString() : QStringLiteral("?");
    ext.state = localized(QStringLiteral("Đang kiểm tra…"));
    ext.executable = QDir(pluginPath).absoluteFilePath(base);
    return ext;
}

} // namespace qb
