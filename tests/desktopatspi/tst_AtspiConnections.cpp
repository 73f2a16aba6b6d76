// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiCall.h"
#include "DesktopSession.h"

#include <QDir>
#include <QTest>

#include <poll.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// Counts the messages a connection hands to its handlers, and on which side.
struct Dispatched {
    int outsideCalls = 0;
    int inCalls = 0;
    bool inCall = false;
};

DBusHandlerResult countMessage(DBusConnection *, DBusMessage *, void *data)
{
    auto *dispatched = static_cast<Dispatched *>(data);
    ++(dispatched->inCall ? dispatched->inCalls : dispatched->outsideCalls);
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Thunar's entry in the desktop's list of programs, with a reference; null while it is not there.
AtspiAccessible *applicationOf(qint64 pid)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    AtspiAccessible *found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (application && atspi_accessible_get_process_id(application, nullptr) == guint(pid))
            found = application;
        else if (application)
            g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

// A question libatspi sends to the program every time (no cached answer).
void askThunar(AtspiAccessible *application)
{
    if (GHashTable *attributes = atspi_accessible_get_attributes(application, nullptr))
        g_hash_table_unref(attributes);
}

} // namespace

// libatspi's connections to other programs are read only by calls made under the lock, never by
// the event loop of the thread that happens to iterate glib's default context (the GUI thread).
class AtspiConnectionsTest : public QObject
{
    Q_OBJECT

private slots:
    void programsConnectionIsReadOnlyByCalls()
    {
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        QVERIFY(session.useThunarListView());
        const qint64 thunar = session.start(QStringLiteral("thunar"), {session.home()});
        QVERIFY2(test::waitUntil([&] { return session.hasWindow(thunar); }), qPrintable(session.log(thunar)));

        // Asked once, GTK programs give libatspi an address of their own, and later calls go
        // straight to them on a connection of its own.
        AtspiAccessible *application = nullptr;
        DBusConnection *direct = nullptr;
        QVERIFY2(test::waitUntil([&] {
                     AtspiCall call(5s);
                     if (!application)
                         application = applicationOf(thunar);
                     if (!application)
                         return false;
                     askThunar(application);
                     DBusConnection *connection = ATSPI_OBJECT(application)->app->bus;
                     if (connection != atspi_get_a11y_bus())
                         direct = connection;
                     return direct != nullptr;
                 }),
                 "Thunar gave no connection of its own");

        Dispatched dispatched;
        {
            AtspiCall call(5s);
            QVERIFY(dbus_connection_add_filter(direct, countMessage, &dispatched, nullptr));
            DBusMessage *ping = dbus_message_new_method_call(nullptr, "/", "org.freedesktop.DBus.Peer", "Ping");
            QVERIFY(dbus_connection_send(direct, ping, nullptr));
            dbus_message_unref(ping);
        }
        // The answer waits on the connection; this thread's loop of the default context must
        // leave it there.
        int fd = -1;
        QVERIFY(dbus_connection_get_unix_fd(direct, &fd));
        pollfd answer{fd, POLLIN, 0};
        QCOMPARE(::poll(&answer, 1, 30000), 1);
        for (int i = 0; i < 20; ++i)
            g_main_context_iteration(nullptr, false);
        QCOMPARE(dispatched.outsideCalls, 0);

        {
            AtspiCall call(5s);
            dispatched.inCall = true;
            askThunar(application);
            dispatched.inCall = false;
            dbus_connection_remove_filter(direct, countMessage, &dispatched);
            g_object_unref(application);
        }
        QVERIFY(dispatched.inCalls >= 1); // Thunar's own signals may come along
    }
};

QTEST_GUILESS_MAIN(AtspiConnectionsTest)
#include "tst_AtspiConnections.moc"
