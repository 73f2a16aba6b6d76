#include "IndexManager.h"

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FileSystemWatcher.h"
#include "IndexDatabase.h"
#include "IndexPaths.h"
#include "IndexScanner.h"
#include "IndexSettings.h"
#include "Loc.h"
#include "MainThread.h"
#include "MemoryRelief.h"
#include "Runtime.h"
#include "SearchKey.h"
#include "SerialQueue.h"

#include <QLocale>

namespace qb {
namespace {

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

QStringList standardized(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out.append(standardizedPath(path));
    return out;
}

QString number(qint64 value)
{
    return QLocale::system().toString(value);
}

std::optional<double> storedSeconds(const DefaultsStore &defaults, const QString &key)
{
    const auto value = defaults.object(key);
    if (!value)
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value->toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

IndexManager &IndexManager::shared()
{
    // Never destroyed: work may still be queued when the process ends.
    static IndexManager *instance =
        new IndexManager(IndexSettings::shared(), AppSettings::shared(), DefaultsStore::standard());
    return *instance;
}

IndexManager::IndexManager(IndexSettings &folders, AppSettings &settings, DefaultsStore &defaults, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_db(std::make_unique<IndexDatabase>())
    , m_ownDataPath(indexDataFolder())
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{
    m_fileCount = m_db->count();
    if (const auto seconds = storedSeconds(m_defaults, lastIndexedKey))
        m_lastIndexed = QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000.0));
    // A new interval replaces the periodic timer at once.
    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        if (key == AppSettings::Key::qsAutoRescanHours)
            schedulePeriodicSync();
    });
}

IndexManager::~IndexManager()
{
    m_closing = true;
    m_cancelRequested = true;
    m_watcher.reset();
    m_queue.reset(); // queued tasks see m_closing and return
}

QList<IndexHit> IndexManager::search(const QString &query, qint64 limit)
{
    QList<IndexHit> hits;
    for (const IndexDatabase::Hit &hit : m_db->search(foldSearchKey(query), limit))
        hits.append({QUrl::fromLocalFile(hit.path), hit.name, hit.parent, hit.isDir});
    return hits;
}

void IndexManager::onMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void IndexManager::whenIdle(std::function<void()> onMainThread)
{
    m_queue->async([this, fn = std::move(onMainThread)] { onMain(fn); });
}

IndexManager::Figures IndexManager::lastScanFigures() const
{
    QMutexLocker locker(&m_figuresLock);
    return m_figures;
}

// --- Runs -------------------------------------------------------------------------------------

void IndexManager::sync(const QList<QUrl> &roots)
{
    enqueueRun(roots, Run::sync);
}

void IndexManager::rebuild(const QList<QUrl> &roots)
{
    enqueueRun(roots, Run::rebuild);
}

void IndexManager::enqueueRun(const QList<QUrl> &roots, Run run)
{
    // Lexically standardised, so rows, sweeps and prunes all name a root the same way.
    const QStringList paths = standardized(localPaths(roots));
    m_queue->async([this, paths, run] {
        if (m_closing)
            return;
        if (run == Run::sync)
            syncIndex(paths);
        else
            rebuildIndex(paths);
    });
}

void IndexManager::beginRun(Run run)
{
    // The work queue runs one run at a time and the GUI thread takes posted work in order, so
    // the previous run's end state always lands before this start: no run can find another busy.
    onMain([this, run] {
        setIndexing(true);
        setProgressText(localized(run == Run::sync ? QStringLiteral("Đang đồng bộ…") : QStringLiteral("Đang chuẩn bị…")));
        if (run == Run::rebuild)
            setFileCount(0);
    });
}

void IndexManager::postProgress(Run run, qint64 processed)
{
    if (m_scanObserver)
        m_scanObserver(processed);
    onMain([this, run, processed] {
        if (run == Run::sync) {
            setProgressText(localizedFormat(QStringLiteral("Đang đồng bộ… %@ mục"), {number(processed)}));
        } else {
            setProgressText(localizedFormat(QStringLiteral("Đang quét… %@ mục"), {number(processed)}));
            setFileCount(processed);
        }
    });
}

void IndexManager::syncIndex(const QStringList &roots)
{
    beginRun(Run::sync);
    m_cancelRequested = false;
    const qint64 generation = m_db->maxGen() + 1;
    const ExcludedPaths excluded = ExcludedPaths::forRoots(roots, m_ownDataPath);
    const IndexScanner::Result result = IndexScanner(*m_db, excluded, m_cancelRequested)
        .scan(roots, generation, [this](qint64 n) { postProgress(Run::sync, n); });
    {
        QMutexLocker locker(&m_figuresLock);
        m_figures = {result.processed, result.walkNs, result.foldNs, result.writeNs, result.writeWaitNs};
    }
    const QString title = localized(QStringLiteral("Đồng bộ"));
    QString failure;
    if (!result.writesOk()) {
        // Rows that could not be refreshed must not be swept as if they were gone.
        failure = localizedFormat(QStringLiteral("%@ %@ mục, lỗi %@"),
                                  {title, number(result.processed - result.failedRows), number(result.failedRows)});
    } else if (!m_cancelRequested) {
        // A root that could not be listed keeps its rows until it can be read again.
        QStringList readable = roots;
        for (const QString &root : result.unreadableRoots)
            readable.removeAll(root);
        if (!m_db->deleteStale(generation, readable))
            failure = localizedFormat(QStringLiteral("Lỗi: %@"), {title});
    }
    m_db->releaseMemory();
    finishRun(m_cancelRequested, title, failure);
}

