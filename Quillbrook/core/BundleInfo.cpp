/*
 * Answers questions about the program's identity, its plug-ins and the kernel version. The
 * identity functions each load the JSON file named by g_infoFile and take a built-in text for an
 * entry that is missing. The two file-level paths are shared state: the setters in BundleInfo
 * change what later calls read, and nothing is cached in between.
 */
#include "BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <sys/utsname.h>

namespace qb {
namespace {
QString g_infoFile = QStringLiteral(":/bundle/Info.json");
QString g_plugInFolder;

QJsonObject info()
{
    QFile file(g_infoFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse gives an empty object, so the callers fall back just as for a
    // missing file.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// An empty text is a value; only a missing or non-text entry falls back.
std::optional<QString> text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}
} // namespace

QString appDisplayName()
{
    const QJsonObject object = info();
    // A display name that is present but empty is returned as it is; CFBundleName is tried only
    // when the entry is missing or no text.
    if (auto name = text(object, "CFBundleDisplayName"))
        return *name;
    return text(object, "CFBundleName").value_or(QStringLiteral("Quillbrook"));
}

QString appVersion()
{
    return text(info(), "CFBundleShortVersionString").value_or(QStringLiteral("1.0"));
}

QString appBuild()
{
    return text(info(), "CFBundleVersion").value_or(QStringLiteral("1"));
}

QString appBundleIdentifier()
{
    return text(info(), "CFBundleIdentifier").value_or(QString());
}

QString osVersionText()
{
    // Zeroed first, so a failing `uname` leaves an empty release and the result is "Linux 0.0.0".
    utsname name{};
    uname(&name);
    return QStringLiteral("Linux ") + BundleInfo::versionFromRelease(QString::fromLatin1(name.release));
}

QStringList builtInPlugInURLs()
{
    const QString folder = BundleInfo::plugInFolder();
    QDir dir(folder);
    // An empty path must stop here, because QDir takes it for the current directory.
    if (folder.isEmpty() || !dir.exists())
        return {};
    QStringList out;
    // Gives full paths in no fixed order, hidden entries included; only the name is tested, not
    // whether the entry is a folder.
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        if (name.endsWith(QLatin1String(".appex"), Qt::CaseSensitive))
            out.append(dir.filePath(name));
    }
    return out;
}

namespace BundleInfo {

void setInfoFile(const QString &path)
{
    g_infoFile = path.isEmpty() ? QStringLiteral(":/bundle/Info.json") : path;
}

void setPlugInFolder(const QString &path)
{
    g_plugInFolder = path;
}

QString plugInFolder()
{
    if (!g_plugInFolder.isEmpty())
        return g_plugInFolder;
    // applicationDirPath needs an application object, so without one the folder is unknown and
    // comes back empty.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + QStringLiteral("/PlugIns");
}

QString versionFromRelease(const QString &release)
{
    // "6.1.0-18-amd64" -> 6.1.0; "5.15" -> 5.15.0
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = numbers.match(release);
    auto part = [&](int i) {
        // A group that did not take part is empty and counts as 0. Going through a number drops
        // leading zeros: "6.01" gives 6.1.0.
        return match.captured(i).isEmpty() ? QStringLiteral("0") : QString::number(match.captured(i).toLongLong());
    };
    return part(1) + QLatin1Char('.') + part(2) + QLatin1Char('.') + part(3);
}

} // namespace BundleInfo
} // namespace qb
