#include "IndexManager.h"

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FileSystemWatcher.h"
#include "HandedOffCall.h"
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

#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return countText(value);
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
    case QMetaType::ULongLong: return value->toDouble();
    default: return std::nullopt;
    }
}

// The path of a "device:inode:path" entry.
QString identifiedPath(const QString &entry)
{
    const qsizetype first = entry.indexOf(QLatin1Char(':'));
    const qsizetype second = first < 0 ? -1 : entry.indexOf(QLatin1Char(':'), first + 1);
    return second < 0 ? QString() : entry.mid(second + 1);
}

// The "device:inode" recorded for the root; empty when none is.
QString recordedIdentity(const QStringList &known, const QString &root)
{
    for (const QString &entry : known) {
        if (identifiedPath(entry) == root)
            return entry.left(entry.size() - root.size() - 1);
    }
    return {};
}

bool isBelowAny(const QString &path, const QStringList &folders)
{
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&path](const QString &folder) { return isBelowOrSame(path, folder); });
}

bool isEmptyFolder(const QString &path)
{
    const int fd = openFolder(pathToBytes(path));
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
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
    , m_ownDataPath(indexDataFolder())
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{
    m_fileCount = m_db->count();
    m_queue->async([this] {
        if (!m_closing)
            m_db->addSearchOrderIndex();
    });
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

// --- Runs -------------------------------------------------------------------------------------

void IndexManager::sync(const QList<QUrl> &roots)
{
    const QStringList paths = standardized(localPaths(roots));
    QMutexLocker locker(&m_pendingLock);
    for (const QString &path : paths) {
        if (!m_pendingSyncRoots.contains(path))
            m_pendingSyncRoots.append(path);
    }
    if (std::exchange(m_syncQueued, true))
        return; // the sync waiting on the queue takes these roots too
    m_queue->async([this] {
        QStringList roots;
        {
            QMutexLocker taken(&m_pendingLock);
            roots = std::exchange(m_pendingSyncRoots, {});
            m_syncQueued = false;
        }
        if (!m_closing)
            syncIndex(roots);
    });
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
    ++m_runCount;
    // The work queue runs one run at a time and the GUI thread takes posted work in order, so
    // the previous run's end state always lands before this start: no run can find another busy.
    onMain([this, run] {
        setIndexing(true);
        setProgressText(
            localized(run == Run::sync ? QStringLiteral("Đang đồng bộ…") : QStringLiteral("Đang chuẩn bị…")));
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
            setProgressText(localizedCount(QStringLiteral("Đang đồng bộ… %@ mục"), processed, {number(processed)}));
        } else {
            setProgressText(localizedCount(QStringLiteral("Đang quét… %@ mục"), processed, {number(processed)}));
            setFileCount(processed);
        }
    });
}

void IndexManager::syncIndex(const QStringList &roots)
{
    beginRun(Run::sync);
    m_cancelRequested = false;
    const QString title = localized(QStringLiteral("Đồng bộ"));
    QStringList notes = healthNotes();
    if (!writableOrWaitingForRoom(title, notes))
        return;
    if (m_db->isReadOnly()) {
        finishRun(false, title, localized(QStringLiteral("Chỉ mục chỉ đọc, không cập nhật được")), {}, notes);
        return;
    }
    // A file made anew holds nothing: the roots this sync does not cover come back with the next
    // one, which repeats the note.
    auto syncEverythingNext = [this](const QStringList &why) {
        m_carriedNotes = why;
        onMain([this] { sync(m_folders.rootURLs()); });
    };
    const QStringList carried = std::exchange(m_carriedNotes, {});
    if (!notes.isEmpty())
        syncEverythingNext(notes);
    notes += carried;
    const RootCheck check = checkRoots(roots, Run::sync);
    const ExcludedPaths excluded = ExcludedPaths::forRoots(roots, m_ownDataPath);
    auto scan = [&] {
        IndexScanner scanner(*m_db, excluded, m_cancelRequested);
        scanner.setTrustedRoots(check.trusted);
        scanner.setRootIdentities(check.identities);
        return scanner.scan(check.readable, m_db->maxGen() + 1, [this](qint64 n) { postProgress(Run::sync, n); });
    };
    // A first sync writes the whole index, as a rebuild does.
    const bool startedEmpty = m_db->isEmpty();
    IndexScanner::Result result = scan();
    if (!result.writesOk() && !m_cancelRequested) {
        // Writes refused because the file turned out damaged: make it anew and read it all again.
        const QStringList recovered = healthNotes();
        if (!recovered.isEmpty()) {
            notes += recovered;
            syncEverythingNext(recovered);
            result = scan();
        }
    }
    finishScan(title, check, result, notes, startedEmpty);
}

// The end both scanning runs share: figures, unreadable roots, mount points, the result text.
void IndexManager::finishScan(const QString &title, const RootCheck &check, const IndexScanner::Result &result,
                              const QStringList &notes, bool wroteWholeIndex)
{
    {
        QMutexLocker locker(&m_figuresLock);
        m_figures = {result.processed, result.walkNs, result.writeNs, result.writeWaitNs};
    }
    QStringList problems = check.problems;
    for (const QString &root : result.unreadableRoots)
        problems.append(localizedFormat(QStringLiteral("không đọc được %@"), {root}));
    if (!m_cancelRequested) {
        rememberMountPoints(check.readable);
        rememberIdentities(check.readable, result.unreadableRoots);
    }
    QString failure;
    if (!result.writesOk()) {
        failure = localizedCount(QStringLiteral("%@ %@ mục, lỗi %@"), result.processed - result.failedRows,
                                  {title, number(result.processed - result.failedRows), number(result.failedRows)});
        if (m_db->isDiskFull()) {
            failure += QStringLiteral(" – ") + localized(QStringLiteral("ổ đĩa đã đầy, sẽ đồng bộ khi có chỗ trống"));
            onMain([this] { watchForRoom(); });
        }
    }
    // A whole index is merged and its log folded back at once; what a sync added is merged, and
    // the log folded back, once the index is left alone.
    if (wroteWholeIndex) {
        m_db->mergeSearchSegments();
        m_db->checkpoint();
    }
    m_mergedWhole = wroteWholeIndex;
    m_db->releaseMemory();
    finishRun(m_cancelRequested, title, failure, problems, notes);
}

void IndexManager::rebuildIndex(const QStringList &roots)
{
    beginRun(Run::rebuild);
    m_cancelRequested = false;
    const QString title = localized(QStringLiteral("Quét"));
    QStringList notes = healthNotes();
    if (!writableOrWaitingForRoom(title, notes))
        return;
    // A rebuild takes what is there now; like a sync, it keeps the rows of a root it cannot read.
    const RootCheck check = checkRoots(roots, Run::rebuild);
    if (!(check.unreadable.isEmpty() ? m_db->reset() : m_db->pruneOutside(check.unreadable))) {
        finishRun(false, title, localized(QStringLiteral("Chỉ mục chỉ đọc, không cập nhật được")), {}, notes);
        return;
    }
    const ExcludedPaths excluded = ExcludedPaths::forRoots(roots, m_ownDataPath);
    IndexScanner scanner(*m_db, excluded, m_cancelRequested);
    scanner.setRootIdentities(check.identities);
    const IndexScanner::Result result
        = scanner.scan(check.readable, 1, [this](qint64 n) { postProgress(Run::rebuild, n); }, true);
    finishScan(title, check, result, notes, true);
    // The watcher lives on the GUI thread and follows the folders as they are now.
    onMain([this] { startWatcher(m_folders.rootURLs()); });
}

bool IndexManager::writableOrWaitingForRoom(const QString &title, const QStringList &notes)
{
    if (!m_db->isDiskFull() || m_db->reopenWhenWritable())
        return true;
    finishRun(false, title,
              localized(QStringLiteral("Ổ đĩa đã đầy: chỉ mục chưa được cập nhật, sẽ đồng bộ khi có chỗ trống")), {},
              notes);
    onMain([this] { watchForRoom(); });
    return false;
}

void IndexManager::watchForRoom()
{
    if (m_roomTimer.isActive())
        return;
    m_roomTimer.startRepeating(scheduler(), kRoomCheckInterval, this, [this] {
        if (!m_db->hasRoom())
            return;
        m_roomTimer.cancel();
        sync(m_folders.rootURLs());
    });
}

QStringList IndexManager::healthNotes()
{
    IndexDatabase::Notice notice = m_db->checkHealth();
    if (notice == IndexDatabase::Notice::none)
        notice = std::exchange(m_healthNotice, IndexDatabase::Notice::none);
    switch (notice) {
    case IndexDatabase::Notice::recreatedDamaged:
        return {localized(QStringLiteral("chỉ mục bị hỏng nên đã được tạo lại"))};
    case IndexDatabase::Notice::recreatedDeleted:
        return {localized(QStringLiteral("tệp chỉ mục bị xoá nên đã được tạo lại"))};
    case IndexDatabase::Notice::none: break;
    }
    return {};
}

IndexManager::RootCheck IndexManager::checkRoots(const QStringList &roots, Run run)
{
    const QStringList mounted = m_defaults.stringList(mountedRootsKey).value_or(QStringList());
    const QStringList known = m_defaults.stringList(rootIdentitiesKey).value_or(QStringList());
    RootCheck check;
    for (const QString &root : roots) {
        const QByteArray bytes = pathToBytes(root);
        struct stat st {};
        QString problem;
        const QString recorded = recordedIdentity(known, root);
        const QString current = rootIdentity(root);
        const bool replaced = !recorded.isEmpty() && !current.isEmpty() && recorded != current;
        const bool found = ::stat(bytes.constData(), &st) == 0;
        if (!found && (errno == ENOENT || errno == ENOTDIR)) {
            problem = localizedFormat(QStringLiteral("không tìm thấy %@"), {root});
        } else if (mounted.contains(root) && !isMountPoint(root)) {
            // What is left is the empty folder the volume was mounted on, or what it hid.
            problem = localizedFormat(QStringLiteral("không đọc được %@"), {root});
        } else if (replaced && !isVolumeMountedOn(root)) {
            // Another folder, or a link to one, stands where the indexed one was: walking it
            // would index a place the user never chose under this root's name.
            problem = localizedFormat(
                QStringLiteral("%@ đã bị thay bằng thư mục khác, hãy thêm lại thư mục để lập chỉ mục"), {root});
        } else if (S_ISDIR(st.st_mode) && ::access(bytes.constData(), R_OK | X_OK) != 0) {
            problem = localizedFormat(QStringLiteral("không đọc được %@"), {root});
        } else if (run == Run::rebuild && replaced && isEmptyFolder(root) && m_db->hasChildren(root)) {
            // A rebuild writes only what it reads, so an empty volume mounted over a root that
            // had rows is told here, as the sync tells it from those rows.
            problem = localizedFormat(QStringLiteral("không đọc được %@"), {root});
        }
        if (!problem.isEmpty()) {
            check.problems.append(problem);
            check.unreadable.append(root);
            continue;
        }
        check.readable.append(root);
        if (found)
            check.identities.insert(root, {quint64(st.st_dev), quint64(st.st_ino)});
        if (!recorded.isEmpty() && !replaced)
            check.trusted.append(root);
    }
    QStringList heldBack = m_heldBack;
    for (const QString &root : roots)
        heldBack.removeAll(root);
    setHeldBack(heldBack + check.unreadable);
    return check;
}

void IndexManager::setHeldBack(const QStringList &roots)
{
    if (roots == m_heldBack)
        return;
    m_heldBack = roots;
    onMain([this, roots] { watchAllBut(roots); });
}

void IndexManager::watchAllBut(const QStringList &heldBack)
{
    if (heldBack == m_heldBackOnMain)
        return;
    m_heldBackOnMain = heldBack;
    if (!m_watchedRoots.isEmpty())
        startWatcher(m_watchedRoots);
}

QString IndexManager::rootIdentity(const QString &root) const
{
    struct stat st;
    if (::stat(pathToBytes(root).constData(), &st) != 0)
        return {};
    const quint64 device = m_deviceProbe ? m_deviceProbe(root) : quint64(st.st_dev);
    return QStringLiteral("%1:%2").arg(device).arg(quint64(st.st_ino));
}

// Records what the roots are now. A root kept back as emptied is not recorded anew, so it stays
// protected; one never recorded is recorded as it is.
void IndexManager::rememberIdentities(const QStringList &roots, const QStringList &keptBack)
{
    QStringList known = m_defaults.stringList(rootIdentitiesKey).value_or(QStringList());
    const QStringList before = known;
    for (const QString &root : roots) {
        const QString suffix = QLatin1Char(':') + root;
        const auto recorded = std::find_if(known.cbegin(), known.cend(),
                                           [&](const QString &entry) { return identifiedPath(entry) == root; });
        if (keptBack.contains(root) && recorded != known.cend())
            continue;
        if (recorded != known.cend())
            known.removeAt(recorded - known.cbegin());
        const QString identity = rootIdentity(root);
        if (!identity.isEmpty())
            known.append(identity + suffix);
    }
    if (known != before)
        m_defaults.setStringList(rootIdentitiesKey, known);
}

bool IndexManager::isMountPoint(const QString &root) const
{
    const DeviceProbe probe = m_deviceProbe ? m_deviceProbe : [](const QString &path) -> quint64 {
        struct stat st;
        return ::stat(pathToBytes(path).constData(), &st) == 0 ? quint64(st.st_dev) : 0;
    };
    const QString parent = QFileInfo(root).path();
    if (parent == root)
        return false;
    const quint64 own = probe(root);
    return own != 0 && own != probe(parent);
}

void IndexManager::forgetRootsOutside(const QStringList &roots)
{
    for (const QString &key : {rootIdentitiesKey, mountedRootsKey}) {
        QStringList entries = m_defaults.stringList(key).value_or(QStringList());
        const qsizetype before = entries.size();
        entries.removeIf([&](const QString &entry) {
            return !roots.contains(key == rootIdentitiesKey ? identifiedPath(entry) : entry);
        });
        if (entries.size() != before)
            m_defaults.setStringList(key, entries);
    }
    QStringList heldBack = m_heldBack;
    heldBack.removeIf([&roots](const QString &root) { return !roots.contains(root); });
    setHeldBack(heldBack);
}

// A volume mounted on the root itself (not reached through a link) gets a new identity with every
// mount, so a changed identity alone does not make it another folder.
bool IndexManager::isVolumeMountedOn(const QString &root) const
{
    struct stat st;
    return ::lstat(pathToBytes(root).constData(), &st) == 0 && S_ISDIR(st.st_mode) && isMountPoint(root);
}

void IndexManager::rememberMountPoints(const QStringList &roots)
{
    QStringList mounted = m_defaults.stringList(mountedRootsKey).value_or(QStringList());
    const QStringList before = mounted;
    for (const QString &root : roots) {
        mounted.removeAll(root);
        if (isMountPoint(root))
            mounted.append(root);
    }
    if (mounted != before)
        m_defaults.setStringList(mountedRootsKey, mounted);
}

void IndexManager::finishRun(bool cancelled, const QString &title, const QString &failure, const QStringList &problems,
                             const QStringList &notes)
{
    const qint64 count = m_db->count();
    const QDateTime now = clock().now();
    // Only a run that read every root is a complete one.
    const bool complete = !cancelled && failure.isEmpty() && problems.isEmpty();
    if (complete)
        m_defaults.setDouble(lastIndexedKey, double(now.toMSecsSinceEpoch()) / 1000.0);
    const QStringList remarks = problems + notes;
    if (std::exchange(m_mergedWhole, false))
        onMain([this] { mergeSettled(); });
    else
        onMain([this] { scheduleMerge(); });
    onMain([this, cancelled, complete, title, failure, remarks, count, now] {
        setIndexing(false);
        setFileCount(count);
        QString text;
        if (cancelled) {
            text = localizedCount(QStringLiteral("Đã dừng – %@ mục"), count, {number(count)});
        } else if (!failure.isEmpty()) {
            text = failure;
        } else {
            if (complete && m_lastIndexed != now) {
                m_lastIndexed = now;
                emit lastIndexedChanged(now);
            }
            text = localizedCount(QStringLiteral("%@ xong: %@ mục"), count, {title, number(count)});
        }
        if (!remarks.isEmpty())
            text += QStringLiteral(" – ") + remarks.join(QStringLiteral("; "));
        setProgressText(text);
    });
    scheduleMemoryRelief(1.5s);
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
        forgetRootsOutside(paths);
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
    const QStringList ignored = ExcludedPaths::forRoots(standardized(paths), m_ownDataPath).folders();
    m_watcher = std::make_unique<FileSystemWatcher>(
        paths, [this, paths](const QStringList &changed) { handlePathChanges(changed, paths); }, ignored);
    m_watcher->setLimitHandler(
        [this](const QStringList &unwatched) { onMain([this, unwatched] { handleWatchLimit(unwatched); }); });
    if (m_watchLimit > 0)
        m_watcher->setWatchLimit(m_watchLimit);
    m_watcher->start();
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
        {number(unwatched.size()), number(qint64(kUnwatchedSyncInterval / 1min))});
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
    const QStringList rootPaths = standardized(roots);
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
    QList<QUrl> reportedRoots;
    for (const QString &path : paths) {
        if (seen.contains(path) || excluded.contains(path) || isBelowAny(path, m_heldBack))
            continue; // below a held-back root: perhaps through a link to a place never chosen
        seen.insert(path);
        if (rootPaths.contains(path))
            reportedRoots.append(QUrl::fromLocalFile(path));
        if (const auto status = statPath(path))
            rows.append(makeIndexRow(path, status->isDir, status->mtime));
        else
            m_db->deleteSubtree(path);
    }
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
