/*
 * Simulates a file manager window over a table of folders and their item names. Navigation sets
 * the folder shown and clears the selection, and selecting checks names against that folder's
 * listing. Two counters imitate slowness: one makes valid selections fail at first, the other
 * delays a move until the folder has been read often enough. The list of windows is separate state
 * and does not follow the folder shown.
 */
#include "SimFileManager.h"

#include <QDir>

#include <utility>

namespace qb {
namespace {

// Gives one spelling to each folder so that lookups match: "/srv/a/../b/" becomes "/srv/b". An
// empty path is passed through, because it means that no window is open.
QString normal(const QString &folder)
{
    return folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

} // namespace

void SimFileManager::addFolder(const QString &folder, const QStringList &items)
{
    QMutexLocker lock(&m_lock);
    m_folders.insert(normal(folder), items);
}

void SimFileManager::show(const QString &folder)
{
    QMutexLocker lock(&m_lock);
    m_folder = normal(folder);
    m_selected.clear();
}

void SimFileManager::setUnavailableReason(const QString &reason)
{
    QMutexLocker lock(&m_lock);
    m_reason = reason;
}

void SimFileManager::setUnsupportedReason(const QString &reason)
{
    QMutexLocker lock(&m_lock);
    m_unsupported = reason;
}

QString SimFileManager::unsupportedReason() const
{
    QMutexLocker lock(&m_lock);
    return m_unsupported;
}

void SimFileManager::listLater(int attempts)
{
    QMutexLocker lock(&m_lock);
    m_unlistedAttempts = attempts;
}

QString SimFileManager::unavailableReason() const
{
    QMutexLocker lock(&m_lock);
    return m_reason;
}

void SimFileManager::arriveLater(int reads)
{
    QMutexLocker lock(&m_lock);
    m_arrivalReads = reads;
}

std::optional<QString> SimFileManager::currentFolder()
{
    QMutexLocker lock(&m_lock);
    if (!m_reason.isEmpty() || m_folder.isEmpty())
        return std::nullopt;
    // The countdown runs only while a move is pending. After arriveLater(2) and a goToFolder(),
    // the first read still gives the old folder and the second gives the new one.
    if (!m_arriving.isEmpty() && --m_arrivalReads <= 0) {
        // Emptying the pending target ends the countdown, so later reads leave the folder alone.
        m_folder = std::exchange(m_arriving, QString());
        m_selected.clear();
    }
    return m_folder;
}

QStringList SimFileManager::selection()
{
    QMutexLocker lock(&m_lock);
    QStringList paths;
    // The root folder already ends in a slash, so joining it like the others would give "//name".
    if (m_reason.isEmpty())
        for (const QString &name : std::as_const(m_selected))
            paths << (m_folder == QLatin1String("/") ? m_folder + name : m_folder + QLatin1Char('/') + name);
    return paths;
}

bool SimFileManager::selectItem(const QString &name)
{
    return selectItems({name});
}

bool SimFileManager::selectItems(const QStringList &names)
{
    QMutexLocker lock(&m_lock);
    if (!m_reason.isEmpty() || !m_selectsItems || names.isEmpty())
        return false;
    // One unknown name refuses the whole request and leaves the earlier selection as it was.
    for (const QString &name : names)
        if (!m_folders.value(m_folder).contains(name))
            return false;
    // Reached only by requests that would otherwise succeed, so unknown names use up no attempts.
    // After listLater(2), two valid requests fail and the third selects.
    if (m_unlistedAttempts > 0) {
        --m_unlistedAttempts;
        return false;
    }
    m_selected = names;
    return true;
}

void SimFileManager::setSelectsItems(bool selects)
{
    QMutexLocker lock(&m_lock);
    m_selectsItems = selects;
}

bool SimFileManager::selectsItems() const
{
    QMutexLocker lock(&m_lock);
    return m_selectsItems;
}

bool SimFileManager::goToFolder(const QString &folder)
{
    QMutexLocker lock(&m_lock);
    const QString target = normal(folder);
    if (!m_reason.isEmpty() || m_folder.isEmpty() || !m_folders.contains(target))
        return false;
    // The false result means "not there yet": the move stays pending and currentFolder() completes
    // it. Another call before arrival replaces the target but does not restart the countdown.
    if (m_arrivalReads > 0) {
        m_arriving = target;
        return false;
    }
    m_folder = target;
    m_selected.clear();
    return true;
}

void SimFileManager::setWindows(const QList<FileManagerWindow> &windows)
{
    QMutexLocker lock(&m_lock);
    m_windows = windows;
}

int SimFileManager::windowListings() const
{
    QMutexLocker lock(&m_lock);
    return m_listings;
}

DesktopResult<QList<FileManagerWindow>> SimFileManager::windows()
{
    QMutexLocker lock(&m_lock);
    ++m_listings;
    if (!m_reason.isEmpty())
        return DesktopError{m_reason};
    return m_windows;
}

} // namespace qb
