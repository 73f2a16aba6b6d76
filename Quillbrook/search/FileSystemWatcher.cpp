#include "FileSystemWatcher.h"

#include "HandedOffCall.h"
#include "IndexPaths.h"
#include "Runtime.h"
#include "SerialQueue.h"
#include "WatchEngine.h"

namespace qb {

FileSystemWatcher::FileSystemWatcher(const QStringList &paths, ChangeHandler onChange,
                                     std::optional<QStringList> ignoredFolders, QObject *parent)
    : QObject(parent)
    , m_paths(paths)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
    , m_engine(std::make_unique<WatchEngine>(std::move(onChange),
                                             ignoredFolders.value_or(QStringList{indexDataFolder()}),
                                             [this](quint64 session) { scheduleDelivery(session); }))
{ }

FileSystemWatcher::~FileSystemWatcher()
{
    stop();
    // The engine's notifier belongs to the queue's thread: end it there.
    m_queue->sync([this] { m_engine.reset(); });
}

void FileSystemWatcher::start()
{
    if (m_running || m_paths.isEmpty())
        return;
    m_running = true;
    m_engine->cancelled = false;
    const quint64 session = ++m_session;
    m_queue->async([engine = m_engine.get(), session, paths = m_paths] { engine->setUp(session, paths); });
}

void FileSystemWatcher::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_engine->cancelled = true; // ends a walk of a large tree early
    m_queue->sync([this] { m_engine->tearDown(); });
}

void FileSystemWatcher::setLimitHandler(LimitHandler handler)
{
    m_engine->limitHandler = std::move(handler);
}

void FileSystemWatcher::setWatchLimit(int limit)
{
    m_engine->watchLimit = limit;
}

int FileSystemWatcher::watchCount() const
{
    return m_engine->watchCount;
}

void FileSystemWatcher::scheduleDelivery(quint64 session)
{
    // Called on the queue. The owner waits for the queue in stop(), so `this` is alive here;
    // a posted call to an object that is gone by then is dropped.
    QMetaObject::invokeMethod(
        this,
        HandedOffCall([this, session] {
            scheduler().after(kLatency, this, [this, session] {
                m_queue->async([engine = m_engine.get(), session] { engine->deliver(session); });
            });
        }),
        Qt::QueuedConnection);
}

} // namespace qb

#include "moc_FileSystemWatcher.cpp"
