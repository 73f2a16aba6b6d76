#include "IndexManager.h"

#include "DefaultsStore.h"
#include "IndexPaths.h"
#include "IndexSettings.h"
#include "Loc.h"
#include "MemoryRelief.h"
#include "Runtime.h"
#include "SerialQueue.h"

// The manager's runs: syncs and rebuilds queued, scanned and finished with their result text.
namespace qb {

void IndexManager::sync(const QList<QUrl> &roots)
{
    const QStringList paths = standardizedPaths(localPaths(roots));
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
    const QStringList paths = standardizedPaths(localPaths(roots));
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
            setProgressText(localizedCount(QStringLiteral("Đang đồng bộ… %@ mục"), processed, {countText(processed)}));
        } else {
            setProgressText(localizedCount(QStringLiteral("Đang quét… %@ mục"), processed, {countText(processed)}));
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
    const IndexRootGuard::Check check = m_roots.check(roots, false);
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
void IndexManager::finishScan(const QString &title, const IndexRootGuard::Check &check,
                              const IndexScanner::Result &result, const QStringList &notes, bool wroteWholeIndex)
{
    {
        QMutexLocker locker(&m_figuresLock);
        m_figures = {result.processed, result.walkNs, result.writeNs, result.writeWaitNs};
    }
    QStringList problems = check.problems;
    for (const QString &root : result.unreadableRoots)
        problems.append(localizedFormat(QStringLiteral("không đọc được %@"), {root}));
    if (!m_cancelRequested)
        m_roots.remember(check.readable, result.unreadableRoots);
    QString failure;
    if (!result.writesOk()) {
        failure
            = localizedCount(QStringLiteral("%@ %@ mục, lỗi %@"), result.processed - result.failedRows,
                             {title, countText(result.processed - result.failedRows), countText(result.failedRows)});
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
    const IndexRootGuard::Check check = m_roots.check(roots, true);
    if (!(check.unreadable.isEmpty() ? m_db->reset() : m_db->pruneOutside(check.unreadable))) {
        finishRun(false, title, localized(QStringLiteral("Chỉ mục chỉ đọc, không cập nhật được")), {}, notes);
        return;
    }
    const ExcludedPaths excluded = ExcludedPaths::forRoots(roots, m_ownDataPath);
    IndexScanner scanner(*m_db, excluded, m_cancelRequested);
    scanner.setRootIdentities(check.identities);
    const IndexScanner::Result result = scanner.scan(
        check.readable, 1, [this](qint64 n) { postProgress(Run::rebuild, n); }, true);
    finishScan(title, check, result, notes, true);
    // The watcher lives on the GUI thread and follows the folders as they are now.
    onMain([this] { startWatcher(m_folders.rootURLs()); });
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
            text = localizedCount(QStringLiteral("Đã dừng – %@ mục"), count, {countText(count)});
        } else if (!failure.isEmpty()) {
            text = failure;
        } else {
            if (complete && m_lastIndexed != now) {
                m_lastIndexed = now;
                emit lastIndexedChanged(now);
            }
            text = localizedCount(QStringLiteral("%@ xong: %@ mục"), count, {title, countText(count)});
        }
        if (!remarks.isEmpty())
            text += QStringLiteral(" – ") + remarks.join(QStringLiteral("; "));
        setProgressText(text);
    });
    scheduleMemoryRelief(1.5s);
}

} // namespace qb
