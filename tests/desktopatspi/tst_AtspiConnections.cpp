// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiCall.h"
#include "DesktopSession.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <poll.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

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

// A question libatspi sends to the program every time (no cached answer); whether it was answered.
bool askThunar(AtspiAccessible *application)
{
    GHashTable *attributes = atspi_accessible_get_attributes(application, nullptr);
    if (attributes)
        g_hash_table_unref(attributes);
    return attributes != nullptr;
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
                     if (!askThunar(application))
                         return false;
                     DBusConnection *connection = ATSPI_OBJECT(application)->app->bus;
                     if (connection != atspi_get_a11y_bus())
                         direct = connection;
                     return direct != nullptr;
                 }),
                 "Thunar gave no connection of its own");

        {
            AtspiCall call(5s);
            DBusMessage *ping = dbus_message_new_method_call(nullptr, "/", "org.freedesktop.DBus.Peer", "Ping");
            QVERIFY(dbus_connection_send(direct, ping, nullptr));
            dbus_message_unref(ping);
            dbus_connection_flush(direct);
        }
        // The answer waits on the connection, in its socket or already read into its queue. This
        // thread iterating the default context, as the GUI thread's event loop does, must leave
        // it there for the next call under the lock. (Waiting without handling events here: that
        // would iterate the default context too.)
        int fd = -1;
        QVERIFY(dbus_connection_get_unix_fd(direct, &fd));
        const auto undelivered = [&] {
            pollfd socket{fd, POLLIN, 0};
            return ::poll(&socket, 1, 0) == 1 || dbus_connection_get_dispatch_status(direct) == DBUS_DISPATCH_DATA_REMAINS;
        };
        const QDeadlineTimer deadline(30s);
        while (!undelivered() && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY2(undelivered(), "Thunar did not answer");
        for (int i = 0; i < 20; ++i)
            g_main_context_iteration(nullptr, false);
        QVERIFY2(undelivered(), "the default context handled libatspi's connection to Thunar");

        AtspiCall call(5s);
        QVERIFY(askThunar(application));
        g_object_unref(application);
    }
};

QTEST_GUILESS_MAIN(AtspiConnectionsTest)
#include "tst_AtspiConnections.moc"
