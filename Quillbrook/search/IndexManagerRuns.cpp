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
namespace {

// A text counting `count` items, its figure written as the interface language writes it.
LiveText countedText(const QString &vietnamese, qint64 count)
{
    return LiveText([vietnamese, count] { return localizedCount(vietnamese, count, {countText(count)}); });
}

} // namespace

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
            LocalizedText{run == Run::sync ? QStringLiteral("Đang đồng bộ…") : QStringLiteral("Đang chuẩn bị…")});
        if (run == Run::rebuild)
            setFileCount(0);
    });
}

void IndexManager::postProgress(Run run, qint64 processed)
{
    if (m_scanObserver)
        m_scanObserver(processed);
    onMain([this, run, processed] {
        setProgressText(
            countedText(run == Run::sync ? QStringLiteral("Đang đồng bộ… %@ mục") : QStringLiteral("Đang quét… %@ mục"),
                        processed));
        if (run == Run::rebuild)
            setFileCount(processed);
    });
}

void IndexManager::syncIndex(const QStringList &roots)
{
    beginRun(Run::sync);
    m_cancelRequested = false;
    const LocalizedText title{QStringLiteral("Đồng bộ")};
    QList<LiveText> notes = healthNotes();
    if (!writableOrWaitingForRoom(title, notes))
        return;
    if (m_db->isReadOnly()) {
        finishRun(false, title, LocalizedText{QStringLiteral("Chỉ mục chỉ đọc, không cập nhật được")}, {}, notes);
        return;
    }
    // A file made anew holds nothing: the roots this sync does not cover come back with the next
    // one, which repeats the note.
    auto syncEverythingNext = [this](const QList<LiveText> &why) {
        m_carriedNotes = why;
        onMain([this] { sync(m_folders.rootURLs()); });
    };
    const QList<LiveText> carried = std::exchange(m_carriedNotes, {});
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
        const QList<LiveText> recovered = healthNotes();
        if (!recovered.isEmpty()) {
            notes += recovered;
            syncEverythingNext(recovered);
            result = scan();
        }
    }
    finishScan(title, check, result, notes, startedEmpty);
}

// The end both scanning runs share: figures, unreadable roots, mount points, the result text.
void IndexManager::finishScan(const LocalizedText &title, const IndexRootGuard::Check &check,
                              const IndexScanner::Result &result, const QList<LiveText> &notes, bool wroteWholeIndex)
{
    {
        QMutexLocker locker(&m_figuresLock);
        m_figures = {result.processed, result.walkNs, result.writeNs, result.writeWaitNs};
    }
    QList<LiveText> problems = check.problems;
    for (const QString &root : result.unreadableRoots)
        problems.append(LocalizedText{QStringLiteral("không đọc được %@"), {root}});
    if (!m_cancelRequested)
        m_roots.remember(check.readable, result.unreadableRoots);
    LiveText failure;
    if (!result.writesOk()) {
        const qint64 written = result.processed - result.failedRows;
        const qint64 failed = result.failedRows;
        const bool diskFull = m_db->isDiskFull();
        failure = LiveText([title, written, failed, diskFull] {
            QString text = localizedCount(QStringLiteral("%@ %@ mục, lỗi %@"), written,
                                          {title.text(), countText(written), countText(failed)});
            if (diskFull)
                text += QStringLiteral(" – ") + localized(QStringLiteral("ổ đĩa đã đầy, sẽ đồng bộ khi có chỗ trống"));
            return text;
        });
        if (diskFull)
            onMain([this] { watchForRoom(); });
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
    const LocalizedText title{QStringLiteral("Quét")};
    QList<LiveText> notes = healthNotes();
    if (!writableOrWaitingForRoom(title, notes))
        return;
    // A rebuild takes what is there now; like a sync, it keeps the rows of a root it cannot read.
    const IndexRootGuard::Check check = m_roots.check(roots, true);
    if (!(check.unreadable.isEmpty() ? m_db->reset() : m_db->pruneOutside(check.unreadable))) {
        finishRun(false, title, LocalizedText{QStringLiteral("Chỉ mục chỉ đọc, không cập nhật được")}, {}, notes);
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

void IndexManager::finishRun(bool cancelled, const LocalizedText &title, const LiveText &failure,
                             const QList<LiveText> &problems, const QList<LiveText> &notes)
{
    const qint64 count = m_db->count();
    const QDateTime now = clock().now();
    const bool failed = !failure.text().isEmpty();
    // Only a run that read every root is a complete one.
    const bool complete = !cancelled && !failed && problems.isEmpty();
    if (complete)
        m_defaults.setDouble(lastIndexedKey, double(now.toMSecsSinceEpoch()) / 1000.0);
    const QList<LiveText> remarks = problems + notes;
    if (std::exchange(m_mergedWhole, false))
        onMain([this] { mergeSettled(); });
    else
        onMain([this] { scheduleMerge(); });
    onMain([this, cancelled, complete, failed, title, failure, remarks, count, now] {
        setIndexing(false);
        setFileCount(count);
        if (complete && m_lastIndexed != now) {
            m_lastIndexed = now;
            emit lastIndexedChanged(now);
        }
        // The facts are kept and the text made when it is read.
        setProgressText(LiveText([cancelled, failed, title, failure, remarks, count] {
            QString text;
            if (cancelled)
                text = countedText(QStringLiteral("Đã dừng – %@ mục"), count).text();
            else if (failed)
                text = failure.text();
            else
                text = localizedCount(QStringLiteral("%@ xong: %@ mục"), count, {title.text(), countText(count)});
            if (!remarks.isEmpty())
                text += QStringLiteral(" – ") + textsOf(remarks).join(QStringLiteral("; "));
            return text;
        }));
    });
    scheduleMemoryRelief(1.5s);
}

} // namespace qb
