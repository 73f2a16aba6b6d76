/*
 * Keeps the panel and the file manager's front window in step, in both directions. A repeating
 * poll reads the window's folder and, in folder scope, its selection, and applyFinderState moves
 * the panel after it. A row selected in the panel goes the other way, after a short delay, through
 * revealInFinder. Both directions record the folder and path last seen or set, so that a move made
 * by one side does not come back as news from the other.
 */
#include "SearchController.h"

#include "AppSettings.h"
#include "FinderContext.h"
#include "ParentFolder.h"
#include "Runtime.h"

namespace qb {

using Key = AppSettings::Key;

void SearchController::startFinderPoll()
{
    stopFinderPoll();
    m_pollTask.startRepeating(
        scheduler(), kPollInterval, this, [this] { pollFinder(); }, kPollTolerance);
}

void SearchController::stopFinderPoll()
{
    m_pollTask.cancel();
    m_pollInFlight = false;
}

void SearchController::pollFinder()
{
    // One read at a time: when an answer takes longer than the interval, the ticks in between are
    // skipped instead of piling up.
    if (!m_isVisible || m_pollInFlight)
        return;
    m_pollInFlight = true;
    const bool withSelection
        = m_scope == SearchScope::currentFolder && clock().uptime() >= m_suppressSelectionPollUntil;
    const int epoch = m_panelSelectionEpoch;
    const int moves = m_finderMoves;
    m_finder.readFinderState(withSelection,
                             [this, epoch, moves, inbox = m_inbox.sender()](const FinderContext::State &state) {
                                 inbox.post([this, state, epoch, moves] {
                                     // Begun before the panel last moved the window, it may
                                     // tell the folder the window left.
                                     if (moves != m_finderMoves)
                                         m_pollInFlight = false;
                                     else
                                         applyFinderState(state.folder, state.selection, epoch);
                                 });
                             });
}

void SearchController::applyFinderState(const std::optional<QString> &folder, const QStringList &selection, int epoch)
{
    m_pollInFlight = false;
    if (!m_isVisible)
        return;
    if (folder) {
        // The first folder read is only a baseline. With the panel in /a and a first read of /b,
        // the panel stays; a later read of /c is a change and loads /c if the setting allows it.
        if (!m_finderBaselineSet) {
            m_finderBaselineSet = true;
            m_lastFinderFolderPath = *folder;
        } else if (m_lastFinderFolderPath != *folder) {
            m_lastFinderFolderPath = *folder;
            if (m_settings.value<bool>(Key::qsPanelFollowsFinder) && m_scope == SearchScope::currentFolder
                && m_currentFolder != *folder)
                loadFolder(*folder, false, true);
            return;
        }
    }
    if (m_scope != SearchScope::currentFolder || clock().uptime() < m_suppressSelectionPollUntil)
        return;
    if (selection.isEmpty()) {
        m_lastPolledFinderSelection.reset();
        return;
    }
    const QString first = selection.first();
    // An unchanged selection is no news, so a row the user has since left in the panel is not
    // selected again.
    if (m_lastPolledFinderSelection == first)
        return;
    m_lastPolledFinderSelection = first;
    if (epoch != m_panelSelectionEpoch || m_revealPending)
        return;
    if (clock().uptime() - m_lastPanelInteraction <= kAfterPanelSelectQuiet)
        return;
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        if (m_results[i].id != first)
            continue;
        if (i != m_selectedIndex) {
            setSelectedIndex(int(i));
            // Counts as revealed already, so syncFinderSelection does not send the file manager's
            // own selection back to it.
            m_lastRevealedPath = first;
            updateDetail();
        }
        return;
    }
}

void SearchController::syncFinderSelection()
{
    // Each new selection restarts the delay, so running through ten rows quickly reveals the last
    // one.
    m_revealTask.cancel();
    m_revealPending = false;
    if (!m_isVisible || !m_settings.value<bool>(Key::qsSyncFinderSelection))
        return;
    const auto item = selectedItem();
    if (!item || m_lastRevealedPath == item->id)
        return;
    m_revealPending = true;
    m_revealTask.start(scheduler(), kRevealDelay, this, [this, entry = *item] {
        m_revealPending = false;
        revealInFinder(entry);
    });
}

void SearchController::revealInFinder(const FileItem &entry)
{
    if (!m_isVisible || selectedPath() != entry.id)
        return;
    const QString folder = parentOf(entry.id);
    // Kept before the field is overwritten below, as revealFile is given the folder the window
    // showed until now.
    const std::optional<QString> finderFolder = m_lastFinderFolderPath;
    m_lastRevealedPath = entry.id;
    m_lastPolledFinderSelection = entry.id;
    m_lastFinderFolderPath = folder;
    m_finderBaselineSet = true;
    m_suppressSelectionPollUntil = clock().uptime() + kAfterRevealQuiet;
    // Noted before the reveal, which may bring the file manager forward: the keyboard is taken
    // back only if the panel was using it.
    const bool takeKeyboardBack = (m_panel && m_panel->isKey()) || m_tapIsEditing;
    QPointer<SearchController> self(this);
    m_finder.revealFile(entry.id, finderFolder, [self, takeKeyboardBack] {
        if (self && takeKeyboardBack)
            self->m_refocusTask.start(scheduler(), kRefocusDelay, self, [self] { self->refocusPanel(); });
    });
}

void SearchController::refocusPanel()
{
    if (!m_isVisible)
        return;
    if (m_panel) {
        m_panel->orderFront();
        m_panel->makeKey();
    }
    requestFocus();
}

} // namespace qb
