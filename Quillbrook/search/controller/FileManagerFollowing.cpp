#include "FileManagerFollowing.h"

#include "AppSettings.h"
#include "FinderContext.h"
#include "ParentFolder.h"
#include "Runtime.h"
#include "SearchController.h"

#include <QPointer>

namespace qb {

using Key = AppSettings::Key;

FileManagerFollowing::FileManagerFollowing(SearchController &controller)
    : m_controller(controller)
{ }

void FileManagerFollowing::reset()
{
    m_baselineSet = false;
    m_lastFolder.reset();
    m_lastRevealedPath.reset();
    m_lastPolledSelection.reset();
    m_lastPanelInteraction = kDistantPast;
}

void FileManagerFollowing::startPolling()
{
    stopPolling();
    m_pollTask.startRepeating(
        scheduler(), SearchController::kPollInterval, &m_controller, [this] { poll(); },
        SearchController::kPollTolerance);
}

void FileManagerFollowing::stopPolling()
{
    m_pollTask.cancel();
    m_pollInFlight = false;
    ++m_readToken;
}

void FileManagerFollowing::stop()
{
    stopPolling();
    m_revealTask.cancel();
    m_revealPending = false;
    m_lastRevealedPath.reset();
}

void FileManagerFollowing::setBaseline(const QString &folder)
{
    m_lastFolder = folder;
    m_baselineSet = true;
}

void FileManagerFollowing::panelMoves(const std::optional<QString> &shownFolder, const QString &target)
{
    const bool inStep = shownFolder && m_lastFolder && *shownFolder == *m_lastFolder;
    if (!inStep || !m_controller.m_settings.value<bool>(Key::qsFinderFollowsPanel))
        return;
    setBaseline(target);
    m_quietUntil = clock().uptime() + SearchController::kAfterMoveQuiet;
    ++m_moves;
    m_controller.m_finder.showFolder(target);
}

void FileManagerFollowing::panelSelected()
{
    ++m_panelSelectionEpoch;
    m_lastPanelInteraction = clock().uptime();
}

void FileManagerFollowing::poll()
{
    const SearchController &c = m_controller;
    if (!c.m_isVisible || m_pollInFlight)
        return;
    m_pollInFlight = true;
    const bool withSelection = c.m_scope == SearchScope::currentFolder && clock().uptime() >= m_quietUntil;
    const int epoch = m_panelSelectionEpoch;
    const int moves = m_moves;
    const int token = m_readToken;
    m_controller.m_finder.readFinderState(
        withSelection, [this, epoch, moves, token, inbox = m_inbox.sender()](const FinderContext::State &state) {
            inbox.post([this, state, epoch, moves, token] {
                // Begun before the panel hid: the flag and the selection are the new showing's.
                if (token != m_readToken)
                    return;
                // Begun before the panel last moved the window, it may tell the folder the
                // window left.
                if (moves != m_moves)
                    m_pollInFlight = false;
                else
                    apply(state.folder, state.selection, epoch);
            });
        });
}

void FileManagerFollowing::apply(const std::optional<QString> &folder, const QStringList &selection, int epoch)
{
    SearchController &c = m_controller;
    m_pollInFlight = false;
    if (!c.m_isVisible)
        return;
    if (folder) {
        if (!m_baselineSet) {
            setBaseline(*folder);
        } else if (m_lastFolder != *folder) {
            m_lastFolder = *folder;
            if (c.m_settings.value<bool>(Key::qsPanelFollowsFinder) && c.m_scope == SearchScope::currentFolder
                && c.m_currentFolder != *folder)
                c.loadFolder(*folder, false, true);
            return;
        }
    }
    if (c.m_scope != SearchScope::currentFolder || clock().uptime() < m_quietUntil)
        return;
    if (selection.isEmpty()) {
        m_lastPolledSelection.reset();
        return;
    }
    const QString first = selection.first();
    if (m_lastPolledSelection == first)
        return;
    m_lastPolledSelection = first;
    if (epoch != m_panelSelectionEpoch || m_revealPending)
        return;
    if (clock().uptime() - m_lastPanelInteraction <= SearchController::kAfterPanelSelectQuiet)
        return;
    selectFromFileManager(first);
}

// The row of the file selected in the file manager, when listed, becomes the panel's.
void FileManagerFollowing::selectFromFileManager(const QString &first)
{
    SearchController &c = m_controller;
    for (qsizetype i = 0; i < c.m_results.size(); ++i) {
        if (c.m_results[i].id != first)
            continue;
        if (i != c.m_selectedIndex) {
            c.setSelectedIndex(int(i));
            m_lastRevealedPath = first;
            c.updateDetail();
        }
        return;
    }
}

void FileManagerFollowing::syncSelection()
{
    const SearchController &c = m_controller;
    m_revealTask.cancel();
    m_revealPending = false;
    if (!c.m_isVisible || !c.m_settings.value<bool>(Key::qsSyncFinderSelection))
        return;
    const auto item = c.selectedItem();
    if (!item || m_lastRevealedPath == item->id)
        return;
    m_revealPending = true;
    m_revealTask.start(scheduler(), SearchController::kRevealDelay, &m_controller, [this, entry = *item] {
        m_revealPending = false;
        reveal(entry);
    });
}

void FileManagerFollowing::reveal(const FileItem &entry)
{
    SearchController &c = m_controller;
    if (!c.m_isVisible || c.selectedPath() != entry.id)
        return;
    const std::optional<QString> finderFolder = m_lastFolder;
    m_lastRevealedPath = entry.id;
    m_lastPolledSelection = entry.id;
    setBaseline(parentOf(entry.id));
    m_quietUntil = clock().uptime() + SearchController::kAfterRevealQuiet;
    const bool takeKeyboardBack = (c.m_panel && c.m_panel->isKey()) || c.m_tapIsEditing;
    QPointer<SearchController> self(&c);
    c.m_finder.revealFile(entry.id, finderFolder, [this, self, takeKeyboardBack] {
        if (self && takeKeyboardBack)
            m_refocusTask.start(scheduler(), SearchController::kRefocusDelay, self, [this] { refocusPanel(); });
    });
}

void FileManagerFollowing::refocusPanel()
{
    SearchController &c = m_controller;
    if (!c.m_isVisible)
        return;
    if (c.m_panel) {
        c.m_panel->orderFront();
        c.m_panel->makeKey();
    }
    c.requestFocus();
}

} // namespace qb
