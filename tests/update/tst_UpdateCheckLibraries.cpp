#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "UpdatePhase.h"

#include <QProcess>
#include <QTest>

using namespace qb;
using qb::test::TestHttpServer;

// The long-running program checks for updates without the network library, TLS or OpenSSL in
// its own memory: a program linked as it is runs a check through the helper and lists them.
class UpdateCheckLibrariesTest : public QObject
{
    Q_OBJECT
private slots:
    void checksWithoutLoadingTheNetworkStack()
    {
        test::TestEnvironment env;
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setJson("/updates/quillbrook.json", R"({"version":"0.0.1"})");
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(QB_PROBE), {server.url(QStringLiteral("/updates/quillbrook.json")).toString(),
                                               QStringLiteral(QB_FETCH_HELPER), env.path("defaults.plist")});
        QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 30000);
        QCOMPARE(probe.exitCode(), 0);
        const QList<QByteArray> lines = probe.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(server.received().size(), 1);
        QCOMPARE(lines.value(0), QByteArray("phase ") + QByteArray::number(int(UpdatePhase::Kind::upToDate)));
        QCOMPARE(lines.mid(1), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(UpdateCheckLibrariesTest)
#include "tst_UpdateCheckLibraries.moc"
