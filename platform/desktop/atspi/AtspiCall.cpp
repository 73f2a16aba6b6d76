// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiCall.h"

#include "AtspiCache.h"
#include "AtspiLock.h"
#include "Loc.h"

#include <QByteArray>

#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace qb {
namespace {

// The main context of libatspi's connections. Nothing iterates it: libatspi's calls, made under
// the lock, read and dispatch their connection themselves.
GMainContext *atspiContext()
{
    static GMainContext *const context = g_main_context_new();
    return context;
}

} // namespace
} // namespace qb

// libatspi attaches its bus connection, and the connections it opens straight to other programs
// (GTK programs answer on a connection of their own once asked), to glib's default main context,
// whatever main context it was told to use. The GUI thread's event loop iterates that context:
// it would read those connections and run libatspi's handlers over its shared caches in parallel
// with a worker's call under the lock, and crash in libdbus when a program's window goes.
// libatspi calls this function through its symbol table, so this definition takes its place and
// sends every connection to libatspi's own context instead.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection *connection, GMainContext * /*asked*/)
{
    using Setup = void (*)(DBusConnection *, GMainContext *);
    static const auto original = reinterpret_cast<Setup>(::dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    if (original)
        original(connection, qb::atspiContext());
}

namespace qb {
namespace {

// Never destroyed: objects that outlive main (a file manager's cached controls) still take it at
// exit to let go of their references.
AtspiLock &atspiLock()
{
    static auto *const lock = new AtspiLock;
    return *lock;
}

bool g_connected = false;

// libatspi subscribes to every program's state and property changes, to keep values it reads
// back only when run by its own event loop or given a cache mask, neither of which happens here.
// Nothing reads the bus connection between our requests either. A view letting go of thousands
// of rows (a chooser leaving a big folder) announces each row's cells gone, tens of thousands of
// changes queued for us, and the next request over the bus (the list of programs, asked for each
// click on a file manager) handles all of them before its answer and runs out of time. They are
// unsubscribed; the cache announcements, the changes of children and the programs coming and
// going stay.
void unsubscribeUnreadChanges(DBusConnection *bus)
{
    for (const char *member : {"StateChanged", "PropertyChange"}) {
        const QByteArray rule
            = QByteArrayLiteral("type='signal',interface='org.a11y.atspi.Event.Object',member='") + member + '\'';
        dbus_bus_remove_match(bus, rule.constData(), nullptr); // asked without waiting for its answer
    }
}

// Connects once. Its messages are dispatched on a main context of its own (see above): left on
// the default context, the GUI thread's event loop would handle them in parallel with a worker's
// call.
bool connectOnce()
{
    static const bool connected = [] {
        if (atspi_init() > 1)
            return false;
        atspi_set_main_context(atspiContext());
        DBusConnection *bus = atspi_get_a11y_bus();
        if (bus)
            unsubscribeUnreadChanges(bus);
        return bus != nullptr;
    }();
    g_connected = connected;
    return connected;
}

// References dropped while another thread held the lock; its holder drops them before letting go.
std::mutex g_pendingMutex;
std::vector<AtspiAccessible *> g_pending;

void dropPendingReferences()
{
    std::vector<AtspiAccessible *> pending;
    {
        std::lock_guard guard(g_pendingMutex);
        pending.swap(g_pending);
    }
    for (AtspiAccessible *accessible : pending)
        g_object_unref(accessible);
}

// How often libatspi's tables of other programs' objects are rid of what nothing refers to.
constexpr auto kPruneInterval = std::chrono::seconds(15);

// Only as the lock is let go (a caller inside another may still use what the outer one reached
// without a reference of its own), and never by a caller that holds something up while it asks
// (a key press).
void pruneNowAndThen()
{
    static auto last = std::chrono::steady_clock::time_point();
    const auto now = std::chrono::steady_clock::now();
    if (!g_connected || now - last < kPruneInterval || !atspiLock().heldOnce())
        return;
    last = now;
    atspiCache::prune();
}

void unlock()
{
    dropPendingReferences();
    atspiLock().unlock();
}

// libatspi's time-out, which the holder of the lock sets. A call inside another puts the outer
// call's time-out back when it ends.
int g_timeout = -1;

void setTimeout(int timeout)
{
    if (timeout != g_timeout)
        atspi_set_timeout(timeout, timeout);
    g_timeout = timeout;
}

} // namespace

AtspiCall::AtspiCall(std::chrono::milliseconds timeout, Wait wait)
    : m_wait(wait)
{
    if (wait == Wait::untilFree)
        m_locked = atspiLock().lock();
    else
        m_locked = atspiLock().lock(AtspiLock::Clock::now() + timeout);
    if (!m_locked)
        return;
    m_connected = connectOnce();
    m_outerTimeout = g_timeout;
    if (m_connected)
        setTimeout(int(timeout.count()));
}

AtspiCall::~AtspiCall()
{
    if (!m_locked)
        return;
    if (m_connected && m_outerTimeout >= 0)
        setTimeout(m_outerTimeout);
    if (m_wait == Wait::untilFree) {
        dropPendingReferences();
        pruneNowAndThen();
    }
    unlock();
}

bool atspiLockHeld()
{
    return atspiLock().held();
}

void AtspiRelease::operator()(AtspiAccessible *accessible) const
{
    // Never waits for the lock: a key press may be held up until its question lets go of its
    // references. When another thread has the lock, that thread drops this one for us.
    if (atspiLock().lock(AtspiLock::Clock::now())) {
        g_object_unref(accessible);
        unlock();
        return;
    }
    std::lock_guard guard(g_pendingMutex);
    g_pending.push_back(accessible);
}

namespace {

// Asks the registry for its list of programs within the caller's time-out; whether it answered.
bool registryAnswers()
{
    DBusConnection *bus = atspi_get_a11y_bus();
    DBusMessage *question = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                         "org.a11y.atspi.Accessible", "GetChildren");
    if (!bus || !question)
        return false;
    DBusMessage *answer = dbus_connection_send_with_reply_and_block(bus, question, g_timeout, nullptr);
    dbus_message_unref(question);
    if (!answer)
        return false;
    dbus_message_unref(answer);
    return true;
}

} // namespace

AtspiAccessible *atspiDesktop()
{
    static bool listed = false; // under the lock
    if (!g_connected)
        return nullptr;
    if (!listed && !registryAnswers())
        return nullptr;
    listed = true;
    return atspi_get_desktop(0);
}

QString atspiUnavailableReason()
{
    AtspiCall call(std::chrono::milliseconds(500));
    if (call.connected())
        return {};
    return localized(QStringLiteral("Không kết nối được bus trợ năng (AT-SPI) của phiên"));
}

} // namespace qb
