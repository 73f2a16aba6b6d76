/*
 * Builds a headless desktop of its own under a temporary folder and runs programs in it: a display
 * server or compositor, a session bus, the accessibility bus and, for the X11 kind, a window
 * manager with a panel and tray. The constructor brings these up in that order, because each step
 * uses what an earlier one put into m_environment, and a step that fails keeps the later ones from
 * starting. Long-lived programs go through spawn(), which records pid and log in m_children, while
 * short helper commands go through run() with the same environment. The destructor ends the
 * recorded children newest first, then services the buses started, and finally gives this process
 * its old variables back.
 */
#include "DesktopSession.h"

#include "ProcessRunner.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX has the program declare this itself; spawn() filters it into the environment it hands to a
// child.
extern char **environ;

namespace qb::test {
namespace {

using namespace std::chrono_literals;

// Bounds the wait for a server to report its display or address, and also the wait in
// endDisplayServer() for the server to go.
constexpr auto kStartDeadline = 30s;
// Counted for each process on its own: three children in a row that ignore SIGTERM hold the
// destructor for about 9 s.
constexpr auto kEndGrace = 3s;

// Variables a desktop of the machine running the tests may have set that would lead programs
// of the session elsewhere.
const char *const kCleared[] = {"WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
                                "XAUTHORITY",      "SESSION_MANAGER",    "DBUS_SYSTEM_BUS_ADDRESS"};

// Reads one line a child writes to `fd` (a display number, a bus address) before the deadline.
QByteArray readLine(int fd, QDeadlineTimer deadline)
{
    // A pipe may hand over a line in pieces, so bytes gather until the newline is there: "1" and
    // then "7\n" give "17". A timeout, an error or a closed pipe gives an empty result, which
    // callers take as a failed start.
    QByteArray line;
    while (!line.endsWith('\n')) {
        pollfd p{fd, POLLIN, 0};
        // poll() waits without end on a negative timeout, so the remaining milliseconds never go
        // below 0, which means just one look.
        const int ready = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready <= 0)
            return {};
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero is the end of the pipe: the child ended without completing a line. That shows only
        // because the callers close their own copy of the write end before reading; otherwise a
        // dead child would cost the whole deadline.
        if (n <= 0)
            return {};
        line.append(buffer, n);
    }
    return line.trimmed();
}

// Polls with WNOHANG every 10 ms and reaps the child once it has ended. ECHILD means there is no
// such child left to wait for, so it counts as ended too. The look comes before the deadline
// check, so even an expired deadline gets one.
bool exited(qint64 pid, QDeadlineTimer deadline)
{
    forever
    {
        const pid_t done = ::waitpid(pid_t(pid), nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// Ends a process group led by `pid` (and the leader), politely first.
void endGroup(qint64 pid)
{
    ::kill(-pid_t(pid), SIGTERM);
    ::kill(pid_t(pid), SIGTERM);
    // The negative pid addresses the group, which has the leader's number because spawn() calls
    // setsid() in the child. The leader is signalled by its own pid as well, since its group does
    // not exist until that call has run. A leader that ends in time can still leave helpers
    // behind, hence SIGKILL to the group in both branches.
    if (exited(pid, QDeadlineTimer(kEndGrace)))
        ::kill(-pid_t(pid), SIGKILL); // what stays of its group
    else {
        ::kill(-pid_t(pid), SIGKILL);
        ::kill(pid_t(pid), SIGKILL);
        ::waitpid(pid_t(pid), nullptr, 0);
    }
}

// Interns with only_if_exists at 0, so a name nobody has used yet still gets a valid atom.
// startWindowManager() relies on this when it asks for the window manager's property before
// openbox runs. XCB_ATOM_NONE comes back when the server gives no reply.
xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb replies are allocated with malloc and belong to the caller; free() accepts the null of a
    // failed request.
    free(reply);
    return atom;
}

// One 32-bit property value; none when the window has no such property or is gone.
std::optional<quint32> cardinal(xcb_connection_t *x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // The length is counted in 32-bit units, so 1 asks for 4 bytes at most.
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, 1), nullptr);
    std::optional<quint32> value;
    // A property that is absent or of another type comes back with no data, so the length check
    // covers both and the result stays empty.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<quint32 *>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

// Searches depth first, and `depth` is how many levels below `window` are still looked at: 3 from
// the root covers the root, its children, their children and one level more. A window without the
// property gives an empty optional, which equals no pid.
bool hasWindowOf(xcb_connection_t *x, xcb_window_t window, xcb_atom_t pidAtom, quint32 pid, int depth)
{
    if (cardinal(x, window, pidAtom, XCB_ATOM_CARDINAL) == pid)
        return true;
    if (depth == 0)
        return false;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
    // A window can vanish between being listed by its parent and being asked here; it then simply
    // holds nothing.
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    bool found = false;
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = hasWindowOf(x, children[i], pidAtom, pid, depth - 1);
    free(tree);
    return found;
}

// The pids of sway's native windows under `node` of its tree (`swaymsg -t get_tree`).
void collectWaylandPids(const QJsonObject &node, QList<qint64> &pids)
{
    // Only nodes whose shell is xdg_shell count, so outputs, workspaces and containers are passed
    // through. A program with two windows puts its pid in the list twice.
    if (node.value(QStringLiteral("shell")).toString() == QLatin1String("xdg_shell"))
        pids << node.value(QStringLiteral("pid")).toInteger();
    // sway keeps floating windows in a list apart from the tiled ones, so both are walked.
    for (const QString &children : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
        for (const QJsonValue &child : node.value(children).toArray())
            collectWaylandPids(child.toObject(), pids);
}

} // namespace

DesktopSession::DesktopSession(Kind kind)
    : m_kind(kind)
    , m_root(QDir::tempPath() + QStringLiteral("/qb-desktop-XXXXXX"))
{
    // Nothing has been started yet at this point, so returning leaves the destructor no children
    // to end.
    if (!m_root.isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return;
    }
    // Programs that D-Bus starts for the session leave their parent; they come back to this process so
    // that they too can be ended.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // These must exist before the first spawn(): it creates the log file but not the folder around
    // it, and the servers put their sockets in "run".
    for (const char *folder : {"home/.config", "home/.local/share", "home/.cache", "run", "tmp", "logs"})
        QDir().mkpath(m_root.filePath(QString::fromLatin1(folder)));
    // A runtime folder is meant to be open to its owner alone, and programs may refuse or complain
    // about one that is not.
    QFile::setPermissions(m_root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool display = kind == Kind::wayland ? startCompositor() : kind == Kind::sway ? startSway() : startServer();
    // Exporting waits for the bus, so that this process gets the bus address along with the
    // display.
    if (display && startBus())
        exportToThisProcess();
    // All kinds get the accessibility bus. openbox and tint2 are for X11 alone, since weston's
    // shell and sway manage the windows in theirs.
    if (isReady() && startAccessibility() && kind == Kind::x11)
        startWindowManager();
}

DesktopSession::~DesktopSession()
{
    // Both of this process's own connections are closed before the servers behind them are ended.
    if (m_x)
        xcb_disconnect(m_x);
    QDBusConnection::disconnectFromBus(QStringLiteral("qb-desktop-session"));
    // Newest first, so programs go before the bus and the display server they are connected to. A
    // child already reaped by waitForExit() or endDisplayServer() has no process to wait for, so
    // only what is left of its group is killed.
    for (auto it = m_children.crbegin(); it != m_children.crend(); ++it)
        it->reaped ? void(::kill(-pid_t(it->pid), SIGKILL)) : endGroup(it->pid);
    // Comes after the children, when the session bus has ended and can no longer start a service
    // while /proc is being read.
    endOrphans();
    restoreThisProcess();
}

QString DesktopSession::home() const
{
    return m_root.filePath(QStringLiteral("home"));
}

// Keeps the first reason, as later ones tend to be consequences. With Xvfb missing, spawn()
// records "Xvfb is not installed" and startServer()'s "gave no display" is then dropped. The
// return value is the kept reason, which may differ from `why`.
QString DesktopSession::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return m_error;
}

// Xvfb picks a free display number itself and writes it to descriptor 3, so sessions running side
// by side need not agree on numbers. spawn() puts the pipe's write end on that descriptor.
bool DesktopSession::startServer()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        fail(QStringLiteral("pipe: %1").arg(qt_error_string(errno)));
        return false;
    }
    const qint64 pid
        = spawn(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                fds[1]);
    ::close(fds[1]);
    // The answer is the bare number, so "99\n" becomes display ":99". Reading it also serves as
    // the wait for the server, which reports once it can take connections.
    const QByteArray number = pid > 0 ? readLine(fds[0], QDeadlineTimer(kStartDeadline)) : QByteArray();
    ::close(fds[0]);
    m_displayServer = pid;
    if (number.isEmpty()) {
        fail(QStringLiteral("Xvfb gave no display (see %1)").arg(pid > 0 ? log(pid) : QStringLiteral("-")));
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    // xcb_connect() returns an object even on failure, so errors are asked for separately.
    // m_screen receives the default screen's number, which rootWindow() needs.
    m_x = xcb_connect(m_display.toLocal8Bit().constData(), &m_screen);
    if (xcb_connection_has_error(m_x)) {
        fail(QStringLiteral("cannot open display %1").arg(m_display));
        return false;
    }
    setEnvironment();
    return true;
}

// Replaces the whole list from what is known at the moment, so the compositor kinds call it twice:
// once for the folders their server starts with, and again when the display or socket is known.
// startBus() appends its address to this list, so a call after it would lose that address.
void DesktopSession::setEnvironment()
{
    const bool wayland = isWayland();
    m_environment = {
        {QStringLiteral("DISPLAY"), m_display},
        {QStringLiteral("HOME"), home()},
        {QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("run"))},
        // A temporary folder of its own: the program's single-instance socket lives there, and
        // sessions running side by side must not hand off to each other's program.
        {QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("tmp"))},
        {QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("home/.config"))},
        {QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("home/.local/share"))},
        {QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("home/.cache"))},
        {QStringLiteral("XDG_SESSION_TYPE"), wayland ? QStringLiteral("wayland") : QStringLiteral("x11")},
        // Qt on Xwayland in the Wayland kind, as where Qt's Wayland platform is not installed;
        // sway's session has no Xwayland.
        {QStringLiteral("QT_QPA_PLATFORM"), m_kind == Kind::sway ? QStringLiteral("wayland") : QStringLiteral("xcb")},
        {QStringLiteral("GDK_BACKEND"), wayland ? QStringLiteral("wayland") : QStringLiteral("x11")},
        {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1")},
        {QStringLiteral("GTK_A11Y"), QStringLiteral("atspi")},
        // Xvfb has no GPU: GTK 4 would draw through the software GL driver, whose worker threads
        // starve on a loaded machine and hold the program's main thread (and so its accessibility
        // answers) for many seconds. Cairo draws the same pixels on the main thread.
        {QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo")},
        // No gvfs or dconf daemons: local files and in-memory settings are all the tests need.
        {QStringLiteral("GIO_USE_VFS"), QStringLiteral("local")},
        {QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory")},
    };
    // In sway's first call the display name is still empty and the variable is left out; sway
    // chooses the name itself.
    if (wayland && !m_waylandDisplay.isEmpty())
        m_environment.append({QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay});
    if (!m_swaySocket.isEmpty())
        m_environment.append({QStringLiteral("SWAYSOCK"), m_swaySocket});
}

// weston's headless back end with its desktop shell, which manages Xwayland's windows too;
// Xwayland starts with the first X11 program (the connection made here).
bool DesktopSession::startCompositor()
{
    // A fixed name is enough, because the socket lies in this session's own runtime folder.
    m_waylandDisplay = QStringLiteral("wayland-qb");
    setEnvironment(); // its runtime folder, where its socket goes
    const QString log = m_root.filePath(QStringLiteral("logs/weston.log"));
    const qint64 pid = spawn(QStringLiteral("weston"),
                             {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--xwayland"),
                              QStringLiteral("--socket=") + m_waylandDisplay, QStringLiteral("--width=1280"),
                              QStringLiteral("--height=800"), QStringLiteral("--idle-time=0"),
                              QStringLiteral("--log=") + log});
    m_displayServer = pid;
    // Captures the display with its colon: "xserver listening on display :1" gives ":1".
    static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
    // weston tells its X display only in its log, so the file is read again from the start on each
    // turn until the line is there. The wait also ends when weston does, which is why m_display is
    // checked once more below.
    const bool listens = pid > 0 && waitUntil([&] {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            m_display = listening.match(QString::fromUtf8(file.readAll())).captured(1);
        return !m_display.isEmpty() || !isRunning(pid);
    }, kStartDeadline);
    if (!listens || m_display.isEmpty()) {
        fail(QStringLiteral("weston gave no Xwayland display (see %1)").arg(pid > 0 ? log : QStringLiteral("-")));
        return false;
    }
    m_x = xcb_connect(m_display.toLocal8Bit().constData(), &m_screen);
    if (xcb_connection_has_error(m_x)) {
        fail(QStringLiteral("cannot open Xwayland's display %1 (see %2)").arg(m_display, log));
        return false;
    }
    // Called again now that m_display is known, so programs started from here on get DISPLAY.
    setEnvironment();
    return true;
}

// sway on wlroots' headless back end, drawing without a GPU, with no input devices of its own:
// the keyboard is a virtual one (see holdKeyboard()). sway refuses to run as root, so it runs as
// an ordinary user of a user namespace of its own; the files it makes are still this user's.
bool DesktopSession::startSway()
{
    setEnvironment(); // its runtime folder, where its sockets go
    const QString config = m_root.filePath(QStringLiteral("sway.config"));
    // With Xwayland off there is no X connection in this kind: m_x is not opened, hasWindow() has
    // nothing to search, and waylandWindowPids() tells about windows instead.
    if (!writeFile(config, "xwayland disable\noutput HEADLESS-1 resolution 1280x800\n")) {
        fail(QStringLiteral("cannot write %1").arg(config));
        return false;
    }
    // unshare and env each replace themselves with the next program, so `pid` ends up as sway's
    // own and can be watched and signalled directly.
    const qint64 pid = spawn(QStringLiteral("unshare"),
                             {QStringLiteral("--user"), QStringLiteral("--map-user=1000"),
                              QStringLiteral("--map-group=1000"), QStringLiteral("env"),
                              QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
                              QStringLiteral("WLR_RENDERER=pixman"), QStringLiteral("sway"), QStringLiteral("-c"), config});
    m_displayServer = pid;
    const QDir runtime(m_root.filePath(QStringLiteral("run")));
    const bool listens = pid > 0 && waitUntil([&] {
        // QDir::System is the filter that lists sockets.
        const QStringList displays = runtime.entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList sockets = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        for (const QString &display : displays)
            if (!display.endsWith(QLatin1String(".lock")))
                m_waylandDisplay = display;
        if (!sockets.isEmpty())
            m_swaySocket = runtime.filePath(sockets.constFirst());
        // The display socket and the IPC socket may appear at different moments, so both are
        // needed. sway ending also stops the wait, and the isRunning() check below tells the two
        // outcomes apart.
        return (!m_waylandDisplay.isEmpty() && !m_swaySocket.isEmpty()) || !isRunning(pid);
    }, kStartDeadline);
    setEnvironment();
    // A socket file can exist before anyone answers on it; swaymsg getting a version back shows
    // that sway does.
    if (!listens || !isRunning(pid)
        || !run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_version")}).succeeded()) {
        fail(QStringLiteral("sway did not start (see %1)").arg(pid > 0 ? log(pid) : QStringLiteral("-")));
        return false;
    }
    return holdKeyboard();
}

// A seat without a keyboard gains one only while a key tool runs, and a program learns of it
// too late for the first keys; a virtual keyboard held for the session's whole life keeps the
// seat's keyboard there from the start, as a real one is.
bool DesktopSession::holdKeyboard()
{
    // wtype sleeps for the given milliseconds with its virtual keyboard connected: 86400000 ms are
    // 24 hours. It is an ordinary recorded child, so it ends with the session.
    const qint64 holder = spawn(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("86400000")});
    const auto hasKeyboard = [&] {
        const ProcessResult seats
            = run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_seats")});
        const QJsonArray list = QJsonDocument::fromJson(seats.output).array();
        // The capabilities are a set of bits: 3 & 2 is 2, so a seat with pointer and keyboard
        // passes, while 1 & 2 is 0 for a pointer alone.
        return std::any_of(list.begin(), list.end(), [](const QJsonValue &seat) {
            return (seat.toObject().value(QStringLiteral("capabilities")).toInt() & 2) != 0; // wl_seat's keyboard
        });
    };
    // waitUntil() returns true for either half of its condition, so the last check rules out a
    // holder that ended.
    if (holder <= 0 || !waitUntil([&] { return hasKeyboard() || !isRunning(holder); }) || !isRunning(holder)) {
        fail(QStringLiteral("sway's seat got no keyboard (see %1)").arg(holder > 0 ? log(holder) : QStringLiteral("-")));
        return false;
    }
    return true;
}

