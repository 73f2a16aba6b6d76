#include "FileReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace qb {
namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Thunar answers ShowItems with one window for each item it is given, even for items of one
// folder; the other file managers show each folder once with its items selected.
bool showsAWindowPerItem(const QDBusConnectionInterface &bus)
{
    const QString owner = bus.serviceOwner(kFileManagerService).value();
    return !owner.isEmpty() && owner == bus.serviceOwner(QStringLiteral("org.xfce.Thunar")).value();
}

} // namespace

void revealFiles(const QList<QUrl> &files)
{
    if (files.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kFileManagerService)) {
        const bool windowPerItem = showsAWindowPerItem(*bus.interface());
        // One call per folder, so that each folder is shown once.
        for (const QList<QUrl> &group : filesByFolder(files)) {
            QStringList uris;
            for (const QUrl &url : group) {
                uris << url.toString(QUrl::FullyEncoded);
                if (windowPerItem)
                    break; // Thunar: the folder with its first item selected
            }
            QDBusMessage call = QDBusMessage::createMethodCall(
                kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService, QStringLiteral("ShowItems"));
            call << uris << QString();
            bus.asyncCall(call);
        }
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(files.first().toLocalFile()).absolutePath()));
}

QList<QList<QUrl>> filesByFolder(const QList<QUrl> &files)
{
    QList<QList<QUrl>> groups;
    QStringList folders;
    for (const QUrl &url : files) {
        const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
        const qsizetype at = folders.indexOf(folder);
        if (at >= 0) {
            groups[at].append(url);
        } else {
            folders.append(folder);
            groups.append({url});
        }
    }
    return groups;
}

} // namespace qb
