// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AtspiElements.h"
#include "DesktopSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

#include <csignal>

using namespace qb;
using namespace std::chrono_literals;

namespace {

int g_criticals = 0;

void countCritical(const gchar *, GLogLevelFlags, const gchar *message, gpointer)
{
    ++g_criticals;
    qWarning("%s", message);
}

// The session's accessibility bus, where the registry of programs answers.
QDBusConnection accessibilityBus(const test::DesktopSession &session)
{
    QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), QStringLiteral("slow-session"));
    const QDBusMessage address = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    return QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("slow-a11y"));
}

} // namespace

// The registry of programs may answer the first question late (it starts with the session, or
// the machine is busy). libatspi then unrefs an object it never got, a critical warning; the
// program waits for the registry's first answer before libatspi asks, and sees every program
// once the registry answers.
class AtspiSlowRegistryTest : public QObject
{
    Q_OBJECT
private slots:
    void lateFirstAnswer()
    {
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const qint64 thunar = session.startFileManager(test::sessionFileManagers().constFirst(), session.home());
        QVERIFY(thunar > 0);
        QDBusConnection a11y = accessibilityBus(session);
        QVERIFY(a11y.isConnected());
        const QString registry = QStringLiteral("org.a11y.atspi.Registry");
        const auto listed = [&] {
            const QDBusMessage children = a11y.call(QDBusMessage::createMethodCall(
                registry, QStringLiteral("/org/a11y/atspi/accessible/root"), QStringLiteral("org.a11y.atspi.Accessible"),
                QStringLiteral("GetChildren")));
            return children.type() == QDBusMessage::ReplyMessage
                && !children.arguments().value(0).value<QDBusArgument>().atEnd();
        };
        QVERIFY2(test::waitUntil(listed), qPrintable(session.log(thunar)));
        const uint registryPid = a11y.interface()->servicePid(registry).value();
        QVERIFY(registryPid > 0);

        g_log_set_handler("GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), countCritical,
                          nullptr);
        AtspiElements elements;
        ::kill(pid_t(registryPid), SIGSTOP);
        const bool foundWhileStopped = elements.application(thunar, 500ms) != nullptr;
        ::kill(pid_t(registryPid), SIGCONT);
        QVERIFY(!foundWhileStopped);
        QVERIFY(test::waitUntil([&] { return elements.application(thunar, 2s) != nullptr; }, 30s));
        QCOMPARE(g_criticals, 0);
        session.end(thunar);
    }
};

QTEST_GUILESS_MAIN(AtspiSlowRegistryTest)
#include "tst_AtspiSlowRegistry.moc"
