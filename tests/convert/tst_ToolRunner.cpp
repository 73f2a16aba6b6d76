/*
 * Runs short shell scripts through runTool and checks how their exit status and error output turn
 * into an optional error. No error means success; otherwise the error holds a message in the
 * program's own words and, in toolOutput, a short quote from the tool or its exit status. Further
 * tests cover arguments, a missing tool, cancelling, and the working folder and environment. The
 * last one feeds bytes straight to errorOutputSummary, without a process.
 */
#include "CancelToken.h"
#include "Loc.h"
#include "TestEnvironment.h"
#include "ToolRunner.h"

#include <QFile>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <future>

using namespace qb;

namespace {

// Writes an executable shell script named `name` and gives its path.
QString script(const test::TestEnvironment &env, const QString &name, const QByteArray &body)
{
    const QString path = env.path("tools/" + name);
    test::writeFile(path, "#!/bin/sh\n" + body + "\n");
    // Without the execute bit the script couldn't be started. This replaces the whole permission
    // set, so read and write are listed again.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The text expected in toolOutput when the tool's error output gives nothing to quote.
QString code(int status)
{
    return QStringLiteral("exit status %1").arg(status);
}

} // namespace

class ToolRunnerTest : public QObject
{
    Q_OBJECT
private slots:
    void outcomeOfATool_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("output"); // what the tool said; empty: success
        // The exit status alone decides: words on the error output don't make a failure.
        QTest::newRow("success despite error output") << QByteArray("echo warning >&2; exit 0") << "";
        QTest::newRow("status without error output") << QByteArray("echo to stdout; exit 1") << code(1);
        QTest::newRow("last three non-empty lines")
            << QByteArray("printf 'a\\n\\nb\\nc\\nd\\n' >&2; exit 2") << "b c d";
        QTest::newRow("only line feeds") << QByteArray("printf '\\n\\n\\n' >&2; exit 3") << code(3);
        // Only lines of length zero are dropped. The three spaces stay and gain one joining space
        // on each side, which makes five between a and b.
        QTest::newRow("a line of spaces counts")
            << QByteArray("printf 'a\\n   \\nb\\n' >&2; exit 1") << "a     b";
        // The bytes 377 and 376 (octal) never occur in UTF-8, so the text is given up as a whole
        // and the status is quoted, although " bad" is readable.
        QTest::newRow("not UTF-8") << QByteArray("printf '\\377\\376 bad\\n' >&2; exit 4") << code(4);
        // A carriage return ends a line too, so each progress step counts as one and frame=1 falls
        // outside the last three.
        QTest::newRow("carriage-return progress then the error")
            << QByteArray("printf 'frame=1\\rframe=2\\rframe=3\\r\\nError opening output\\r\\n' >&2; exit 1")
            << "frame=2 frame=3 Error opening output";
        QTest::newRow("long line cut to 300 characters")
            << QByteArray("printf '%0500d\\n' 0 >&2; exit 1") << QString(300, '0');
        // Each of these letters takes three bytes in UTF-8: 1200 bytes are written, and 300 of the
        // 400 letters are kept.
        QTest::newRow("300 characters, not bytes")
            << QByteArray("i=0; while [ $i -lt 400 ]; do printf 'ệ' >&2; i=$((i+1)); done; exit 1")
            << QString(300, QChar(0x1EC7));
        QTest::newRow("40 KB of error output quotes its end")
            << QByteArray("i=0; while [ $i -lt 4000 ]; do echo \"line $i of noise\" >&2; i=$((i+1)); done;"
                          " echo 'fatal: disk full' >&2; exit 1")
            << "line 3998 of noise line 3999 of noise fatal: disk full";
        // Every noise line has 10 bytes, nine of them in three letters, so a tail cut by bytes can
        // begin inside a letter. That broken start must not make the whole text count as invalid,
        // as in the "not UTF-8" row.
        QTest::newRow("kept end starts inside a character")
            << QByteArray("i=0; while [ $i -lt 4000 ]; do echo 'ệệệ' >&2; i=$((i+1)); done;"
                          " echo 'lỗi cuối!' >&2; exit 1")
            << "ệệệ ệệệ lỗi cuối!";
        // $$ is the script's own process id. Death by a signal is reported the way shells do it,
        // as 128 plus the signal number, here 137.
        QTest::newRow("killed by a signal") << QByteArray("kill -9 $$") << code(128 + 9);
    }
    void outcomeOfATool()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, output);
        test::TestEnvironment env;
        const auto error = runTool(script(env, "tool", body), {});
        QCOMPARE(error ? error->toolOutput : QString(), output);
        // The message is ours, never the tool's words.
        if (error)
            QCOMPARE(error->message.text(),
                     localizedFormat("%@ không đọc được file: file có thể bị hỏng hoặc chưa đầy đủ", {"tool"}));
    }

    void argumentsReachTheToolUnchanged()
    {
        test::TestEnvironment env;
        // The quoted "$@" keeps each argument whole, so the brackets show where it begins and
        // ends. Use at most three arguments here, since only the last three lines are quoted.
        const QString tool = script(env, "args", "for a in \"$@\"; do echo \"[$a]\" >&2; done; exit 1");
        const auto error = runTool(tool, {"two words", "$HOME", "*"});
        QVERIFY(error);
        QCOMPARE(error->toolOutput, QString("[two words] [$HOME] [*]"));
    }

    void missingTool()
    {
        test::TestEnvironment env;
        const auto error = runTool(env.path("tools/nope"), {"x"});
        QVERIFY(error);
        QCOMPARE(error->message.text(), localizedFormat("Không chạy được %@", {"nope"}));
    }

    // A cancel while the tool works ends it and what it started there and then; the error says
    // the run was cancelled, not that the file is damaged.
    void cancelEndsTheToolAndWhatItStarted()
    {
        test::TestEnvironment env;
        const QString started = env.path("started");
        // The process id goes to a .part file that is then renamed, so the awaited name appears
        // only once the id is complete. The final wait keeps the script running until it is
        // cancelled.
        const QString tool = script(env, "slow", "sleep 600 & echo $! > \"$1.part\"; mv \"$1.part\" \"$1\"; wait");
        // Declared before the future, so it outlives the worker that holds a pointer to it, even
        // when a check returns early.
        CancelToken cancel;
        auto run
            = std::async(std::launch::async, [&] { return runTool(tool, {started}, {}, {}, std::nullopt, &cancel); });
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(started); }, 60000));
        QFile pidFile(started);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t sleeper = pid_t(pidFile.readAll().trimmed().toLongLong());
        // Unreadable text converts to 0, and kill with 0 would address the test's own process
        // group instead of the sleeper.
        QVERIFY(sleeper > 0);
        cancel.cancel();
        const auto error = run.get();
        QVERIFY(error);
        QCOMPARE(error->message.text(), localized("Đã huỷ"));
        QVERIFY(error->toolOutput.isEmpty());
        // Killed with its group; gone once whoever inherited it has collected it.
        QVERIFY(QTest::qWaitFor([&] { return kill(sleeper, 0) != 0 && errno == ESRCH; }, 60000));
    }

    void workingFolderAndEnvironment()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("work/marker"), ""));
        // The :- form prints the word after it when the variable is unset or empty, so the output
        // shows what reached the tool.
        const QString tool = script(env, "where", "echo \"$(pwd) ${QB_EXTRA:-none} ${QB_KEPT:-lost}\" >&2; exit 1");
        qputenv("QB_KEPT", "kept");
        const auto inherited = runTool(tool, {});
        QCOMPARE(inherited->toolOutput, QDir::currentPath() + " none kept");
        // The given variables are laid over the inherited ones: a new name is added and an
        // existing one is replaced.
        const auto added = runTool(tool, {}, env.path("work"), {{"QB_EXTRA", "extra"}, {"QB_KEPT", "replaced"}});
        QCOMPARE(added->toolOutput, env.path("work") + " extra replaced");
        qunsetenv("QB_KEPT");
    }

    void summaryOfErrorOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("summary");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("fewer than three") << QByteArray("one\ntwo") << "one two";
        // The lines are a, b, c, an empty one and d. The empty one is dropped before the last
        // three are taken.
        QTest::newRow("carriage returns and line feeds") << QByteArray("a\r\nb\rc\r\n\r\nd") << "b c d";
    }
    void summaryOfErrorOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, summary);
        QCOMPARE(errorOutputSummary(output), summary);
    }
};

QTEST_GUILESS_MAIN(ToolRunnerTest)
#include "tst_ToolRunner.moc"
