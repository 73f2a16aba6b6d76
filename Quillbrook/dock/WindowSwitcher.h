#pragma once

#include "AppSettings.h"
#include "KeyChord.h"
#include "Scheduler.h"
#include "SwitcherState.h"

#include <QMetaObject>
#include <QObject>

namespace qb {

class SwitcherPanelHost;
class WindowLoader;

// Alt+Tab as a switcher between single windows. The desktop's switcher trigger owns the chord:
// its first press opens a session (every switchable window, with a selection), further presses
// move the selection (Shift: backward), letting Alt go brings the selected window to the front and
// Escape cancels. The windows are listed on the loader's queue, never while a key waits; steps and
// a release that come before the list are applied when it arrives. The panel shows the session
// `kShowDelay` after it opened, or at the next press, so a quick Alt+Tab only flips to the
// window behind.
class WindowSwitcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowSwitcher)
public:
    static constexpr Seconds kShowDelay = 180ms;
    // A session this old whose Alt is no longer held is dropped at the next press.
    static constexpr Seconds kStaleAfter = 1.5s;
    static constexpr Seconds kWatchdogInterval = 500ms;
    static constexpr Seconds kWatchdogTolerance = 150ms;
    static inline const KeyChord chord{Qt::Key_Tab, Qt::AltModifier};

    // The loader and the settings outlive the switcher.
    WindowSwitcher(WindowLoader &loader, AppSettings &settings, QObject *parent = nullptr);
    ~WindowSwitcher() override;

    SwitcherState &state() { return m_state; }
    // The panel that draws `state`; the caller keeps it alive. None: sessions switch unseen.
    void setPanel(SwitcherPanelHost *panel) { m_panel = panel; }

    // Takes the chord from the desktop; fails with the reason when it cannot (the window manager
    // owns it, no back end). Starting a running switcher changes nothing.
    DesktopResult<void> start();
    // Lets the chord go, ends a session without focusing anything and releases the panel.
    void stop();
    bool isRunning() const { return m_running; }
    bool isActive() const { return m_active; }
    const WindowRecords &windows() const { return m_windows; }
    int selectedIndex() const { return m_selectedIndex; }

    // One press of the chord.
    void advance(bool backward);
    // Alt was let go: the selected window comes to the front.
    void commitSelection();
    // Escape: the session ends, nothing is focused.
    void cancelSwitching();
    // Memory relief: releases the panel's window while no session shows it.
    void releaseHiddenPanel();
    // A card was clicked.
    void pick(int index);

signals:
    void isRunningChanged();

private:
    void beginSwitching();
    void listed(quint64 session, const DesktopResult<WindowRecords> &listing);
    void stepSelection(bool backward);
    void showPanel();
    void orderOutPanel();
    void reset();
    void focus(const WindowRecords &windows, int index);
    void watchdogTick();
    bool altHeld() const;

    WindowLoader &m_loader;
    AppSettings &m_settings;
    SwitcherState m_state;
    SwitcherPanelHost *m_panel = nullptr;
    bool m_running = false;
    bool m_active = false;
    WindowRecords m_windows;
    int m_selectedIndex = 0;
    Uptime m_lastActionTime = kDistantPast;
    quint64 m_session = 0; // a listing for an earlier session is dropped
    bool m_listed = false; // the session's windows have arrived
    int m_stepsBeforeList = 0; // forward minus backward presses made before they arrived
    bool m_showWhenListed = false;
    quint64 m_commitWhenListed = 0; // a session let go before its windows arrived
    int m_commitSteps = 0; // and the presses it had
    ScheduledTask m_showTask;
    ScheduledTask m_watchdog;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace qb
