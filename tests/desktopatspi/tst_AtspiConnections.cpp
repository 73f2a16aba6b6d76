// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiCache.h"
#include "AtspiCall.h"
#include "DesktopSession.h"
#include "TestEnvironment.h"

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

// Reads up to `limit` objects below `root`, breadth first, and lets go of them.
int readTree(AtspiAccessible *root, int limit)
{
    QList<AtspiAccessible *> queue{static_cast<AtspiAccessible *>(g_object_ref(root))};
    int read = 0;
    while (!queue.isEmpty()) {
        AtspiAccessible *current = queue.takeFirst();
        const int count = read < limit ? atspi_accessible_get_child_count(current, nullptr) : 0;
        for (int i = 0; i < count && read < limit; ++i) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(current, i, nullptr)) {
                g_free(atspi_accessible_get_name(child, nullptr));
                queue << child;
                ++read;
            }
        }
        g_object_unref(current);
    }
    return read;
}

} // namespace

// libatspi's connections to other programs are read only by calls made under the lock, never by
// the event loop of the thread that happens to iterate glib's default context (the GUI thread).
class AtspiConnectionsTest : public QObject
{
    Q_OBJECT

private slots:
    // One session for the whole test: libatspi connects once, to the first session's bus.
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        QVERIFY(m_session->useThunarListView());
        for (int i = 0; i < 150; ++i)
            QVERIFY(test::writeFile(m_session->home() + QStringLiteral("/file %1.txt").arg(i), "x"));
        m_thunar = m_session->start(QStringLiteral("thunar"), {m_session->home()});
        QVERIFY2(test::waitUntil([&] { return m_session->hasWindow(m_thunar); }), qPrintable(m_session->log(m_thunar)));
    }
    void cleanupTestCase() { m_session.reset(); }

    void programsConnectionIsReadOnlyByCalls()
    {
        const qint64 thunar = m_thunar;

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

    // libatspi keeps every object it has seen of another program; what nothing refers to any
    // more goes from its tables, what this program still holds stays and answers.
    void objectsNothingHoldsLeaveLibatspisTables()
    {
        const qint64 thunar = m_thunar;
        AtspiAccessible *application = nullptr;
        QVERIFY2(test::waitUntil([&] {
                     AtspiCall call(5s);
                     application = application ? application : applicationOf(thunar);
                     return application && atspi_accessible_get_child_count(application, nullptr) > 0;
                 }),
                 "Thunar is not on the desktop");
        AtspiCall call(5s);
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, 0, nullptr);
        QVERIFY(window);
        atspiCache::prune();
        const int before = atspiCache::objectCount();

        QVERIFY(readTree(window, 600) >= 300);
        const int grown = atspiCache::objectCount();
        QVERIFY2(grown >= before + 300, qPrintable(QStringLiteral("%1 -> %2 objects").arg(before).arg(grown)));

        QVERIFY(atspiCache::prune() >= 300);
        const int after = atspiCache::objectCount();
        qInfo("%d -> %d -> %d objects", before, grown, after);
        QVERIFY2(after <= before + 10, qPrintable(QStringLiteral("%1 -> %2 -> %3 objects").arg(before).arg(grown).arg(after)));
        gchar *name = atspi_accessible_get_name(window, nullptr);
        QVERIFY(name && *name);
        g_free(name);
        QCOMPARE(atspi_accessible_get_process_id(application, nullptr), guint(thunar));
        g_object_unref(window);
        g_object_unref(application);
    }

private:
    std::unique_ptr<test::DesktopSession> m_session;
    qint64 m_thunar = 0;
};

QTEST_GUILESS_MAIN(AtspiConnectionsTest)
#include "tst_AtspiConnections.moc"
