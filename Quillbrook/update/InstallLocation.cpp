/*
 * Decides whether a program path belongs to a replaceable install folder, and marks such folders.
 * rootOf works from the path's shape and then the marker file, and current applies it to the
 * running executable. An empty optional means that no install folder was recognised.
 */
#include "InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace qb::InstallLocation {

std::optional<QString> rootOf(const QString &executable)
{
    const QFileInfo program(executable);
    const QDir bin = program.absoluteDir();
    if (program.fileName() != QLatin1String("Quillbrook") || bin.dirName() != QLatin1String("bin"))
        return std::nullopt;
    // For /home/me/app/bin/Quillbrook this gives /home/me/app.
    const QString root = QFileInfo(bin.absolutePath()).absolutePath();
    // Never a shared system prefix, whatever marker it may carry.
    static const QStringList systemPrefixes{QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/local"),
                                            QStringLiteral("/opt"), QStringLiteral("/bin")};
    if (systemPrefixes.contains(QDir::cleanPath(root)))
        return std::nullopt;
    const QFileInfo marker(root + QLatin1Char('/') + kMarkerName);
    // isFile() follows links, so a link to a regular file has to be ruled out separately.
    if (!marker.isFile() || marker.isSymLink())
        return std::nullopt;
    return root;
}

std::optional<QString> current()
{
    // The application file path is available only once an application object exists.
    if (!QCoreApplication::instance())
        return std::nullopt;
    // The real path of the running executable, also when it was started through a link.
    return rootOf(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

UpdateStatus writeMarker(const QString &root)
{
    QFile marker(root + QLatin1Char('/') + kMarkerName);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return updateError(marker.errorString());
    marker.write("Quillbrook installed here; the updater replaces this folder as a whole.\n");
    return {};
}

bool isReplaceable(const QString &root)
{
    const QByteArray folder = QFile::encodeName(root);
    const QByteArray parent = QFile::encodeName(QFileInfo(root).absolutePath());
    // Replacing the folder changes its entry in the parent, and changing entries in a directory
    // takes both write and search permission.
    return ::access(folder.constData(), W_OK | X_OK) == 0 && ::access(parent.constData(), W_OK | X_OK) == 0;
}

} // namespace qb::InstallLocation
