#include "IndexManager.h"

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FileSystemWatcher.h"
#include "HandedOffCall.h"
#include "IndexPaths.h"
#include "IndexSettings.h"
#include "Loc.h"
#include "Runtime.h"
#include "SearchKey.h"
#include "SerialQueue.h"

// The manager's making, searching, published state and the merging of search segments; its runs,
// health and watching are in the files beside it.
namespace qb {
namespace {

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
    case QMetaType::ULongLong: return value->toDouble();
    default: return std::nullopt;
    }
}

} // namespace

IndexManager &IndexManager::shared()
{
    // Never destroyed: work may still be queued when the process ends.
    static IndexManager *instance
        = new IndexManager(IndexSettings::shared(), AppSettings::shared(), DefaultsStore::standard());
    return *instance;
}

IndexManager::IndexManager(IndexSettings &folders, AppSettings &settings, DefaultsStore &defaults, QObject *parent)
    : IndexManager(folders, settings, defaults, std::make_unique<IndexDatabase>(), parent)
{ }

IndexManager::IndexManager(IndexSettings &folders, AppSettings &settings, DefaultsStore &defaults,
                           std::unique_ptr<IndexDatabase> db, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_db(std::move(db))
    , m_roots(defaults, *m_db)
    , m_ownDataPath(indexDataFolder())
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{
    m_roots.setHeldBackHandler([this](const QStringList &roots) { onMain([this, roots] { watchAllBut(roots); }); });
    m_fileCount = m_db->count();
    m_queue->async([this] {
        if (!m_closing)
            m_db->addSearchOrderIndex();
    });
    if (const auto seconds = storedSeconds(m_defaults, lastIndexedKey))
        m_lastIndexed = QDateTime::fromMSecsSinceEpoch(qint64(*seconds * 1000.0));
    // The status line is made again in the new language.
    connect(&Loc::shared(), &Loc::languageChanged, this, [this] { emit progressTextChanged(progressText()); });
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
        hits.append({fileUrl(hit.path), hit.name, hit.parent, hit.isDir});
    return hits;
}

void IndexManager::onMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, HandedOffCall(std::move(fn)), Qt::QueuedConnection);
}

void IndexManager::whenIdle(std::function<void()> onMainThread)
{
    m_queue->async([this, fn = std::move(onMainThread)] { onMain(fn); });
}

void IndexManager::whenMerged(std::function<void()> onMainThread)
{
    if (m_mergePending)
        m_mergeWaiters.append(std::move(onMainThread));
    else
        onMainThread();
}

// --- Merging the search segments --------------------------------------------------------------

void IndexManager::scheduleMerge()
{
    m_mergePending = true;
    m_mergeTimer.start(scheduler(), kMergeDelay, this, [this] {
        const qint64 run = m_runCount;
        m_queue->async([this, run] { mergeStep(run, true); });
    });
}

// Each step is queued behind whatever came meanwhile; a run begun since ends this merge and
// schedules the next one when it is done.
void IndexManager::mergeStep(qint64 run, bool begin)
{
    if (m_closing || run != m_runCount)
        return;
    if (m_db->mergeSearchSegmentsStep(begin)) {
        // The next step is queued from the GUI thread, the only one that ends the queue.
        onMain([this, run] { m_queue->async([this, run] { mergeStep(run, false); }); });
        return;
    }
    m_db->checkpoint();
    onMain([this] { mergeSettled(); });
}

void IndexManager::mergeSettled()
{
    if (m_mergeTimer.isActive())
        return; // another merge is scheduled
    m_mergePending = false;
    for (const auto &waiter : std::exchange(m_mergeWaiters, {}))
        waiter();
}

IndexManager::Figures IndexManager::lastScanFigures() const
{
    QMutexLocker locker(&m_figuresLock);
    return m_figures;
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

void IndexManager::setProgressText(LiveText text)
{
    const QString before = progressText();
    m_progress = std::move(text);
    if (const QString now = progressText(); now != before)
        emit progressTextChanged(now);
}

void IndexManager::setFileCount(qint64 count)
{
    if (m_fileCount == count)
        return;
    m_fileCount = count;
    emit fileCountChanged(count);
}

} // namespace qb

#include "moc_IndexManager.cpp"
