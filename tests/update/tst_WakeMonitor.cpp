/*
 * Runs a private dbus-daemon and checks that WakeMonitor emits didWake for the end of a sleep
 * announced by the owner of the logind name. The daemon starts once before the tests, which reach
 * it through the stored address, and stops after them. Without dbus-daemon the whole class is
 * skipped.
 */
#include "WakeMonitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace qb;

// The wake report against a private message bus on which the test plays logind.
class WakeMonitorTest : public QObject
{
    Q_OBJECT
private:
    // The flag is true before the system sleeps and false once it is awake again.
    static void sendPrepareForSleep(QDBusConnection &bus, bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        QVERIFY(bus.send(signal));
        // A round trip: the bus has handled the signal before this returns.
        QVERIFY(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    }

    QProcess m_daemon;
    QString m_address;

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // With --nofork the daemon stays the direct child, so terminate() reaches it. It prints
        // its address on standard output, read below once a full line is there.
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(m_daemon.canReadLine());
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void reportsOnlyTheEndOfASleepFromLogind()
    {
        // Three separate connections give three distinct senders on the bus, so the monitor can
        // tell them apart.
        QDBusConnection logind = QDBusConnection::connectToBus(m_address, QStringLiteral("logind"));
        QDBusConnection intruder = QDBusConnection::connectToBus(m_address, QStringLiteral("intruder"));
        QDBusConnection own = QDBusConnection::connectToBus(m_address, QStringLiteral("monitor"));
        QVERIFY(logind.isConnected() && intruder.isConnected() && own.isConnected());
        // The name is claimed before the monitor is built, so it already has an owner when the
        // monitor subscribes.
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        WakeMonitor monitor(own, nullptr);
        QVERIFY(monitor.isListening());
        QSignalSpy woke(&monitor, &WakeMonitor::didWake);

        // Same content as a real wake signal; only the sender differs.
        sendPrepareForSleep(intruder, false); // not from logind: ignored
        sendPrepareForSleep(logind, true); // going to sleep: nothing yet
        sendPrepareForSleep(logind, false);
        // Delivery needs the event loop, which wait() runs for up to five seconds.
        QVERIFY(woke.wait(5000));
        QCOMPARE(woke.size(), 1);

        // Named connections are kept process-wide and outlive these local objects until
        // disconnected by name.
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
        QDBusConnection::disconnectFromBus(QStringLiteral("monitor"));
    }

    void staysSilentWithoutABus()
    {
        // An unknown name yields a connection that is not connected, and the monitor must accept
        // it and report that it is not listening.
        WakeMonitor monitor(QDBusConnection(QStringLiteral("no such bus")), nullptr);
        QVERIFY(!monitor.isListening());
    }
};

QTEST_GUILESS_MAIN(WakeMonitorTest)
#include "tst_WakeMonitor.moc"
