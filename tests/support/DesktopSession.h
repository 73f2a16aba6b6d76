#pragma once

#include "ProcessResult.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

namespace qb::test {

// A file manager the desktop tests drive, as the session starts it.
struct SessionFileManager {
    QString name; // "Thunar"
    QString command; // "thunar"
    QStringList options; // given before the folder
    QString windowClass; // of its windows
    // Its settings come from a file (see DesktopSession::useListView) rather than from memory.
    bool keyFileSettings = false;
    QStringList otherViews; // the views besides its list view that useView() can set
    bool readsItems = true; // whether its selection is read and set
    bool readsTabs = true; // whether its tabs are read (each becomes a Dock preview card)
    bool readsPathBar = false; // whether its folder is read from its path bar of buttons too
};
// The file managers the program reads: Thunar, Nemo, Caja, Nautilus.
QList<SessionFileManager> sessionFileManagers();

// A private headless desktop for tests that drive real programs: an X server on a free display,
// its own session bus, the accessibility bus with accessibility switched on, a window manager
// (openbox) and a panel (tint2), with a private runtime folder and home.
//
// While it lives, this process's DISPLAY, session bus, runtime folder, HOME and XDG folders point
// at it, so X11 and AT-SPI code under test talks to it; start it before anything in the process
// opens the session bus or the accessibility bus (libatspi keeps its first connection). One
// session per process. Every process it started is ended by its pid when it goes, together with
// what that process started.
//
// The Wayland kind is a headless weston (its desktop shell and Xwayland) in place of the X
// server, window manager and panel, as a Wayland desktop gives: DISPLAY names its Xwayland,
// WAYLAND_DISPLAY its socket, XDG_SESSION_TYPE says "wayland". Programs start on Xwayland as
// they do where Qt has no Wayland platform (QT_QPA_PLATFORM=xcb; GTK programs on Wayland), and a
// program started with QT_QPA_PLATFORM=wayland runs natively. It has no tray host.
//
// The sway kind is a Wayland desktop with a seat, as a user has it: a headless sway (wlroots)
// with a keyboard, without Xwayland. Every program of it runs natively (QT_QPA_PLATFORM=wayland,
// GDK_BACKEND=wayland). Keys reach the focused window through the compositor's virtual-keyboard
// protocol (typeText(), pressKey()), and windows are focused through its IPC (focus()). It has
// no tray host.
class DesktopSession final
{
    Q_DISABLE_COPY_MOVE(DesktopSession)
public:
    enum class Kind { x11, wayland, sway };
    explicit DesktopSession(Kind kind = Kind::x11);
    ~DesktopSession();

    Kind kind() const { return m_kind; }
    QString waylandDisplay() const { return m_waylandDisplay; } // the socket's name, "" on X11
    bool isWayland() const { return m_kind != Kind::x11; }

    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; } // why the session could not start
    QString display() const { return m_display; } // ":N"
    QString busAddress() const { return m_busAddress; }
    QString home() const; // the session's HOME, an empty folder at start
    // The variables every program of the session gets (on top of this process's own).
    QList<QPair<QString, QString>> environment() const { return m_environment; }

    // Starts a program in the session, in a process group of its own, its output kept in a log
    // (see log()). The pid, or -1 when it could not start.
    qint64 start(const QString &program, const QStringList &arguments = {});
    // Ends a program started by start(): its group gets SIGTERM, then SIGKILL after a grace.
    void end(qint64 pid);
    // Waits for a program started by start() to end on its own; its wait status (as waitpid
    // gives it), none when it still runs at the timeout.
    std::optional<int> waitForExit(qint64 pid, std::chrono::milliseconds timeout);
    // Ends the display server under the running programs, as a logout does.
    void endDisplayServer();
    bool isRunning(qint64 pid) const;
    // The path of the program's log and its last few kilobytes, for failure messages.
    QString log(qint64 pid) const;
    // The path of the program's whole log ("" for a pid it did not start).
    QString logPath(qint64 pid) const;

    // Runs a short command in the session to its end (xdotool, xprop, …).
    ProcessResult run(const QString &program, const QStringList &arguments,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // Where the pointer is on the session's X server (`xdotool getmouselocation`).
    std::optional<QPoint> pointer() const;
    // Whether the X server shows a window of this process (its _NET_WM_PID).
    bool hasWindow(qint64 pid) const;
    // The frames of the process's shown windows (`xdotool search --onlyvisible --pid`).
    QList<QRect> shownWindows(qint64 pid) const;

    // The sway kind: types `text` into the focused window, presses a key by its XKB name
    // ("Down", "Return") with modifiers held ("ctrl", "shift", "alt"), focuses a window of the
    // program (its pid). False when the tool failed.
    bool typeText(const QString &text) const;
    bool pressKey(const QString &key, const QStringList &modifiers = {}) const;
    bool focus(qint64 pid) const;
    // The sway kind: the pids of the programs whose windows sway shows (native Wayland windows).
    QList<qint64> waylandWindowPids() const;

    // Gives openbox a configuration of its own without its Alt+Tab and Alt+Shift+Tab bindings, as
    // a user does who switches windows with the program (openbox keeps the keys otherwise, and
    // the program's switcher stands aside).
    bool freeAltTab() const;

    // Makes Thunar, started after this, open in its list view (the one whose items its interface
    // tree exposes) with the location entry (a path to read, not buttons). With `folderAsTab`,
    // a folder opened while Thunar runs becomes a new tab of its window instead of a new window.
    bool useThunarListView(bool folderAsTab = false) const;
    // The same for any of the session's file managers (Nemo and Caja keep it in their settings,
    // which this writes into the session's GLib settings file).
    bool useListView(const SessionFileManager &fileManager, bool folderAsTab = false) const;
    // Makes Nemo, Caja or Nautilus, started after this, open in `view` ("list-view" or one of
    // its otherViews), with the location entry or (without `locationEntry`) the path bar of
    // buttons where the program has a setting for it.
    bool useView(const SessionFileManager &fileManager, const QString &view, bool locationEntry = true) const;
    // Opens a window of `fileManager` on `folder`; the pid as start() gives it.
    qint64 startFileManager(const SessionFileManager &fileManager, const QString &folder);

private:
    static constexpr qint64 kLogTailBytes = 4096;
    struct Child {
        qint64 pid = -1;
        QString name;
        QString log;
        bool reaped = false; // ended and waited for: only what stays of its group is ended
    };
    bool startServer();
    bool startCompositor();
    bool startSway();
    bool holdKeyboard();
    void setEnvironment();
    bool startBus();
    bool startAccessibility();
    bool startWindowManager();
    qint64 spawn(const QString &program, const QStringList &arguments, int keepFd = -1);
    QString fail(const QString &why);
    void exportToThisProcess();
    void restoreThisProcess();
    void endOrphans();

    Kind m_kind;
    QTemporaryDir m_root;
    QString m_error;
    QString m_waylandDisplay;
    qint64 m_displayServer = -1; // Xvfb, weston or sway
    QString m_swaySocket; // sway's IPC socket, for swaymsg
    QString m_display;
    QString m_busAddress;
    QList<QPair<QString, QString>> m_environment;
    QList<Child> m_children;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_savedEnvironment; // none: was not set
    xcb_window_t rootWindow() const;
    xcb_connection_t *m_x = nullptr; // this process's connection to the session's X server
    int m_screen = 0;
};

// Asks `condition` until it holds or `timeout` passes, handling this thread's events between
// the questions; true when it held. For conditions another process brings about.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace qb::test

Q_DECLARE_METATYPE(qb::test::SessionFileManager)
