#include "CancelToken.h"
#include "ProcessRunner.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QTest>
#include <QtConcurrent>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

ProcessRequest shell(const QString &script)
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = { QStringLiteral("-c"), script };
    return request;
}

} // namespace

class ProcessRunnerTest : public QObject
{
    Q_OBJECT
private slots:
    void exitStatus_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("signal");
        QTest::newRow("success") << "true" << 0 << 0;
        QTest::newRow("two") << "exit 2" << 2 << 0;
        QTest::newRow("255") << "exit 255" << 255 << 0;
        QTest::newRow("signal") << "kill -KILL $$" << 128 + SIGKILL << SIGKILL;
    }
    void exitStatus()
    {
        QFETCH(QString, script);
        const ProcessResult result = runProcess(shell(script));
        QVERIFY(result.started);
        QTEST(result.exitCode, "exitCode");
        QTEST(result.signal, "signal");
        QCOMPARE(result.succeeded(), result.exitCode == 0);
    }

    void outputModes()
    {
        ProcessRequest request = shell("echo a; echo b >&2; echo c");
        QCOMPARE(runProcess(request).output, QByteArray("a\nb\nc\n"));

        request.output = ProcessOutput::separate;
        ProcessResult separate = runProcess(request);
        QCOMPARE(separate.output, QByteArray("a\nc\n"));
        QCOMPARE(separate.errorOutput, QByteArray("b\n"));

        request.output = ProcessOutput::discard;
        ProcessResult discarded = runProcess(request);
        QVERIFY(discarded.succeeded());
        QVERIFY(discarded.output.isEmpty() && discarded.errorOutput.isEmpty());
    }

    void bytesArriveUnchanged()
    {
        const ProcessResult result = runProcess(shell("printf 'a\\377\\376b\\000c'"));
        QCOMPARE(result.output, QByteArray("a\xff\xfe" "b\0c", 6));
    }

    void outputIsCappedButFullyDrained()
    {
        ProcessRequest request = shell("head -c 100000 /dev/zero | tr '\\0' x; echo; exit 3");
        request.outputCap = 60000;
        const ProcessResult result = runProcess(request);
        QCOMPARE(result.exitCode, 3); // the child was never blocked on a full pipe
        QCOMPARE(result.output.size(), 60000);
        QCOMPARE(result.output, QByteArray(60000, 'x'));
        QVERIFY(result.outputTruncated);
    }

    void cappedOutputCanKeepItsEnd()
    {
        ProcessRequest request = shell("head -c 100000 /dev/zero | tr '\\0' x; echo end; exit 3");
        request.outputCap = 60000;
        request.keepTail = true;
        const ProcessResult result = runProcess(request);
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.output, QByteArray(59996, 'x') + "end\n");
        QVERIFY(result.outputTruncated);
    }

    void standardInput_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("none reads the null device") << false << QByteArray();
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("text without line end") << true << QByteArray("geheim");
        QTest::newRow("two megabytes") << true << QByteArray(2 << 20, 'q');
    }
    void standardInput()
    {
        QFETCH(bool, given);
        QFETCH(QByteArray, input);
        ProcessRequest request;
        request.program = QStringLiteral("/bin/cat");
        if (given)
            request.input = input;
        const ProcessResult result = runProcess(request);
        QVERIFY(result.succeeded());
        QCOMPARE(result.output, input);
    }

    void childThatIgnoresInputDoesNotKillUs()
    {
        ProcessRequest request = shell("exit 0");
        request.input = QByteArray(4 << 20, 'z');
        const ProcessResult result = runProcess(request);
        QVERIFY(result.succeeded());
    }

    void environmentAndFolder()
    {
        test::TestEnvironment env;
        qputenv("QB_INHERITED", "kept");
        ProcessRequest request = shell("echo \"$QB_INHERITED $QB_ADDED $LC_ALL\"; pwd");
        request.environment = { { "QB_ADDED", "one" }, { "LC_ALL", "C.UTF-8" }, { "QB_ADDED", "two" } };
        request.workingDirectory = env.root();
        const ProcessResult result = runProcess(request);
        QCOMPARE(QString::fromUtf8(result.output),
                 QStringLiteral("kept two C.UTF-8\n%1\n").arg(QDir(env.root()).canonicalPath()));
        qunsetenv("QB_INHERITED");
    }

    void argumentsAreNotInterpreted()
    {
        ProcessRequest request;
        request.program = QStringLiteral("/bin/echo");
        request.arguments = { QStringLiteral("$HOME; rm -rf x"), QStringLiteral("Báo cáo *") };
        QCOMPARE(QString::fromUtf8(runProcess(request).output), QStringLiteral("$HOME; rm -rf x Báo cáo *\n"));
    }

    void programsThatCannotStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "/nonexistent/tool" << QString();
        QTest::newRow("not executable") << "plain.txt" << QString();
        QTest::newRow("missing folder") << "/bin/true" << "/nonexistent/folder";
    }
    void programsThatCannotStart()
    {
        QFETCH(QString, program);
        QFETCH(QString, folder);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("plain.txt"), "#!/bin/sh\n"));
        ProcessRequest request;
        request.program = program.startsWith('/') ? program : env.path(program);
        request.workingDirectory = folder;
        const ProcessResult result = runProcess(request);
        QVERIFY(!result.started);
        QVERIFY(!result.startError.isEmpty());
        QVERIFY(!result.succeeded());
    }

    void childIsIsolated()
    {
        // A descriptor opened without close-on-exec must not reach the child.
        const int leaked = ::open("/dev/null", O_RDONLY);
        QVERIFY(leaked > 2);
        const ProcessResult fds = runProcess(shell("ls /proc/$$/fd"));
        ::close(leaked);
        QCOMPARE(fds.output, QByteArray("0\n1\n2\n"));

        // Its own session, and no signal ignored or blocked.
        const ProcessResult stat = runProcess(shell(
            "echo $$; awk '{print $6}' /proc/$$/stat; grep -E '^Sig(Ign|Blk)' /proc/$$/status"));
        const QList<QByteArray> lines = stat.output.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], lines[1]);
        QCOMPARE(lines[2].simplified(), QByteArray("SigBlk: 0000000000000000"));
        // The ordinary signals keep their default action (glibc reserves 32 and 33 for itself).
        const quint64 ignored = lines[3].simplified().split(' ').last().toULongLong(nullptr, 16);
        QCOMPARE(ignored & 0x7fffffffULL, 0ULL); // signals 1 to 31
    }

    void timeOutTerminatesThenKills()
    {
        ProcessRequest polite = shell("exec sleep 30");
        polite.timeout = 50ms;
        const ProcessResult stopped = runProcess(polite);
        QVERIFY(stopped.timedOut);
        QCOMPARE(stopped.signal, SIGTERM);
        QVERIFY(!stopped.succeeded());

        ProcessRequest stubborn = shell("trap '' TERM; echo ready; while :; do sleep 1; done");
        stubborn.timeout = 50ms;
        stubborn.killGrace = 50ms;
        const ProcessResult killed = runProcess(stubborn);
        QVERIFY(killed.timedOut);
        QCOMPARE(killed.signal, SIGKILL);
        QCOMPARE(killed.output, QByteArray("ready\n"));
    }

    void cancelFromAnotherThread()
    {
        test::TestEnvironment env;
        const QString marker = env.path("started");
        CancelToken token;
        ProcessRequest request = shell(QStringLiteral("touch '%1'; exec sleep 30").arg(marker));
        request.cancel = &token;
        QFuture<ProcessResult> future = QtConcurrent::run([request] { return runProcess(request); });
        QTRY_VERIFY(QFileInfo::exists(marker));
        token.cancel();
        const ProcessResult result = future.result();
        QVERIFY(result.cancelled);
        QCOMPARE(result.signal, SIGTERM);

        const ProcessResult never = runProcess(request); // already cancelled: not started
        QVERIFY(!never.started);
        QVERIFY(never.cancelled);
    }

    void doesNotWaitForGrandchildren()
    {
        const ProcessResult result = runProcess(shell("sleep 30 & echo $!"));
        QVERIFY(result.succeeded());
        const pid_t grandchild = result.output.trimmed().toInt();
        QVERIFY(grandchild > 0);
        kill(grandchild, SIGKILL);
    }

    void concurrentRuns()
    {
        QList<int> indexes;
        for (int i = 0; i < 16; ++i)
            indexes.append(i);
        const QList<QByteArray> outputs = QtConcurrent::blockingMapped(indexes, [](int i) {
            ProcessRequest request = shell(QStringLiteral("head -c 20000 /dev/zero | tr '\\0' x >/dev/null; echo %1").arg(i));
            request.input = QByteArray(1000, 'i');
            return runProcess(request).output;
        });
        for (int i = 0; i < 16; ++i)
            QCOMPARE(outputs[i], QByteArray::number(i) + '\n');
    }
};

QTEST_GUILESS_MAIN(ProcessRunnerTest)
#include "tst_ProcessRunner.moc"