bool DesktopSession::startBus()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        fail(QStringLiteral("pipe: %1").arg(qt_error_string(errno)));
        return false;
    }
    const QString socket = m_root.filePath(QStringLiteral("run/bus"));
    // --nofork keeps the daemon as the very process spawn() started, so its pid stays good for
    // isRunning() and for ending it. The address goes to descriptor 3, as Xvfb's display number
    // does.
    const qint64 pid = spawn(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--address=unix:path=") + socket, QStringLiteral("--print-address=3")},
                             fds[1]);
    ::close(fds[1]);
    m_busAddress = QString::fromLocal8Bit(pid > 0 ? readLine(fds[0], QDeadlineTimer(kStartDeadline)) : QByteArray());
    ::close(fds[0]);
    if (m_busAddress.isEmpty()) {
        fail(QStringLiteral("the session bus did not start (see %1)").arg(pid > 0 ? log(pid) : QStringLiteral("-")));
        return false;
    }
    // Added after the last setEnvironment(), which would have dropped it. Programs spawned before
    // this line do not have it.
    m_environment.append({QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress});
    return true;
}

bool DesktopSession::startAccessibility()
{
    const qint64 launcher
        = spawn(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    // A named connection of its own leaves this process's shared session bus connection alone; the
    // destructor closes it by the same name.
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("qb-desktop-session"));
    const QString service = QStringLiteral("org.a11y.Bus");
    // The wait also ends when the launcher does, so the registration is asked for again to learn
    // which of the two happened.
    const bool registered = bus.isConnected()
        && waitUntil([&] { return bus.interface()->isServiceRegistered(service).value() || !isRunning(launcher); })
        && bus.interface()->isServiceRegistered(service).value();
    if (!registered) {
        fail(QStringLiteral("the accessibility bus did not start (see %1)").arg(log(launcher)));
        return false;
    }
    // Toolkits look at this property to decide whether to offer their interface trees, so it is
    // set before the first program under test starts.
    QDBusMessage set
        = QDBusMessage::createMethodCall(service, QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = bus.call(set, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        fail(QStringLiteral("accessibility could not be switched on: %1").arg(reply.errorMessage()));
        return false;
    }
    return true;
}

bool DesktopSession::startWindowManager()
{
    // The atom can be had before openbox runs. The property itself appears on the root window once
    // a window manager has taken charge, which makes it the sign to wait for.
    const xcb_atom_t check = atom(m_x, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t root = rootWindow();
    const qint64 openbox = spawn(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    const bool managed
        = waitUntil([&] { return cardinal(m_x, root, check, XCB_ATOM_WINDOW).has_value() || !isRunning(openbox); })
        && isRunning(openbox);
    if (!managed) {
        fail(QStringLiteral("openbox did not start (see %1)").arg(log(openbox)));
        return false;
    }
    const qint64 panel = spawn(QStringLiteral("tint2"), {});
    // A live process is not yet a panel, so this waits for a window carrying tint2's pid.
    if (!waitUntil([&] { return hasWindow(panel) || !isRunning(panel); }) || !isRunning(panel)) {
        fail(QStringLiteral("tint2 did not start (see %1)").arg(log(panel)));
        return false;
    }
    // A program started before the tray is taken finds no tray host and opens its settings window.
    const xcb_atom_t tray = atom(m_x, "_NET_SYSTEM_TRAY_S0");
    // A tray host makes itself known by owning the selection named after its screen, here screen
    // 0. tint2 may take it some time after its window exists, hence a wait of its own.
    const auto trayOwned = [&] {
        xcb_get_selection_owner_reply_t *reply
            = xcb_get_selection_owner_reply(m_x, xcb_get_selection_owner(m_x, tray), nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        free(reply);
        return owned;
    };
    if (!waitUntil(trayOwned)) {
        fail(QStringLiteral("tint2 took no system tray (see %1)").arg(log(panel)));
        return false;
    }
    return true;
}

// Gives -1 both for a session that is not ready and for a failed spawn; isRunning() answers false
// for it and log() gives an empty text.
qint64 DesktopSession::start(const QString &program, const QStringList &arguments)
{
    return isReady() ? spawn(program, arguments) : -1;
}

// Starts a child in a session and group of its own, with output going to its log, input from
// /dev/null and, if `keepFd` is given, that descriptor as number 3. The returned pid means only
// that fork() worked: if execve() fails, the child exits with 127, which callers notice through
// isRunning().
qint64 DesktopSession::spawn(const QString &program, const QStringList &arguments, int keepFd)
{
    const QString path = program.startsWith(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        fail(QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(program));
        return -1;
    }
    const QString logPath
        = m_root.filePath(QStringLiteral("logs/%1-%2.log").arg(QFileInfo(path).fileName()).arg(m_children.size()));
    // Everything the child needs is prepared here: after fork only plain system calls are safe.
    QList<QByteArray> argumentBytes{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        argumentBytes.append(argument.toLocal8Bit());
    // These pointers lead into the byte arrays of argumentBytes, which must therefore stay
    // unchanged and alive until the fork; envp leans on environmentBytes in the same way.
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    // execve() finds the end of the list by this null, and likewise for envp below.
    argv.push_back(nullptr);
    QList<QByteArray> environmentBytes;
    // Inherited variables are kept unless the session sets its own value or kCleared names them.
    // HOME, for one, is dropped here and comes back with the session's value below. Keeping both
    // would leave two entries of one name, and which one a program sees would be up to its lookup.
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('='));
        const bool replaced = std::any_of(m_environment.cbegin(), m_environment.cend(),
                                          [&](const auto &pair) { return pair.first.toLatin1() == name; });
        const bool cleared
            = std::any_of(std::begin(kCleared), std::end(kCleared), [&](const char *c) { return name == c; });
        if (!replaced && !cleared)
            environmentBytes.append(variable);
    }
    for (const auto &[name, value] : std::as_const(m_environment))
        environmentBytes.append(name.toLatin1() + '=' + value.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &variable : environmentBytes)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Close-on-exec keeps these from leaking into other programs; the copies dup2() makes in the
    // child do not carry the flag and so survive execve().
    const int logFd = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        fail(QStringLiteral("cannot open %1").arg(logPath));
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a test that crashes takes its session with it
        // A blocked signal stays blocked across execve(). With an empty mask the child can receive
        // the SIGTERM that endGroup() sends, whatever this process has blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(nullFd, 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        // Descriptor 3 is the number startServer() and startBus() write into their arguments, so
        // the three places must agree. Everything above the last wanted descriptor is then closed.
        if (keepFd >= 0)
            ::dup2(keepFd, 3);
        ::close_range(keepFd >= 0 ? 4 : 3, ~0U, 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(logFd);
    ::close(nullFd);
    if (pid < 0) {
        fail(QStringLiteral("fork: %1").arg(qt_error_string(errno)));
        return -1;
    }
    // Appended in order of starting, which the destructor reads backwards.
    m_children.append({pid, program, logPath});
    return pid;
}

// Also removes the record, so log() and logPath() find nothing for this pid afterwards; take a
// message from the log first. A pid that is not on record is ignored.
void DesktopSession::end(qint64 pid)
{
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (m_children[i].pid == pid) {
            m_children[i].reaped ? void(::kill(-pid_t(pid), SIGKILL)) : endGroup(pid);
            m_children.removeAt(i);
            return;
        }
    }
}

// Returns the raw status from waitpid(), to be read with WIFEXITED() and its kin: an exit with
// code 3 gives 768, a death by SIGTERM 15. Empty means the time ran out, the pid is not on record,
// or the child was already reaped, so a second call after a success gives nothing.
std::optional<int> DesktopSession::waitForExit(qint64 pid, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (Child &child : m_children) {
        if (child.pid != pid || child.reaped)
            continue;
        forever
        {
            int status = 0;
            if (::waitpid(pid_t(pid), &status, WNOHANG) == pid) {
                // The kernel may give a reaped pid to another process, so end() and the destructor
                // must know to leave the pid itself alone and signal just the group.
                child.reaped = true;
                return status;
            }
            if (deadline.hasExpired())
                return std::nullopt;
            QThread::msleep(20);
        }
    }
    return std::nullopt;
}

// Takes the display away in mid-session and leaves the other children running. This process's own
// connection goes first.
void DesktopSession::endDisplayServer()
{
    if (m_x) {
        xcb_disconnect(m_x);
        // hasWindow() then answers false instead of using the closed connection, and the
        // destructor does not close it twice.
        m_x = nullptr;
    }
    for (Child &child : m_children) {
        if (child.pid == m_displayServer && !child.reaped) {
            ::kill(pid_t(child.pid), SIGTERM);
            // Stays false if the server outlasts the deadline, and the destructor then ends it by
            // force.
            child.reaped = exited(child.pid, QDeadlineTimer(kStartDeadline));
        }
    }
}

bool DesktopSession::isRunning(qint64 pid) const
{
    if (pid <= 0)
        return false;
    // Zeroed because waitid() with WNOHANG succeeds even when the child has not ended, and si_pid
    // staying 0 is how that is told. A pid that is no child of this process, or was reaped, makes
    // the call fail and counts as not running.
    siginfo_t info{};
    // Looks without reaping, so a program that ended stays visible as ended until end().
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Gives the end of the log for a message, its path alone if it cannot be opened, and an empty text
// for an unknown pid.
QString DesktopSession::log(qint64 pid) const
{
    for (const Child &child : m_children) {
        if (child.pid != pid)
            continue;
        // The session's folder goes with the test, so the message carries the log's end itself.
        QFile file(child.log);
        if (!file.open(QIODevice::ReadOnly))
            return child.log;
        const qint64 size = file.size();
        // A log shorter than kLogTailBytes would give a negative position, so it is read from 0.
        file.seek(std::max<qint64>(0, size - kLogTailBytes));
        return QStringLiteral("%1 (last %2 bytes):\n%3")
            .arg(child.log)
            .arg(std::min<qint64>(size, kLogTailBytes))
            .arg(QString::fromUtf8(file.readAll()));
    }
    return {};
}

QString DesktopSession::logPath(qint64 pid) const
{
    for (const Child &child : m_children)
        if (child.pid == pid)
            return child.log;
    return {};
}

// Reads xdotool's answer: "x:640 y:400 screen:0" gives the point (640, 400). Empty when the output
// holds no such pair, as when the tool failed.
std::optional<QPoint> DesktopSession::pointer() const
{
    static const QRegularExpression where(QStringLiteral("x:(\\d+) y:(\\d+)"));
    const QRegularExpressionMatch match
        = where.match(QString::fromUtf8(run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}).output));
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

// Runs a command to its end or its timeout and hands back its result. It leaves no entry in
// m_children, so log() and end() do not apply to it.
ProcessResult DesktopSession::run(const QString &program, const QStringList &arguments,
                                  std::chrono::milliseconds timeout) const
{
    ProcessRequest request;
    request.program = program.startsWith(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    request.arguments = arguments;
    request.environment = m_environment;
    request.timeout = timeout;
    return runProcess(request);
}

// Goes by the _NET_WM_PID that programs put on their windows, so a window without it is not found.
bool DesktopSession::hasWindow(qint64 pid) const
{
    if (!m_x || pid <= 0)
        return false;
    // Top-level windows, the window manager's frames and what the frames hold.
    return hasWindowOf(m_x, rootWindow(), atom(m_x, "_NET_WM_PID"), quint32(pid), 3);
}

// Steps to the screen xcb_connect() chose; for screen 0 the loop does not run. Needs an open m_x,
// which callers make sure of.
xcb_window_t DesktopSession::rootWindow() const
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x));
    for (int i = 0; i < m_screen && screens.rem; ++i)
        xcb_screen_next(&screens);
    return screens.data->root;
}

// Gives this process the session's display, folders and bus, so that code in the test itself
// reaches the same desktop. The old values are noted in the order of the changes for
// restoreThisProcess().
void DesktopSession::exportToThisProcess()
{
    auto save = [&](const QByteArray &name) {
        std::optional<QByteArray> value;
        // An empty optional stands for a variable that was not set, which is different from one
        // set to nothing: the first is unset again later, the second gets its empty value back.
        if (qEnvironmentVariableIsSet(name.constData()))
            value = qgetenv(name.constData());
        m_savedEnvironment.append({name, value});
    };
    for (const auto &[name, value] : std::as_const(m_environment)) {
        // This process keeps its own Qt platform and accessibility settings.
        if (name.startsWith(QLatin1String("QT_")) || name.startsWith(QLatin1String("GTK_"))
            || name.startsWith(QLatin1String("GDK_")) || name.startsWith(QLatin1String("GIO_"))
            || name.startsWith(QLatin1String("GSETTINGS_")))
            continue;
        save(name.toLatin1());
        qputenv(name.toLatin1().constData(), value.toLocal8Bit());
    }
    // Runs after the loop above, so in the Wayland kinds WAYLAND_DISPLAY ends up unset in this
    // process, while spawned programs still get it from m_environment.
    for (const char *name : kCleared) {
        save(name);
        qunsetenv(name);
    }
}

void DesktopSession::restoreThisProcess()
{
    // Backwards, because a name can be saved twice. WAYLAND_DISPLAY in a Wayland kind is saved
    // first with its old value and then with the session's; undoing the newer entry first lets the
    // old value win.
    for (auto it = m_savedEnvironment.crbegin(); it != m_savedEnvironment.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

// Programs the session's buses started on their own left their parents and became this
// process's children (see the constructor); those of this session are ended by their pid.
void DesktopSession::endOrphans()
{
    // Each process keeps the environment it started with in /proc, and the runtime folder's path
    // is this session's own, so this entry tells its programs from other children of this process.
    const QByteArray marker = "XDG_RUNTIME_DIR=" + QFile::encodeName(m_root.filePath(QStringLiteral("run")));
    const QByteArray self = QByteArray::number(::getpid());
    QList<pid_t> orphans;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The program's name stands in parentheses and may itself hold spaces or a ')', so fields
        // are counted from the last one. "812 (a) b) S 400 1" leaves "S 400 1": the state first,
        // then the parent's pid, 400.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != self)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        // Entries are separated by null bytes and compared whole, so a longer path that merely
        // begins the same does not match.
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(marker))
            orphans.append(pid);
    }
    // All are signalled before the first wait, so they shut down at the same time rather than one
    // after another.
    for (pid_t pid : std::as_const(orphans))
        ::kill(pid, SIGTERM);
    for (pid_t pid : std::as_const(orphans)) {
        if (!exited(pid, QDeadlineTimer(kEndGrace))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

// The condition is tried before the deadline is looked at, so it runs at least once even with a
// timeout of 0. It is not interrupted, so a slow one can run past the timeout. Between tries Qt
// events are handled when there is an application object, which means slots and timers may run
// inside this call.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    forever
    {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

bool DesktopSession::typeText(const QString &text) const
{
    // The "--" ends wtype's options, so a text such as "-k" is typed rather than read as one. In
    // the other kinds nothing is run and the answer is false.
    return m_kind == Kind::sway && run(QStringLiteral("wtype"), {QStringLiteral("--"), text}).succeeded();
}

bool DesktopSession::pressKey(const QString &key, const QStringList &modifiers) const
{
    // Modifiers are pressed, the key struck, and the same modifiers released: Tab with shift
    // becomes "-M shift -k Tab -m shift". One wtype call does it all, so the modifiers are held
    // while the key is struck.
    QStringList arguments;
    for (const QString &modifier : modifiers)
        arguments << QStringLiteral("-M") << modifier;
    arguments << QStringLiteral("-k") << key;
    for (const QString &modifier : modifiers)
        arguments << QStringLiteral("-m") << modifier;
    return m_kind == Kind::sway && run(QStringLiteral("wtype"), arguments).succeeded();
}

bool DesktopSession::focus(qint64 pid) const
{
    return m_kind == Kind::sway
        && run(QStringLiteral("swaymsg"), {QStringLiteral("[pid=%1] focus").arg(pid)}).succeeded();
}

QList<qint64> DesktopSession::waylandWindowPids() const
{
    QList<qint64> pids;
    if (m_kind != Kind::sway)
        return pids;
    const ProcessResult tree
        = run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    // If swaymsg fails, its output does not parse, the object is empty and so is the list.
    collectWaylandPids(QJsonDocument::fromJson(tree.output).object(), pids);
    return pids;
}

bool DesktopSession::freeAltTab() const
{
    QFile system(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    if (!system.open(QIODevice::ReadOnly))
        return false;
    QString rc = QString::fromUtf8(system.readAll());
    // One pattern covers Alt+Tab and Alt+Shift+Tab. A binding spans several lines, so the dot must
    // match newlines, and the shortest match is taken so that one binding does not swallow those
    // after it.
    static const QRegularExpression altTab(QStringLiteral("<keybind key=\"A-(S-)?Tab\">.*?</keybind>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // Exactly the forward and the backward binding are expected; with any other count nothing is
    // written and the caller learns of it.
    if (rc.count(altTab) != 2)
        return false;
    rc.remove(altTab);
    // openbox prefers the user's file to the system's, and the running one reads it anew when told
    // to reconfigure.
    return writeFile(QDir(home()).filePath(QStringLiteral(".config/openbox/rc.xml")), rc.toUtf8())
        && run(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}).succeeded();
}

bool DesktopSession::useThunarListView(bool folderAsTab) const
{
    // Empty when not asked for, so the channel then has no such property and Thunar's default
    // holds.
    const QByteArray tabs
        = folderAsTab ? "  <property name=\"misc-open-new-window-as-tab\" type=\"bool\" value=\"true\"/>\n" : "";
    return writeFile(QDir(home()).filePath(QStringLiteral(".config/xfce4/xfconf/xfce-perchannel-xml/thunar.xml")),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<channel name=\"thunar\" version=\"1.0\">\n"
                     "  <property name=\"default-view\" type=\"string\" value=\"ThunarDetailsView\"/>\n"
                     "  <property name=\"last-view\" type=\"string\" value=\"ThunarDetailsView\"/>\n"
                     "  <property name=\"last-location-bar\" type=\"string\" value=\"ThunarLocationEntry\"/>\n"
                         + tabs + "</channel>\n");
}

bool DesktopSession::useListView(const SessionFileManager &fileManager, bool folderAsTab) const
{
    if (fileManager.command == QLatin1String("thunar"))
        return useThunarListView(folderAsTab);
    return useView(fileManager, QStringLiteral("list-view"));
}

// Writes the view settings for Nemo, Caja or Nautilus and refuses other file managers, Thunar
// among them. Nautilus gets the view alone: `locationEntry` has no effect on it.
bool DesktopSession::useView(const SessionFileManager &fileManager, const QString &view, bool locationEntry) const
{
    // Read by GLib's key-file settings back end, which startFileManager() gives these two.
    QByteArray group, keys = "default-folder-viewer='" + view.toLatin1() + "'\n";
    const QByteArray entry = locationEntry ? "true\n" : "false\n";
    if (fileManager.command == QLatin1String("nemo")) {
        group = "[org/nemo/preferences]\n";
        keys += "show-location-entry=" + entry;
    } else if (fileManager.command == QLatin1String("caja")) {
        group = "[org/mate/caja/preferences]\n";
        keys += "always-use-location-entry=" + entry;
    } else if (fileManager.command == QLatin1String("nautilus")) {
        group = "[org/gnome/nautilus/preferences]\n";
    } else {
        return false;
    }
    const QString path = QDir(home()).filePath(QStringLiteral(".config/glib-2.0/settings/keyfile"));
    QFile existing(path);
    // A file that does not exist yet counts as empty.
    QByteArray settings = existing.open(QIODevice::ReadOnly) ? existing.readAll() : QByteArray();
    // The program's group is written anew, the others kept.
    if (const qsizetype at = settings.indexOf(group); at >= 0) {
        // A group ends where the next line begins with '['. For "[a]\nx=1\n[b]\n" and group [a],
        // `at` is 0 and the newline before [b] is at 7, so 8 characters go and "[b]\n" is left
        // whole.
        const qsizetype next = settings.indexOf("\n[", at + 1);
        settings.remove(at, next < 0 ? settings.size() - at : next + 1 - at);
    }
    return writeFile(path, settings + group + keys);
}

qint64 DesktopSession::startFileManager(const SessionFileManager &fileManager, const QString &folder)
{
    // The session's environment sets the memory back end, under which the file useView() writes
    // would not be read, so env overrides it for this one program. env then becomes the file
    // manager, so the pid returned is the file manager's.
    if (fileManager.keyFileSettings)
        return start(QStringLiteral("env"), QStringList{QStringLiteral("GSETTINGS_BACKEND=keyfile"), fileManager.command}
                                                + fileManager.options + QStringList{folder});
    return start(fileManager.command, fileManager.options + QStringList{folder});
}

QList<SessionFileManager> sessionFileManagers()
{
    // The second value, the command, is what useListView() and useView() compare, so a command
    // changed here has to change there too.
    return {
        {QStringLiteral("Thunar"), QStringLiteral("thunar"), {}, QStringLiteral("Thunar"), false, {}, true},
        {QStringLiteral("Nemo"), QStringLiteral("nemo"), {}, QStringLiteral("Nemo"), true,
         {QStringLiteral("icon-view"), QStringLiteral("compact-view")}, true, true, true},
        // Caja draws the desktop too unless told not to.
        {QStringLiteral("Caja"), QStringLiteral("caja"), {QStringLiteral("--no-desktop")}, QStringLiteral("Caja"), true,
         {QStringLiteral("icon-view"), QStringLiteral("compact-view")}, true, true, true},
        // A second Nautilus started with a folder hands it to the first as a window.
        {QStringLiteral("Nautilus"), QStringLiteral("nautilus"), {QStringLiteral("--new-window")},
         QStringLiteral("org.gnome.Nautilus"), true, {}, false, false},
    };
}

QList<QRect> DesktopSession::shownWindows(qint64 pid) const
{
    // xdotool prints one window id to a line, and each is then asked for its geometry in a call of
    // its own.
    const ProcessResult found = run(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    QList<QRect> frames;
    for (const QByteArray &id : found.output.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        const ProcessResult geometry
            = run(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id.trimmed())});
        QMap<QByteArray, int> values;
        for (const QByteArray &line : geometry.output.split('\n')) {
            // Turns a line such as "WIDTH=800" into the pair WIDTH and 800; lines without a name
            // before '=' are passed over.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        // A value that is missing reads as 0, so a window that closed after the search shows up as
        // an empty rectangle rather than being left out.
        frames << QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    }
    return frames;
}

} // namespace qb::test
