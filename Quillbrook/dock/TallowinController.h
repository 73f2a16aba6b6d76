#pragma once

#include "AppSettings.h"
#include "DockObserver.h"
#include "LocalizedText.h"
#include "Scheduler.h"
#include "WindowLoader.h"
#include "WindowSwitcher.h"

#include <QMetaObject>
#include <QObject>

namespace qb {

struct InputEvent;
class PreviewPanelHost;

// The one controller of the Dock previews: wires the dock observer to the preview panel, lists
// the hovered program's windows and loads their thumbnails, owns the Alt+Tab window switcher, and
// turns both on and off from the "tl." settings and from what the desktop can give. The settings
// pane observes `isRunning` and `isSwitcherRunning` and shows why either is off.
class TallowinController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TallowinController)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY isRunningChanged)
    Q_PROPERTY(bool isSwitcherRunning READ isSwitcherRunning NOTIFY isSwitcherRunningChanged)
public:
    // While the window manager holds Alt+Tab, the switcher asks for it again this often, so it
    // starts once the user frees the key there without switching it off and on here. Each ask
    // is a handful of round trips to the server, so it is rare.
    static constexpr Seconds kSwitcherRetryInterval = 30s;
    // After the window manager announced a reload, the time it takes to let go of its keys.
    static constexpr Seconds kReloadSettle = 500ms;

    // GUI thread. Follows every change of the "tl." settings.
    explicit TallowinController(AppSettings &settings, QObject *parent = nullptr);
    ~TallowinController() override;

    // The panel that shows the previews (the program's views, or a test's); none keeps the
    // previews from starting, since nothing could show them. The caller keeps it alive.
    void setPanel(PreviewPanelHost *panel);
    PreviewPanelHost *panel() const { return m_panel; }
    DockObserver &observer() { return m_observer; }
    WindowLoader &loader() { return m_loader; }
    WindowSwitcher &switcher() { return m_switcher; }

    bool isRunning() const { return m_running; }
    // Why the previews cannot run in this session; empty when they can.
    QString unavailableReason() const { return m_unavailable; }
    bool isSwitcherRunning() const { return m_switcher.isRunning(); }
    // Why the switcher cannot run (the window manager owns Alt+Tab, no back end); empty when it
    // runs or was turned off.
    // Read in the interface language of the moment.
    QString switcherUnavailableReason() const { return m_switcherUnavailable.text(); }
    // The records the panel shows now.
    const WindowRecords &shownWindows() const { return m_shown; }

    // Brings the previews in line with the settings and the desktop. Calling it again with
    // nothing changed changes nothing.
    void applySettings();
    // At quit: the previews and the switcher stopped, the panels released.
    void stop();
    // Memory relief: releases the panels' windows while they are hidden.
    void releaseHiddenPanel();
    // The observer's hover start: lists the item's windows off the GUI thread, then shows them.
    void hoverStarted(const DockItemInfo &item);

signals:
    void isRunningChanged();
    void isSwitcherRunningChanged();

private:
    void start();
    void stopPreviews();
    void applySwitcher();
    void windowManagerReloaded();
    void setRunning(bool running, const QString &reason);
    void listed(const DockItemInfo &item, const DesktopResult<WindowRecords> &listing);
    // Whether a new listing shows the same cards as the shown one.
    static bool sameCards(const WindowRecords &shown, const WindowRecords &listed);
    bool takePictureOf(const std::shared_ptr<WindowInfo> &record, const WindowRecords &before);
    void pointerEvent(const InputEvent &event);
    QString blockedReason() const;

    AppSettings &m_settings;
    PreviewPanelHost *m_panel = nullptr;
    DockObserver m_observer;
    WindowLoader m_loader;
    WindowSwitcher m_switcher{m_loader, m_settings};
    LocalizedText m_switcherUnavailable;
    ScheduledTask m_switcherRetry; // while the switcher is wanted and refused
    ScheduledTask m_reloadRetry; // once after the window manager reloaded, while refused
    WindowRecords m_shown;
    WindowRecords m_picturing; // earlier cards whose pictures go to the shown ones
    QMetaObject::Connection m_input;
    quint64 m_listing = 0; // listings of an earlier hover are dropped
    bool m_running = false;
    bool m_startedInput = false;
    QString m_unavailable;
};

} // namespace qb
