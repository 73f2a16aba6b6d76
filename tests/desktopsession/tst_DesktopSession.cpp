/*
 * Starts real test sessions and checks them from outside: one through its accessibility bus and X
 * window list, the other by typing into its Wayland terminals. Each test keeps the session object
 * in an inner block, so its destructor has run before the checks after the block. The runtime
 * directory, read from the environment while the session lives, links the two halves:
 * verifyNothingOutlived looks for it in the environment of the processes that remain.
 */
#include "DesktopSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QTest>

#include <signal.h>

using namespace qb;

// The headless session the desktop tests stand on: it starts, shows programs' windows, and
// leaves nothing running behind it.
class DesktopSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithAccessibilityOnAndEndsEverything()
    {
        // Declared outside the block because the checks need them once the session is gone.
        QList<qint64> started;
        QString runtime;
        {
            test::DesktopSession session;
            QVERIFY2(session.isReady(), qPrintable(session.error()));
            // The session changes the environment of this very process, so programs started from
            // here inherit it.
            QCOMPARE(qEnvironmentVariable("DISPLAY"), session.display());
            QCOMPARE(QDir::homePath(), session.home());
            runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");

            QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), QStringLiteral("probe"));
            QDBusMessage get = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
            const QDBusMessage reply = bus.call(get);
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(reply.arguments().value(0).value<QDBusVariant>().variant().toBool(), true);
            // The local QDBusConnection is only a handle; the connection itself stays open under
            // its name until it is closed by that name.
            QDBusConnection::disconnectFromBus(QStringLiteral("probe"));

            const qint64 zenity
                = session.start(QStringLiteral("zenity"), {QStringLiteral("--info"), QStringLiteral("--text=hello")});
            QVERIFY(zenity > 0);
            QVERIFY2(test::waitUntil([&] { return session.hasWindow(zenity); }), qPrintable(session.log(zenity)));
            // Asks the X server's root window directly, a second witness beside hasWindow.
            const ProcessResult xprop
                = session.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
            QVERIFY(xprop.succeeded());
            QVERIFY(xprop.output.contains("window id"));

            session.end(zenity);
            QVERIFY(!session.isRunning(zenity));
            QVERIFY(!session.hasWindow(zenity));
            // Not ended by hand like the first one, so the end of the block has to end it.
            started << session.start(QStringLiteral("zenity"), {QStringLiteral("--info")});
        }
        // The session's variables are gone from this process, and so are its programs.
        QVERIFY(qEnvironmentVariable("XDG_RUNTIME_DIR") != runtime);
        // Signal 0 delivers nothing and only asks whether the process exists. An ended child
        // nobody has waited for still exists, so the session must reap it too.
        for (qint64 pid : std::as_const(started))
            QVERIFY(::kill(pid_t(pid), 0) != 0);
        verifyNothingOutlived(runtime);
    }

    // The Wayland session with a seat: keys typed go to the window focused through the
    // compositor, and its compositor, keyboard and programs end with it.
    void swayTypesIntoTheFocusedWindow()
    {
        QString runtime;
        {
            test::DesktopSession session(test::DesktopSession::Kind::sway);
            QVERIFY2(session.isReady(), qPrintable(session.error()));
            QVERIFY(!session.waylandDisplay().isEmpty());
            runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
            // Each terminal's shell writes its parent, the terminal, so the file tells which
            // window took the keys.
            QList<qint64> terminals;
            for (int i = 0; i < 2; ++i)
                terminals << session.start(QStringLiteral("weston-terminal"), {QStringLiteral("--shell=/bin/sh")});
            QVERIFY2(test::waitUntil([&] {
                         const QList<qint64> shown = session.waylandWindowPids();
                         return shown.contains(terminals[0]) && shown.contains(terminals[1]);
                     }),
                     qPrintable(session.log(terminals[0])));
            const QString out = session.home() + QStringLiteral("/typed");
            for (qint64 terminal : std::as_const(terminals)) {
                // Without this, the second round could read the first terminal's answer.
                QFile::remove(out);
                QVERIFY(session.focus(terminal));
                QVERIFY(session.typeText(QStringLiteral("echo $PPID > ") + out));
                QVERIFY(session.pressKey(QStringLiteral("Return")));
                // The shell writes some time after Return, so a missing or half-written file just
                // means another try.
                QVERIFY2(test::waitUntil([&] {
                             QFile typed(out);
                             return typed.open(QIODevice::ReadOnly)
                                 && typed.readAll().trimmed() == QByteArray::number(terminal);
                         }),
                         qPrintable(QString::number(terminal)));
            }
        }
        verifyNothingOutlived(runtime);
    }

private:
    // A child inherits its parent's environment, so a leftover process is found even when its
    // parent is gone. The appended NUL ends the value: /tmp/a does not match /tmp/ab. Entries that
    // cannot be opened, such as those that are no process, are skipped.
    static void verifyNothingOutlived(const QString &runtime)
    {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
            if (environment.open(QIODevice::ReadOnly))
                QVERIFY2(!environment.readAll().contains(runtime.toLocal8Bit() + '\0'),
                         qPrintable(QStringLiteral("process %1 outlived its session").arg(entry)));
        }
    }
};

// No GUI application here: it would need a display before the session has provided one.
QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "tst_DesktopSession.moc"
