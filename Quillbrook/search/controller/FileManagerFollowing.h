#pragma once

#include "Clock.h"
#include "FileItem.h"
#include "FileManagerFollowingHost.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QStringList>
#include <optional>

namespace qb {

class AppSettings;
class FinderContext;

// The panel and the file manager's front window following each other while the panel shows:
// a poll reads the window's folder and selection, the panel lists a folder the user opened
// there and selects what was selected there; the panel's own moves and selections are shown
// there. A read begun before the panel hid, or before it last moved the window, is dropped.
class FileManagerFollowing final
{
    Q_DISABLE_COPY_MOVE(FileManagerFollowing)
public:
    static constexpr Seconds kPollInterval = 400ms;
    static constexpr Seconds kPollTolerance = 100ms;
    static constexpr Seconds kRevealDelay = 150ms;
    static constexpr Seconds kRefocusDelay = 80ms;
    // No selection of the file manager is taken this long after the panel moved its folder,
    // after the panel selected there, and after the user selected a row in the panel.
    static constexpr Seconds kAfterMoveQuiet = 1s;
    static constexpr Seconds kAfterRevealQuiet = 1200ms;
    static constexpr Seconds kAfterPanelSelectQuiet = 2s;

    FileManagerFollowing(FileManagerFollowingHost &host, const AppSettings &settings, FinderContext &finder);

    // A new showing forgets what the file manager and the panel did before.
    void reset();
    void startPolling();
    // The panel hides: no read, reveal or answer of this showing acts any more.
    void stop();
    bool isPolling() const { return m_pollTask.isActive(); }
    // The folder the file manager's window showed when the panel opened.
    void setBaseline(const QString &folder);
    std::optional<QString> lastFolder() const { return m_lastFolder; }

    // The panel is about to list `target`, coming from `shownFolder`: the window follows when
    // it showed the folder the panel left and the user wants it to.
    void panelMoves(const std::optional<QString> &shownFolder, const QString &target);
    // The user selected a row in the panel.
    void panelSelected();
    // Shows the panel's selection selected in the file manager a moment later.
    void syncSelection();
    // The answer of one read of the front window, with the panel selection epoch at its start.
    void apply(const std::optional<QString> &folder, const QStringList &selection, int epoch);

private:
    void stopPolling();
    void poll();
    void selectFromFileManager(const QString &first);
    void reveal(const FileItem &entry);
    void refocusPanel();

    FileManagerFollowingHost &m_host;
    const AppSettings &m_settings;
    FinderContext &m_finder;
    ScheduledTask m_pollTask;
    ScheduledTask m_revealTask;
    ScheduledTask m_refocusTask;
    bool m_pollInFlight = false;
    int m_readToken = 0; // one per run of the poll: a read of an earlier one is dropped
    int m_moves = 0; // the panel's moves of the window so far
    bool m_baselineSet = false;
    std::optional<QString> m_lastFolder;
    std::optional<QString> m_lastRevealedPath;
    std::optional<QString> m_lastPolledSelection;
    bool m_revealPending = false;
    int m_panelSelectionEpoch = 0;
    Uptime m_lastPanelInteraction = kDistantPast;
    Uptime m_quietUntil = kDistantPast; // no selection of the window is taken before
    MainThreadInbox m_inbox;
};

} // namespace qb