void IndexManager::rebuildIndex(const QStringList &roots)
{
    beginRun(Run::rebuild);
    m_cancelRequested = false;
    m_db->reset();
    const ExcludedPaths excluded = ExcludedPaths::forRoots(roots, m_ownDataPath);
    const IndexScanner::Result result = IndexScanner(*m_db, excluded, m_cancelRequested)
        .scan(roots, 1, [this](qint64 n) { postProgress(Run::rebuild, n); });
    m_db->releaseMemory();
    const QString title = localized(QStringLiteral("Quét"));
    finishRun(m_cancelRequested, title,
              result.writesOk() ? QString()
                                : localizedFormat(QStringLiteral("%@ %@ mục, lỗi %@"),
                                                  {title, number(result.processed - result.failedRows),
                                                   number(result.failedRows)}));
    // The watcher lives on the GUI thread and follows the folders as they are now.
    onMain([this] { startWatcher(m_folders.rootURLs()); });
}

void IndexManager::finishRun(bool cancelled, const QString &title, const QString &failure)
{
    const qint64 count = m_db->count();
    const QDateTime now = clock().now();
    const bool complete = !cancelled && failure.isEmpty();
    if (complete)
        m_defaults.setDouble(lastIndexedKey, double(now.toMSecsSinceEpoch()) / 1000.0);
    onMain([this, cancelled, complete, title, failure, count, now] {
        setIndexing(false);
        setFileCount(count);
        if (cancelled) {
            setProgressText(localizedFormat(QStringLiteral("Đã dừng – %@ mục"), {number(count)}));
        } else if (!complete) {
            setProgressText(failure);
        } else {
            if (m_lastIndexed != now) {
                m_lastIndexed = now;
                emit lastIndexedChanged(now);
            }
            setProgressText(localizedFormat(QStringLiteral("%@ xong: %@ mục"), {title, number(count)}));
        }
    });
    scheduleMemoryRelief(1.5);
}

// --- Folders, events and timers --------------------------------------------------------------

void IndexManager::applyRoots()
{
    const QList<QUrl> roots = m_folders.rootURLs();
    startWatcher(roots);
    const QStringList paths = standardized(localPaths(roots));
    m_queue->async([this, paths] {
        if (m_closing)
            return;
        m_db->pruneOutside(paths);
        publishCount(m_db->count());
    });
    if (!roots.isEmpty())
        sync(roots);
    schedulePeriodicSync();
}

void IndexManager::startWatcher(const QList<QUrl> &roots)
{
    m_watcher.reset();
    if (roots.isEmpty())
        return;
    const QStringList paths = localPaths(roots);
    const QStringList ignored = ExcludedPaths::forRoots(standardized(paths), m_ownDataPath).folders();
    m_watcher = std::make_unique<FileSystemWatcher>(
        paths, [this, paths](const QStringList &changed) { handlePathChanges(changed, paths); }, ignored);
    m_watcher->start();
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
    const QStringList rootPaths = standardized(roots);
    const ExcludedPaths excluded = ExcludedPaths::forRoots(rootPaths, m_ownDataPath);
    const qint64 generation = std::max<qint64>(m_db->maxGen(), 1);
    QSet<QString> seen;
    QList<IndexDatabase::Row> rows;
    bool rootReported = false;
    for (const QString &path : paths) {
        if (seen.contains(path) || excluded.contains(path))
            continue;
        seen.insert(path);
        rootReported = rootReported || rootPaths.contains(path);
        if (const auto status = statPath(path))
            rows.append(makeIndexRow(path, status->isDir, status->mtime));
        else
            m_db->deleteSubtree(path);
    }
    m_db->upsert(rows, generation);
    // The watcher names a root when it lost track of what changed below it: rescan.
    if (rootReported)
        onMain([this] { sync(m_folders.rootURLs()); });
}

void IndexManager::schedulePeriodicSync()
{
    onMain([this] {
        m_periodicTimer.cancel();
        const qint64 hours = m_settings.value<qint64>(AppSettings::Key::qsAutoRescanHours);
        if (hours <= 0)
            return;
        m_periodicTimer.startRepeating(scheduler(), double(hours) * 3600.0, this, [this] {
            const QList<QUrl> roots = m_folders.rootURLs();
            if (!m_isIndexing && !roots.isEmpty())
                sync(roots);
        }, 300.0);
    });
}

void IndexManager::releaseMemory()
{
    m_queue->async([this] {
        if (!m_closing)
            m_db->releaseMemory();
    });
}

void IndexManager::publishCount(qint64 count)
{
    onMain([this, count] { setFileCount(count); });
}

void IndexManager::setIndexing(bool value)
{
    if (m_isIndexing == value)
        return;
    m_isIndexing = value;
    emit isIndexingChanged(value);
}

void IndexManager::setProgressText(const QString &text)
{
    if (m_progressText == text)
        return;
    m_progressText = text;
    emit progressTextChanged(text);
}

void IndexManager::setFileCount(qint64 count)
{
    if (m_fileCount == count)
        return;
    m_fileCount = count;
    emit fileCountChanged(count);
}

} // namespace qb
