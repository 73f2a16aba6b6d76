/*
 * Turns a folder or a typed query into the rows of the panel and settles which row is selected. A
 * listing runs on the load queue and returns to the GUI thread through the inbox, as an early
 * batch and then whole, under a token that tells whether it is still wanted. Its rows stay in
 * m_allFiles, so in folder scope a new query filters them again without reading the disk. Arrow
 * moves and folder steps made before rows arrive wait in m_deferred and run in order afterwards.
 */
#include "SearchController.h"

#include "AppPaths.h"
#include "AppSettings.h"
#include "FinderContext.h"
#include "IndexPaths.h"
#include "MainThread.h"
#include "ParentFolder.h"
#include "RowOrdering.h"
#include "Runtime.h"
#include "SelectionDetail.h"
#include "SerialQueue.h"

#include <utility>

namespace qb {

using Key = AppSettings::Key;

void SearchController::refresh()
{
    if (m_scope == SearchScope::global)
        runGlobalSearch();
    else
        applyFilter(false);
}

void SearchController::loadFolder(const QString &folder, bool moveFinder, bool resetQuery)
{
    const QString target = standardizedPath(folder);
    // Must be taken before setCurrentFolder replaces the folder: the file manager is moved along
    // only if it showed the same folder as the panel. With the panel in /a and the file manager in
    // /b, entering /a/c leaves the file manager in /b.
    const bool finderInStep = m_currentFolder && m_lastFinderFolderPath && *m_currentFolder == *m_lastFinderFolderPath;
    setCurrentFolder(target);
    setScopeValue(SearchScope::currentFolder);
    if (resetQuery)
        setQueryText(QString());
    clearRows();
    // m_awaitingRows ends with the first batch and m_listing with the complete listing, so the
    // keys act on the early rows while the rest is still being read.
    m_listing = true;
    m_awaitingRows = true;
    setLoading(true);
    if (moveFinder && finderInStep && m_settings.value<bool>(Key::qsFinderFollowsPanel)) {
        // The target is recorded as if the file manager were already there, so the poll that reads
        // it sees no change and does not load the folder again. Raising m_finderMoves discards a
        // read begun before the move.
        m_lastFinderFolderPath = target;
        m_finderBaselineSet = true;
        m_suppressSelectionPollUntil = clock().uptime() + kAfterMoveQuiet;
        ++m_finderMoves;
        m_finder.showFolder(target);
    }
    // The new token makes `cancelled` true for the listing before this one and turns away what
    // that listing has still to post.
    const int token = ++m_loadToken;
    const bool subfolders = m_settings.value<bool>(Key::qsIncludeSubfolders);
    m_loadQueue->async([this, target, token, subfolders, inbox = m_inbox.sender()] {
        // The controller outlives its load queue, so the token may be read here.
        const auto cancelled = [this, token] { return m_loadToken.load() != token; };
        const auto firstBatch = [this, token, inbox](const FileItems &rows) {
            inbox.post([this, token, rows] { applyListingBatch(token, rows); });
        };
        FileLister::Result result = FileLister::list(target, subfolders, FileLister::kLimit, cancelled, firstBatch);
        inbox.post([this, token, result = std::move(result)] {
            applyListing(token, result.items, result.truncated, result.rootError);
        });
    });
}

// Shows the first rows while the listing goes on. In folder scope the loading state stays set,
// which makes restoreSelection keep a pending path for the complete list even if the row was found
// in this batch.
void SearchController::applyListingBatch(int token, const FileItems &items)
{
    if (!m_isVisible || token != m_loadToken)
        return;
    m_allFiles = items;
    update(m_totalInFolder, int(items.size()), &SearchController::totalInFolderChanged);
    refresh();
    runDeferred();
}

void SearchController::applyListing(int token, const FileItems &items, bool truncated, int readError)
{
    if (!m_isVisible || token != m_loadToken)
        return;
    m_allFiles = items;
    update(m_totalInFolder, int(items.size()), &SearchController::totalInFolderChanged);
    update(m_truncated, truncated, &SearchController::truncatedChanged);
    update(m_folderReadError, readError, &SearchController::folderReadErrorChanged);
    m_listing = false;
    // Must precede applyFilter: restoreSelection drops a pending path it has found only once
    // loading is over.
    setLoading(false);
    if (m_scope == SearchScope::global)
        runGlobalSearch();
    else
        applyFilter(true);
    runDeferred();
}

// Returns true when the action was stored and the caller must return at once. A non-empty
// m_deferred counts as well as missing rows, so a later key press cannot overtake earlier ones.
bool SearchController::deferUntilRows(std::function<void()> action)
{
    if (!m_awaitingRows && m_deferred.isEmpty())
        return false;
    m_deferred << std::move(action);
    return true;
}

// An action run here may load another folder: those after it wait for that one's rows.
void SearchController::runDeferred()
{
    // The flag is cleared and the list taken out first, because an action calls its own method
    // again and deferUntilRows would otherwise store it once more.
    m_awaitingRows = false;
    QList<std::function<void()>> waiting = std::exchange(m_deferred, {});
    while (!waiting.isEmpty()) {
        // For Down, Enter, Down: the first Down moves, Enter loads a folder and sets
        // m_awaitingRows, and the last Down goes back in front of whatever was deferred meanwhile.
        if (m_awaitingRows) {
            m_deferred = waiting + m_deferred;
            return;
        }
        waiting.takeFirst()();
    }
}

void SearchController::applyFilter(bool keepSelection)
{
    const std::optional<QString> previous = keepSelection ? selectedPath() : std::nullopt;
    setResults(filterRows(m_allFiles, m_query));
    restoreSelection(previous);
}

// Prefers the pending path, then the previously selected one, then row 0. A previous path that
// moved from row 5 to row 2 gives 2; one that was filtered out gives -1, which qMax turns into 0.
void SearchController::restoreSelection(const std::optional<QString> &previous)
{
    const auto indexOf = [this](const QString &path) {
        for (qsizetype i = 0; i < m_results.size(); ++i) {
            if (m_results[i].id == path)
                return int(i);
        }
        return -1;
    };
    int index = m_pendingSelectPath ? indexOf(*m_pendingSelectPath) : -1;
    if (index >= 0) {
        if (!m_isLoading)
            m_pendingSelectPath.reset();
    } else {
        index = previous ? qMax(0, indexOf(*previous)) : 0;
    }
    setSelectedIndex(m_results.isEmpty() ? 0 : index);
    updateDetail();
    syncFinderSelection();
}

void SearchController::setScope(SearchScope scope)
{
    if (scope == m_scope)
        return;
    setScopeValue(scope);
    if (scope == SearchScope::currentFolder) {
        // A global search still waiting must not leave its spinner behind.
        m_globalTask.cancel();
        // The cancel above stops a search still in its delay; one already on the load queue runs
        // on, and the new token makes applyGlobalResults drop its rows.
        ++m_searchToken;
        setLoading(m_listing);
        if (!m_currentFolder) {
            loadFolder(AppPaths::home(), false, false);
            return;
        }
    }
    refresh();
}

void SearchController::toggleScope()
{
    setScope(m_scope == SearchScope::global ? SearchScope::currentFolder : SearchScope::global);
}

void SearchController::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    setQueryText(text);
    postToMain(this, [this] {
        if (m_isVisible)
            refresh();
    });
}

