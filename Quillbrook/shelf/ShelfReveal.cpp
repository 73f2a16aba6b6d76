#include "ShelfReveal.h"

#include "FileManagerBridge.h"
#include "FileReveal.h"
#include "Runtime.h"

#include <QCoreApplication>
#include <QFileInfo>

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

ShelfReveal::ShelfReveal(FileManagerBridge *bridge, ShowFiles show)
    : m_bridge(bridge)
    , m_show(show ? std::move(show) : ShowFiles(revealFiles))
{ }

ShelfReveal::~ShelfReveal() = default;

FileManagerBridge &ShelfReveal::bridge() const
{
    return m_bridge ? *m_bridge : fileManagerBridge();
}

void ShelfReveal::reveal(const QList<QUrl> &files)
{
    for (const QList<QUrl> &group : filesByFolder(files)) {
        Folder folder{group, QFileInfo(group.first().toLocalFile()).absolutePath(), {}};
        for (const QUrl &url : group)
            folder.names << QFileInfo(url.toLocalFile()).fileName();
        m_waiting.append(folder);
    }
    showNext();
}

void ShelfReveal::showNext()
{
    while (!m_current && !m_waiting.isEmpty()) {
        const Folder folder = m_waiting.takeFirst();
        m_show(folder.files);
        // A single item is selected by the file manager itself.
        if (folder.names.size() > 1) {
            m_current = folder;
            m_giveUpAt = clock().uptime() + kPatience;
            look();
        }
    }
}

// The file manager is asked on the queue: every call may block on it.
void ShelfReveal::look()
{
    m_queue.async([this, folder = *m_current, inbox = m_inbox.sender()] {
        const bool done = selectIfShown(folder);
        inbox.post([this, done] { looked(done); });
    });
}

void ShelfReveal::looked(bool done)
{
    if (!done && clock().uptime() < m_giveUpAt) {
        m_lookTask.start(scheduler(), kLookInterval, &m_context, [this] { look(); });
        return;
    }
    m_current.reset();
    showNext();
}

bool ShelfReveal::selectIfShown(const Folder &folder)
{
    FileManagerBridge &fileManager = bridge();
    if (!fileManager.unavailableReason().isEmpty() || fileManager.currentFolder() != folder.path)
        return false;
    const QStringList selected = fileManager.selection();
    // A file manager that selected them all itself, or one whose items cannot be selected.
    if (holdsAll(selected, folder.names) || !fileManager.selectsItems())
        return true;
    // Thunar selects the item it was given once the folder is listed; the others after that.
    return holdsAll(selected, folder.names.mid(0, 1)) && fileManager.selectItems(folder.names);
}

void ShelfReveal::waitForLooks()
{
    m_queue.drain();
    QCoreApplication::sendPostedEvents();
}

} // namespace qb
