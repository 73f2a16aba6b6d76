#include "ShelfReveal.h"

#include "FileManagerBridge.h"
#include "FileReveal.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace qb {
namespace {

bool holdsAll(const QStringList &selection, const QStringList &names)
{
    QStringList selected;
    for (const QString &path : selection)
        selected << QFileInfo(path).fileName();
    for (const QString &name : names)
        if (!selected.contains(name))
            return false;
    return true;
}

} // namespace

ShelfReveal::ShelfReveal(FileManagerBridge *bridge)
    : m_bridge(bridge)
{ }

FileManagerBridge &ShelfReveal::bridge() const
{
    return m_bridge ? *m_bridge : fileManagerBridge();
}

void ShelfReveal::reveal(const QList<QUrl> &files)
{
    for (const QList<QUrl> &group : filesByFolder(files)) {
        QStringList names;
        for (const QUrl &url : group)
            names << QFileInfo(url.toLocalFile()).fileName();
        const QString folder = QFileInfo(group.first().toLocalFile()).absolutePath();
        m_queue.async([this, group, folder, names, inbox = m_inbox.sender()] {
            inbox.post([group] { revealFiles(group); });
            if (names.size() > 1)
                selectWhenShown(folder, names);
        });
    }
}

void ShelfReveal::selectWhenShown(const QString &folder, const QStringList &names)
{
    FileManagerBridge &fileManager = bridge();
    const QDeadlineTimer deadline(kPatience);
    while (!deadline.hasExpired()) {
        if (fileManager.unavailableReason().isEmpty() && fileManager.currentFolder() == folder) {
            const QStringList selected = fileManager.selection();
            // A file manager that selected them all itself, or one whose items cannot be selected.
            if (holdsAll(selected, names) || !fileManager.selectsItems())
                return;
            // Thunar selects the item it was given once the folder is listed; the others after that.
            if (holdsAll(selected, names.mid(0, 1)) && fileManager.selectItems(names))
                return;
        }
        QThread::msleep(100);
    }
}

} // namespace qb
