/*
 * Polls the file manager's front window and carries folder and selection changes both ways between
 * it and the panel. Each poll reads on the finder's queue and its answer is posted back through
 * the inbox to apply, which compares it with the last known folder and selection. Moves the panel
 * makes itself are written into that same memory first, so the next answer doesn't pass for
 * something the user did there. Quiet times, the move count, the read token and the selection
 * epoch sort out answers that overlap a change.
 */
#include "FileManagerFollowing.h"

#include "AppSettings.h"
#include "FinderContext.h"
#include "ParentFolder.h"
#include "Runtime.h"

#include <QPointer>

namespace qb {

using Key = AppSettings::Key;

FileManagerFollowing::FileManagerFollowing(FileManagerFollowingHost &host, const AppSettings &settings,
                                           FinderContext &finder)
    : m_host(host)
    , m_settings(settings)
    , m_finder(finder)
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
        scheduler(), kPollInterval, m_host.context(), [this] { poll(); },
        kPollTolerance);
}

// An answer still on its way carries the old token and is dropped without touching the in-flight
// flag, so the flag is cleared here; otherwise the next run would never read.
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
    // With panel and window both on /a, opening /a/b moves the window too; if the window is on /c,
    // or either folder is unknown, it stays where it is.
    const bool inStep = shownFolder && m_lastFolder && *shownFolder == *m_lastFolder;
    if (!inStep || !m_settings.value<bool>(Key::qsFinderFollowsPanel))
        return;
    // Recorded before the window gets there, so a poll that finds the target sees no change and
    // doesn't load it into the panel again.
    setBaseline(target);
    m_quietUntil = clock().uptime() + kAfterMoveQuiet;
    ++m_moves;
    m_finder.showFolder(target);
}

void FileManagerFollowing::panelSelected()
{
    ++m_panelSelectionEpoch;
    m_lastPanelInteraction = clock().uptime();
}

void FileManagerFollowing::poll()
{
    if (!m_host.isVisible() || m_pollInFlight)
        return;
    m_pollInFlight = true;
    // The selection is left out during the quiet time, but the folder is still read, so navigation
    // there is noticed.
    const bool withSelection = m_host.scope() == SearchScope::currentFolder && clock().uptime() >= m_quietUntil;
    const int epoch = m_panelSelectionEpoch;
    const int moves = m_moves;
    const int token = m_readToken;
    m_finder.readFinderState(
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
    m_pollInFlight = false;
    if (!m_host.isVisible())
        return;
    if (folder) {
        if (!m_baselineSet) {
            setBaseline(*folder);
        } else if (m_lastFolder != *folder) {
            // Remembered even when the panel doesn't follow, so one change is acted on at most
            // once. The load passes false for moveFinder, which keeps the window from being driven
            // in return, and the selection waits for a later poll.
            m_lastFolder = *folder;
            if (m_settings.value<bool>(Key::qsPanelFollowsFinder) && m_host.scope() == SearchScope::currentFolder
                && m_host.currentFolder() != *folder)
                m_host.loadFolder(*folder, false, true);
            return;
        }
    }
    if (m_host.scope() != SearchScope::currentFolder || clock().uptime() < m_quietUntil)
        return;
    if (selection.isEmpty()) {
        m_lastPolledSelection.reset();
        return;
    }
    const QString first = selection.first();
    if (m_lastPolledSelection == first)
        return;
    // Stored before the checks below, so a selection that loses to the panel's own isn't picked up
    // by a later poll once the quiet time is over; the file manager has to select something else
    // first.
    m_lastPolledSelection = first;
    if (epoch != m_panelSelectionEpoch || m_revealPending)
        return;
    if (clock().uptime() - m_lastPanelInteraction <= kAfterPanelSelectQuiet)
        return;
    selectFromFileManager(first);
}

// The row of the file selected in the file manager, when listed, becomes the panel's.
void FileManagerFollowing::selectFromFileManager(const QString &first)
{
    const FileItems &rows = m_host.results();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id != first)
            continue;
        if (i != m_host.selectedIndex()) {
            // Set before the panel takes the row, so a syncSelection for this item returns early
            // instead of revealing it back.
            m_lastRevealedPath = first;
            m_host.takeSelection(int(i));
        }
        return;
    }
}

void FileManagerFollowing::syncSelection()
{
    // Each call replaces the waiting reveal: selections at 0, 100 and 200 ms give one reveal, at
    // about 350 ms, for the last row.
    m_revealTask.cancel();
    m_revealPending = false;
    if (!m_host.isVisible() || !m_settings.value<bool>(Key::qsSyncFinderSelection))
        return;
    const auto item = m_host.selectedItem();
    if (!item || m_lastRevealedPath == item->id)
        return;
    m_revealPending = true;
    m_revealTask.start(scheduler(), kRevealDelay, m_host.context(), [this, entry = *item] {
        m_revealPending = false;
        reveal(entry);
    });
}

void FileManagerFollowing::reveal(const FileItem &entry)
{
    // The selection may have changed or gone during the delay; only the row still selected is
    // revealed.
    const auto selected = m_host.selectedItem();
    if (!m_host.isVisible() || !selected || selected->id != entry.id)
        return;
    // Copied before setBaseline overwrites it. revealFile compares it with the file's folder to
    // decide whether the window must move first.
    const std::optional<QString> finderFolder = m_lastFolder;
    m_lastRevealedPath = entry.id;
    m_lastPolledSelection = entry.id;
    setBaseline(parentOf(entry.id));
    m_quietUntil = clock().uptime() + kAfterRevealQuiet;
    // Read before the reveal starts, because the file manager may take the keyboard while it runs.
    const bool takeKeyboardBack = m_host.panelHasKeyboard();
    QPointer<QObject> self(m_host.context());
    m_finder.revealFile(entry.id, finderFolder, [this, self, takeKeyboardBack] {
        if (self && takeKeyboardBack)
            m_refocusTask.start(scheduler(), kRefocusDelay, self, [this] { refocusPanel(); });
    });
}

void FileManagerFollowing::refocusPanel()
{
    if (!m_host.isVisible())
        return;
    m_host.bringBack();
}

} // namespace qb
