/*
 * Turns the trigger's signals into one switching session at a time: a press goes through advance,
 * which opens a session if none is active and then steps the selection, and a release or a clicked
 * card ends it in commitSelection. The window list arrives later, in listed, so presses, a due
 * panel and a release that come before it are kept in counters and flags and applied there. A
 * session number ties each listing to the session that asked for it. reset clears the session's
 * data but leaves m_active, m_session and a pending commit to its callers.
 */
#include "WindowSwitcher.h"

#include "InputMonitor.h"
#include "Runtime.h"
#include "SwitcherLayout.h"
#include "SwitcherPanelHost.h"
#include "SwitcherTrigger.h"
#include "WindowLoader.h"

namespace qb {
namespace {

// In C++ the remainder takes the sign of the left side, hence the second one: with 5 windows, -1
// gives (-1 + 5) % 5 = 4 and 5 gives 0. A count of 0 would divide by zero, so callers rule out an
// empty list first.
int wrapped(int index, qsizetype count)
{
    const int n = int(count);
    return ((index % n) + n) % n;
}

} // namespace

WindowSwitcher::WindowSwitcher(WindowLoader &loader, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_loader(loader)
    , m_settings(settings)
{
    m_state.onPick = [this](int index) { pick(index); };
}

WindowSwitcher::~WindowSwitcher()
{
    stop();
}

DesktopResult<void> WindowSwitcher::start()
{
    if (m_running)
        return {};
    SwitcherTrigger &trigger = switcherTrigger();
    // Connected before the trigger starts, so no early press is lost, and undone when it fails, so
    // that a later start does not connect twice.
    m_connections = {
        connect(&trigger, &SwitcherTrigger::stepped, this, &WindowSwitcher::advance),
        connect(&trigger, &SwitcherTrigger::cancelRequested, this, &WindowSwitcher::cancelSwitching),
        connect(&trigger, &SwitcherTrigger::modifierReleased, this, &WindowSwitcher::commitSelection),
    };
    const DesktopResult<void> started = trigger.start(chord);
    if (!started.ok()) {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        return started;
    }
    m_running = true;
    m_watchdog.startRepeating(
        scheduler(), kWatchdogInterval, this, [this] { watchdogTick(); }, kWatchdogTolerance);
    emit isRunningChanged();
    return {};
}

void WindowSwitcher::stop()
{
    m_watchdog.cancel();
    if (m_running)
        switcherTrigger().stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const bool wasRunning = std::exchange(m_running, false);
    cancelSwitching();
    // cancelSwitching leaves a pending commit alone; if it stayed, a listing still on its way
    // would focus a window after the stop.
    m_commitWhenListed = 0;
    if (m_panel)
        m_panel->hide();
    if (wasRunning)
        emit isRunningChanged();
}

// True also when the state cannot be asked, so that neither the stale check nor the watchdog ends
// a session on a guess.
bool WindowSwitcher::altHeld() const
{
    // Without a way to ask, the trigger's own release is trusted alone.
    if (!inputMonitor().availability().available)
        return true;
    return inputMonitor().currentState().modifiers & Qt::AltModifier;
}

void WindowSwitcher::advance(bool backward)
{
    const Uptime now = clock().uptime();
    // Compared before the time is renewed: if the last press was 2 s ago and Alt is up, the old
    // session is cancelled and this press opens a new one below.
    if (m_active && now - m_lastActionTime > kStaleAfter && !altHeld())
        cancelSwitching();
    m_lastActionTime = now;
    if (m_active) {
        // A second press while the panel waits shows it at once.
        if (!m_panel || !m_panel->isVisible()) {
            m_showTask.cancel();
            if (m_listed)
                showPanel();
            else
                m_showWhenListed = true;
        }
    } else {
        beginSwitching();
    }
    // The opening press steps too: in a front-to-back list one forward press gives index 1, the
    // window behind, and one backward press the last window.
    stepSelection(backward);
}

void WindowSwitcher::beginSwitching()
{
    reset();
    m_active = true;
    // The first session is number 1, which leaves 0 in m_commitWhenListed free to mean that no
    // commit waits.
    const quint64 session = ++m_session;
    m_state.setCardSize(SwitcherLayout::cardSize(m_settings.tlThumbSize()));
    m_loader.listAll([this, session](const DesktopResult<WindowRecords> &listing) { listed(session, listing); });
    m_showTask.start(scheduler(), kShowDelay, this, [this] {
        if (!m_active)
            return;
        if (m_listed)
            showPanel();
        else
            m_showWhenListed = true;
    });
}

void WindowSwitcher::listed(quint64 session, const DesktopResult<WindowRecords> &listing)
{
    const WindowRecords windows = listing.ok() ? listing.value() : WindowRecords{};
    if (session == m_commitWhenListed) {
        // Alt was let go before the list came: the presses made meanwhile choose.
        m_commitWhenListed = 0;
        // Four forward presses and a release before a list of three windows give 4 % 3 = 1.
        if (!windows.isEmpty())
            focus(windows, wrapped(m_commitSteps, windows.size()));
        // A new session may have opened since the release; its own steps and flags must then
        // survive.
        if (session == m_session)
            reset();
        return;
    }
    if (session != m_session || !m_active)
        return;
    if (windows.isEmpty()) {
        // Nothing to switch to: no session opens.
        m_showTask.cancel();
        m_active = false;
        reset();
        return;
    }
    m_windows = windows;
    m_listed = true;
    m_selectedIndex = wrapped(m_stepsBeforeList, windows.size());
    m_state.setWindows(m_windows);
    m_state.setSelectedIndex(m_selectedIndex);
    if (std::exchange(m_showWhenListed, false))
        showPanel();
}

void WindowSwitcher::stepSelection(bool backward)
{
    if (!m_active)
        return;
    // The count stays unwrapped here, as the number of windows is not known yet.
    if (!m_listed) {
        m_stepsBeforeList += backward ? -1 : 1;
        return;
    }
    if (m_windows.isEmpty())
        return;
    m_selectedIndex = wrapped(m_selectedIndex + (backward ? -1 : 1), m_windows.size());
    m_state.setSelectedIndex(m_selectedIndex);
}

void WindowSwitcher::showPanel()
{
    if (!m_panel || m_windows.isEmpty())
        return;
    m_panel->show();
    // Thumbnails are asked for only once the panel shows, so a quick switch captures nothing.
    m_loader.loadThumbnails(m_windows, WindowManager::thumbnailSide(m_settings.tlThumbSize()));
}

void WindowSwitcher::orderOutPanel()
{
    // A show still due is dropped as well, or the panel would appear after its session ended.
    m_showTask.cancel();
    m_showWhenListed = false;
    if (m_panel && m_panel->isVisible())
        m_panel->orderOut();
}

void WindowSwitcher::commitSelection()
{
    if (!m_active)
        return;
    orderOutPanel();
    m_active = false;
    if (!m_listed) {
        m_commitWhenListed = m_session;
        // Copied because a session opened before the listing arrives resets m_stepsBeforeList.
        m_commitSteps = m_stepsBeforeList;
        return;
    }
    // Taken before reset clears them. The index is checked below because pick stores the one it is
    // given unchecked.
    const WindowRecords windows = m_windows;
    const int index = m_selectedIndex;
    reset();
    if (index >= 0 && index < windows.size())
        focus(windows, index);
}

void WindowSwitcher::cancelSwitching()
{
    orderOutPanel();
    m_active = false;
    ++m_session; // a listing on its way is dropped
    reset();
}

void WindowSwitcher::releaseHiddenPanel()
{
    if (m_panel && !m_panel->isVisible())
        m_panel->hide();
}

void WindowSwitcher::pick(int index)
{
    m_selectedIndex = index;
    m_state.setSelectedIndex(index);
    commitSelection();
}

void WindowSwitcher::focus(const WindowRecords &windows, int index)
{
    m_loader.focus(windows.at(index));
}

void WindowSwitcher::reset()
{
    m_windows.clear();
    m_selectedIndex = 0;
    m_listed = false;
    m_stepsBeforeList = 0;
    m_showWhenListed = false;
    m_state.setWindows({});
    m_state.setSelectedIndex(0);
}

void WindowSwitcher::watchdogTick()
{
    // The trigger's release can be missed (a grab that could not be taken): Alt no longer held
    // ends the session all the same.
    if (m_active && !altHeld())
        commitSelection();
}

} // namespace qb

#include "moc_WindowSwitcher.cpp"