void SearchController::typeText(const QString &text)
{
    if (!m_isVisible)
        show(true);
    setQueryText(m_query + text);
    refresh();
}

void SearchController::deleteBackward()
{
    if (!m_isVisible)
        return;
    if (m_query.isEmpty()) {
        hide();
        return;
    }
    QString shorter = m_query;
    // A character outside the basic plane takes two UTF-16 units, so an emoji loses both and "a"
    // loses one. Cutting between them would leave half a character in the query.
    shorter.chop(shorter.size() >= 2 && shorter.back().isLowSurrogate() && shorter[shorter.size() - 2].isHighSurrogate()
                     ? 2
                     : 1);
    setQueryText(shorter);
    refresh();
}

void SearchController::clearQuery()
{
    setQueryText(QString());
    refresh();
    requestFocus();
}

void SearchController::setEditing(bool editing)
{
    postToMain(this, [this, editing] {
        m_tapIsEditing = editing;
        if (editing && m_panel)
            m_panel->makeKey();
    });
}

void SearchController::select(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    // Marks the choice as made in the panel: a file manager read begun earlier can no longer
    // override it, and the time stamp starts a quiet period for later reads.
    ++m_panelSelectionEpoch;
    m_lastPanelInteraction = clock().uptime();
    setSelectedIndex(index);
    updateDetail();
    syncFinderSelection();
}

void SearchController::moveSelection(int delta)
{
    if (deferUntilRows([this, delta] { moveSelection(delta); }))
        return;
    if (m_results.isEmpty())
        return;
    select(qBound(0, m_selectedIndex + delta, int(m_results.size()) - 1));
}

// The detail is read on its own queue: a hung network mount must not freeze the panel, nor
// wait behind a long listing.
void SearchController::updateDetail()
{
    const auto item = selectedItem();
    // A slow read of an earlier row may end after the selection has moved; its token is then
    // behind and its facts are dropped.
    const int token = ++m_detailToken;
    setSelectedFacts(std::nullopt);
    if (!item)
        return;
    m_detailQueue->async([this, token, path = item->id, name = item->name, inbox = m_inbox.sender()] {
        std::optional<SelectionFacts> facts = readSelectionFacts(path, name);
        inbox.post([this, token, facts = std::move(facts)] {
            if (token == m_detailToken)
                setSelectedFacts(facts);
        });
    });
}

QString SearchController::selectedDetail() const
{
    return m_selectedFacts ? selectionDetailText(*m_selectedFacts) : QString();
}

void SearchController::setSelectedFacts(std::optional<SelectionFacts> facts)
{
    if (!facts && !m_selectedFacts)
        return;
    m_selectedFacts = std::move(facts);
    emit selectedDetailChanged();
}

void SearchController::goToParent()
{
    if (deferUntilRows([this] { goToParent(); }))
        return;
    if (!canGoUp())
        return;
    // Copied before loadFolder changes m_currentFolder, so going up from /a/b lists /a with /a/b
    // selected.
    m_pendingSelectPath = *m_currentFolder;
    loadFolder(parentOf(*m_currentFolder), true, true);
}

void SearchController::enterSelected()
{
    if (deferUntilRows([this] { enterSelected(); }))
        return;
    const auto item = selectedItem();
    if (!item || !item->isDirectory || item->isPackage)
        return;
    loadFolder(item->id, true, true);
}

} // namespace qb
