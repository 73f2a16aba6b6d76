#include "IndexManager.h"

#include "AppSettings.h"
#include "FileSystemWatcher.h"
#include "IndexPaths.h"
#include "IndexSettings.h"
#include "Loc.h"
#include "Runtime.h"
#include "SerialQueue.h"

#include <QSet>
#include <cstdio>

// Between runs: the watcher over the indexed folders, the events it reports, and the timers that
// sync what it cannot follow.
namespace qb {

void IndexManager::applyRoots()
{
    const QList<QUrl> roots = m_folders.rootURLs();
    startWatcher(roots);
    const QStringList paths = standardizedPaths(localPaths(roots));
    m_queue->async([this, paths] {
        if (m_closing)
            return;
        m_db->pruneOutside(paths);
        m_roots.forgetOutside(paths);
        publishCount(m_db->count());
    });
    if (!roots.isEmpty())
        sync(roots);
    schedulePeriodicSync();
}

void IndexManager::startWatcher(const QList<QUrl> &roots)
{
    m_watcher.reset();
    handleWatchLimit({});
    m_watchedRoots = roots;
    // A held-back root may lead, through a link, to a place the user never chose: nothing below
    // it is watched until it is read again.
    QStringList paths;
    for (const QString &path : localPaths(roots)) {
        if (!m_heldBackOnMain.contains(standardizedPath(path)))
            paths.append(path);
    }
    if (paths.isEmpty())
        return;
    const QStringList ignored = ExcludedPaths::forRoots(standardizedPaths(paths), m_ownDataPath).folders();
    m_watcher = std::make_unique<FileSystemWatcher>(
        paths, [this, paths](const QStringList &changed) { handlePathChanges(changed, paths); }, ignored);
    m_watcher->setLimitHandler(
        [this](const QStringList &unwatched) { onMain([this, unwatched] { handleWatchLimit(unwatched); }); });
    if (m_watchLimit > 0)
        m_watcher->setWatchLimit(m_watchLimit);
    m_watcher->start();
}

void IndexManager::watchAllBut(const QStringList &heldBack)
{
    if (heldBack == m_heldBackOnMain)
        return;
    m_heldBackOnMain = heldBack;
    if (!m_watchedRoots.isEmpty())
        startWatcher(m_watchedRoots);
}

void IndexManager::handleWatchLimit(const QStringList &unwatched)
{
    if (unwatched == m_unwatched)
        return;
    m_unwatched = unwatched;
    emit unwatchedFoldersChanged(unwatched);
    m_unwatchedTimer.cancel();
    if (unwatched.isEmpty())
        return;
    // Until the settings pane shows it, the user hears of it on the standard error.
    const QString text = localizedFormat(
        QStringLiteral(
            "Đã hết giới hạn theo dõi thư mục của hệ thống: %@ thư mục được đồng bộ mỗi %@ phút. Nâng giới hạn bằng lệnh: sudo sysctl fs.inotify.max_user_watches=1048576"),
        {countText(unwatched.size()), countText(qint64(kUnwatchedSyncInterval / 1min))});
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    m_unwatchedTimer.startRepeating(
        scheduler(), kUnwatchedSyncInterval, this,
        [this] {
            QList<QUrl> folders;
            for (const QString &folder : m_unwatched)
                folders.append(QUrl::fromLocalFile(folder));
            sync(folders);
        },
        kUnwatchedSyncTolerance);
}

void IndexManager::handlePathChanges(const QStringList &paths, const QStringList &roots)
{
    m_queue->async([this, paths, roots] {
        if (m_closing)
            return;
        applyPathChanges(roots, paths);
        publishCount(m_db->count());
    });
}

void IndexManager::applyPathChanges(const QStringList &roots, const QStringList &paths)
{
    const QStringList rootPaths = standardizedPaths(roots);
    const ExcludedPaths excluded = ExcludedPaths::forRoots(rootPaths, m_ownDataPath);
    m_healthNotice = m_db->checkHealth();
    if (m_healthNotice != IndexDatabase::Notice::none) {
        // A new, empty file: only a sync brings back what it held.
        onMain([this] { sync(m_folders.rootURLs()); });
        return;
    }
    const qint64 generation = std::max<qint64>(m_db->maxGen(), 1);
    QSet<QString> seen;
    QList<IndexDatabase::Row> rows;
    QStringList gone;
    QList<QUrl> reportedRoots;
    for (const QString &path : paths) {
        if (seen.contains(path) || excluded.contains(path) || m_roots.isHeldBack(path))
            continue; // below a held-back root: perhaps through a link to a place never chosen
        seen.insert(path);
        if (rootPaths.contains(path))
            reportedRoots.append(QUrl::fromLocalFile(path));
        if (const auto status = statPath(path))
            rows.append(makeIndexRow(path, status->isDir, status->mtime));
        else
            gone.append(path);
    }
    // A folder deleted with thousands of files below it is one burst: one transaction, not one
    // commit for each file.
    m_db->deleteSubtrees(gone);
    m_db->upsert(rows, generation);
    // The watcher names a root when it lost track of what changed below it: sync that root.
    if (!reportedRoots.isEmpty())
        onMain([this, reportedRoots] { sync(reportedRoots); });
}

void IndexManager::schedulePeriodicSync()
{
    onMain([this] {
        m_periodicTimer.cancel();
        const qint64 hours = m_settings.value<qint64>(AppSettings::Key::qsAutoRescanHours);
        if (hours <= 0)
            return;
        m_periodicTimer.startRepeating(
            scheduler(), std::chrono::hours(hours), this,
            [this] {
                const QList<QUrl> roots = m_folders.rootURLs();
                if (!m_isIndexing && !roots.isEmpty())
                    sync(roots);
            },
            kRescanTolerance);
    });
}

} // namespace qb
