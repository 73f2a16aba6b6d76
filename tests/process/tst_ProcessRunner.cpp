/*
 * Runs real system tools through the process runner and checks what comes back: exit status,
 * output, limits, and why a child was stopped. Most tests fill in a request, often for a short
 * shell script, run it and compare the result. Tests about leftover processes have the script
 * write a pid to a file, then follow that pid through /proc. Those that need a program to die fork
 * a copy of this test and kill it. Some tests change limits or variables of the whole test
 * process, which later children inherit.
 */
#include "CancelToken.h"
#include "ChildLaunch.h"
#include "OpenFileLimit.h"
#include "ProcessRunner.h"
#include "RawNames.h"
#include "TestEnvironment.h"
#include "ToolTags.h"
#include "WriteConfinement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// A file that is missing or cannot be opened reads as empty, so callers can poll for one that a
// child has yet to write.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Alive, and not a zombie waiting for a parent to collect it.
bool processIsRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself contain spaces or a closing one, so
    // the last one is sought. In "12 (sh) S 1" it is at index 6, and the state letter follows two
    // places on, at 8.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Passes the script as a single argument of sh -c. The other fields keep their defaults, for the
// tests to change before the run.
ProcessRequest shell(const QString &script)
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    return request;
}

} // namespace

class ProcessRunnerTest : public QObject
{
    Q_OBJECT
private slots:
    // The program may hold many files open; its tools start with the usual limit again.
    void childrenGetTheOriginalOpenFileLimit()
    {
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
        if (before.rlim_max <= 256)
            QSKIP("the hard limit of open files leaves nothing to raise");
        // The soft limit has to start below the hard one, or raising it would show nothing. A hard
        // limit of 4096 gives 1024 here, one of 1000 gives 500. The hard limit stays as it was,
        // since an ordinary process could not raise it again.
        before.rlim_cur = std::min<rlim_t>(1024, before.rlim_max / 2); // as a desktop session sets it
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &before), 0);
        raiseOpenFileLimit();
        rlimit raised{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &raised), 0);
        QCOMPARE(raised.rlim_cur, before.rlim_max);
        ProcessRequest request;
        request.program = QStringLiteral("/bin/cat");
        request.arguments = {QStringLiteral("/proc/self/limits")};
        const QByteArray limits = runProcess(request).output;
        const qsizetype at = limits.indexOf("Max open files");
        QVERIFY(at >= 0);
        // The label is 14 characters long, and the first number after it is the soft limit. The
        // child must show the value from before the raise, not the one the test itself now has.
        QCOMPARE(limits.mid(at + 14).simplified().split(' ').value(0), QByteArray::number(qulonglong(before.rlim_cur)));
    }

    void exitStatus_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("signal");
        QTest::newRow("success") << "true" << 0 << 0;
        QTest::newRow("two") << "exit 2" << 2 << 0;
        QTest::newRow("255") << "exit 255" << 255 << 0;
        // The shell kills itself. The result then holds the signal, 9, and also the exit code a
        // shell would report for it, 128 + 9 = 137.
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
        // Without a chosen mode both streams arrive in one output, in the order they were written.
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
        // The literal is in two pieces because a b straight after \xfe would be read as another
        // hex digit. The length 6 is given because a null byte would otherwise end the text.
        QCOMPARE(result.output,
                 QByteArray("a\xff\xfe"
                            "b\0c",
                            6));
    }

    void outputIsCappedButFullyDrained()
    {
        // The script writes 100001 bytes, the last a line end. The first 60000 are kept, so the
        // line end falls into the dropped part and only x remains.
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
        // The end of the output is kept instead: 59996 times x and the four bytes of "end" with
        // its line end make up the cap of 60000.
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
        // This is more than a pipe holds, and cat writes while it reads. The runner has to feed
        // the input and collect the output by turns; finishing one before the other would leave
        // both sides waiting.
        QTest::newRow("two megabytes") << true << QByteArray(2 << 20, 'q');
    }
    void standardInput()
    {
        QFETCH(bool, given);
        QFETCH(QByteArray, input);
        ProcessRequest request;
        request.program = QStringLiteral("/bin/cat");
        // Input that was never set is a case of its own, apart from input that is set but empty.
        // In both, cat must see the end of its input at once and not wait.
        if (given)
            request.input = input;
        const ProcessResult result = runProcess(request);
        QVERIFY(result.succeeded());
        QCOMPARE(result.output, input);
    }

    void childThatIgnoresInputDoesNotKillUs()
    {
        ProcessRequest request = shell("exit 0");
        // Four megabytes do not fit into the pipe, so the runner is still writing when the child
        // ends. The broken pipe must neither end this process by SIGPIPE nor count as a failure of
        // the child.
        request.input = QByteArray(4 << 20, 'z');
        const ProcessResult result = runProcess(request);
        QVERIFY(result.succeeded());
    }

    void environmentAndFolder()
    {
        test::TestEnvironment env;
        qputenv("QB_INHERITED", "kept");
        ProcessRequest request = shell("echo \"$QB_INHERITED $QB_ADDED $LC_ALL\"; pwd");
        // The list is added to the inherited environment. A name given twice takes its last value,
        // so QB_ADDED arrives as "two".
        request.environment = {{"QB_ADDED", "one"}, {"LC_ALL", "C.UTF-8"}, {"QB_ADDED", "two"}};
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
        // No shell stands in between, so the dollar sign, the semicolon and the star reach echo as
        // plain text. Echo joins the two arguments with a space.
        request.arguments = {QStringLiteral("$HOME; rm -rf x"), QStringLiteral("Báo cáo *")};
        QCOMPARE(QString::fromUtf8(runProcess(request).output), QStringLiteral("$HOME; rm -rf x Báo cáo *\n"));
    }

    void programsThatCannotStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "/nonexistent/tool" << QString();
        QTest::newRow("not executable") << "plain.txt" << QString();
        QTest::newRow("missing folder") << "/bin/true"
                                        << "/nonexistent/folder";
    }
    void programsThatCannotStart()
    {
        QFETCH(QString, program);
        QFETCH(QString, folder);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("plain.txt"), "#!/bin/sh\n"));
        ProcessRequest request;
        // The data rows are made before the test's folder exists, so a relative name is completed
        // here.
        request.program = program.startsWith('/') ? program : env.path(program);
        request.workingDirectory = folder;
        const ProcessResult result = runProcess(request);
        // A bad folder counts as a failed start too, although the program itself exists: the
        // result must not look like a tool that ran and failed.
        QVERIFY(!result.started);
        QVERIFY(!result.startError.isEmpty());
        QVERIFY(!result.succeeded());
    }

    void childIsIsolated()
    {
        // A descriptor opened without close-on-exec must not reach the child.
        const int leaked = ::open("/dev/null", O_RDONLY);
        // A number above 2 shows that the three standard descriptors are open, so this one would
        // be seen as an extra entry in the child's list.
        QVERIFY(leaked > 2);
        const ProcessResult fds = runProcess(shell("ls /proc/$$/fd"));
        ::close(leaked);
        QCOMPARE(fds.output, QByteArray("0\n1\n2\n"));

        // Its own session, and no signal ignored or blocked. The reader is the child itself
        // (no shell in between, which blocks signals around its own forks).
        ProcessRequest session;
        session.program = QStringLiteral("/usr/bin/awk");
        // Field 1 is the process id and field 6 the session id. They are equal only for a process
        // that leads its own session.
        session.arguments = {QStringLiteral("{print $1; print $6}"), QStringLiteral("/proc/self/stat")};
        const QList<QByteArray> ids = runProcess(session).output.trimmed().split('\n');
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids[0], ids[1]);

        ProcessRequest status;
        status.program = QStringLiteral("/bin/grep");
        status.arguments = {QStringLiteral("-E"), QStringLiteral("^Sig(Ign|Blk)"), QStringLiteral("/proc/self/status")};
        const QList<QByteArray> lines = runProcess(status).output.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].simplified(), QByteArray("SigBlk: 0000000000000000"));
        // The ordinary signals keep their default action (glibc reserves 32 and 33 for itself).
        const quint64 ignored = lines[1].simplified().split(' ').last().toULongLong(nullptr, 16);
        // In this mask signal n has bit n - 1, so the 31 low bits stand for signals 1 to 31.
        QCOMPARE(ignored & 0x7fffffffULL, 0ULL); // signals 1 to 31
    }

    // One more descriptor may be handed over; it arrives as 3, and still nothing else does.
    void anExtraDescriptorArrivesAsThree()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("handed.txt"), "handed\n"));
        // Close-on-exec is set on the original, yet the child has to receive the file: the launch
        // must hand over a descriptor that survives the exec.
        const int file = ::open(QFile::encodeName(env.path("handed.txt")).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(file > 2);
        int output[2];
        QCOMPARE(::pipe2(output, O_CLOEXEC), 0);
        const WriteConfinement none{QStringList()};
        // Standard output and error share one pipe end. Input is given as -1, but the child's list
        // must still contain a 0.
        const LaunchedChild child
            = launchChild(shell("cat <&3; ls /proc/$$/fd"), ChildStreams{-1, output[1], output[1], file}, none);
        ::close(output[1]);
        ::close(file);
        QVERIFY(child.pid > 0);
        QFile read;
        // Reading ends only when no process holds the write end any more, which is why this
        // process closed its copy above. The read end now belongs to the QFile, which closes it.
        QVERIFY(read.open(output[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(read.readAll(), QByteArray("handed\n0\n1\n2\n3\n"));
        int status = 0;
        // A child launched this way is left for the caller to collect; otherwise it would remain
        // as a zombie.
        QCOMPARE(::waitpid(child.pid, &status, 0), child.pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    void memoryLimit()
    {
        ProcessRequest request = shell("ulimit -v");
        // The limit is set in bytes and the shell reports KiB: 512 MiB is 536870912 bytes, and
        // divided by 1024 that is 524288.
        request.memoryLimit = quint64(512) << 20;
        QCOMPARE(runProcess(request).output, QByteArray("524288\n")); // in KiB

        // A child that asks for more than its limit fails instead of taking the memory.
        ProcessRequest greedy;
        greedy.program = QStringLiteral("/usr/bin/awk");
        // The string alone needs about 300 MB against a limit of 64 MiB. Its length could be
        // printed only if the memory had been granted.
        greedy.arguments = {QStringLiteral("BEGIN { s = sprintf(\"%300000000s\", \"\"); print length(s) }")};
        greedy.memoryLimit = quint64(64) << 20;
        const ProcessResult result = runProcess(greedy);
        QVERIFY(result.started);
        QVERIFY(!result.succeeded());
        QVERIFY(!result.output.contains("300000000"));
    }

    // The resident limit counts what the child and its children filled, not what they reserved:
    // a reservation of 2 GiB that stays empty passes, 400 MiB filled by a grandchild is stopped.
    void residentLimit_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("reserved, not filled")
            << "python3 -c 'import mmap; m = mmap.mmap(-1, 2 << 30); m[0] = 1; print(\"done\")'" << false;
        // The echo after python keeps the shell as its parent, which makes python a grandchild. It
        // would also print "done" if python alone were stopped, so the whole tool has to end. The
        // sleep holds the memory long enough to be measured.
        QTest::newRow("filled by a grandchild")
            << "python3 -c 'import time; b = bytearray(400 << 20); time.sleep(60); print(\"done\")'; echo done" << true;
    }
    void residentLimit()
    {
        QFETCH(QString, script);
        QFETCH(bool, stopped);
        ProcessRequest request = shell(script);
        request.residentLimit = quint64(128) << 20;
        // Longer than the script's sleep of 60 seconds, so that a stop can be put down to memory
        // and not to time.
        request.timeout = std::chrono::minutes(2);
        const ProcessResult result = runProcess(request);
        QCOMPARE(result.overMemory, stopped);
        QCOMPARE(result.succeeded(), !stopped);
        QCOMPARE(result.output.contains("done"), !stopped);
        QVERIFY(!result.timedOut);
    }

    void writesConfinedToFolders()
    {
        if (!canConfineWrites())
            QSKIP("this kernel cannot confine writes");
        test::TestEnvironment env;
        QDir().mkpath(env.path("inside"));
        QVERIFY(test::writeFile(env.path("outside.txt"), "kept"));
        // Semicolons let the script go on after a refused step, so that writing, making a folder,
        // linking and deleting are all tried in one run.
        ProcessRequest request
            = shell(QStringLiteral("echo new > '%1'; echo changed > '%2'; mkdir '%3'; ln -s /etc '%4'; "
                                   "rm -f '%2'; echo done")
                        .arg(env.path("inside/a.txt"), env.path("outside.txt"), env.path("made"), env.path("link")));
        request.writableFolders = {env.path("inside")};
        const ProcessResult result = runProcess(request);
        QVERIFY(result.confined);
        // Only the end is compared, because the messages of the refused steps stand before it in
        // the same output.
        QVERIFY(result.output.endsWith("done\n"));
        QCOMPARE(readFile(env.path("inside/a.txt")), QByteArray("new\n"));
        QCOMPARE(readFile(env.path("outside.txt")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(env.path("made")));
        QVERIFY(!QFileInfo(env.path("link")).isSymLink());

        // The same kind of write passes when no folders are named, so the refusals above came from
        // the confinement and not from the file.
        ProcessRequest free = shell(QStringLiteral("echo free > '%1'").arg(env.path("outside.txt")));
        QVERIFY(!runProcess(free).confined);
        QCOMPARE(readFile(env.path("outside.txt")), QByteArray("free\n"));
    }

    void argumentBytesArriveUnchanged()
    {
        // A name that is not UTF-8, carried through a QString, reaches the child byte for byte.
        const QByteArray name("caf\xe9 \xff.txt");
        ProcessRequest request;
        request.program = QStringLiteral("/usr/bin/printf");
        // The name is passed as data for %s and not as the format, so printf does not interpret it
        // and adds no line end.
        request.arguments = {QStringLiteral("%s"), nameFromBytes(name)};
        QCOMPARE(runProcess(request).output, name);
    }

    void childDiesWithTheProgram()
    {
        // A program killed outright must not leave its tools running: a forked copy of this
        // test starts a tool, then is killed.
        test::TestEnvironment env;
        const QString pidFile = env.path("tool.pid");
        const pid_t program = fork();
        QVERIFY(program >= 0);
        if (program == 0) {
            // The pid is written under another name and then moved, so the file is complete as
            // soon as it exists. The exec keeps the shell's pid, so the number read is that of the
            // sleep itself.
            runProcess(shell(QStringLiteral("echo $$ > '%1.part'; mv '%1.part' '%1'; exec sleep 60").arg(pidFile)));
            // Reached only if the tool ends early. The copy must not go on to run the remaining
            // tests or the exit handlers it shares with the original.
            _exit(0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 20000);
        const pid_t tool = readFile(pidFile).trimmed().toInt();
        QVERIFY(tool > 0);
        QVERIFY(processIsRunning(tool));
        kill(program, SIGKILL);
        // Collects the killed copy. The tool is no child of this process and cannot be waited for,
        // so its end is polled through /proc.
        waitpid(program, nullptr, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(tool), 20000);
    }

    void keepGoingStopsTheChild()
    {
        int asked = 0;
        ProcessRequest request = shell("exec sleep 30");
        request.checkEvery = 10ms;
        // Answers yes twice and no the third time. The count must then stay at 3: once told to
        // stop, the runner does not ask again.
        request.keepGoing = [&] { return ++asked < 3; };
        const ProcessResult result = runProcess(request);
        QVERIFY(result.stopped);
        QCOMPARE(result.signal, SIGTERM);
        QCOMPARE(asked, 3);
        QVERIFY(!result.succeeded());
    }

    void timeOutTerminatesThenKills()
    {
        // The exec puts sleep in the shell's place, so SIGTERM reaches it directly and is the
        // signal reported.
        ProcessRequest polite = shell("exec sleep 30");
        polite.timeout = 50ms;
        const ProcessResult stopped = runProcess(polite);
        QVERIFY(stopped.timedOut);
        QCOMPARE(stopped.signal, SIGTERM);
        QVERIFY(!stopped.succeeded());

        // An empty trap makes the shell ignore SIGTERM, so only SIGKILL after the grace period can
        // end it. What it wrote before that is still returned.
        ProcessRequest stubborn = shell("trap '' TERM; echo ready; while :; do sleep 1; done");
        stubborn.timeout = 50ms;
        stubborn.killGrace = 50ms;
        const ProcessResult killed = runProcess(stubborn);
        QVERIFY(killed.timedOut);
        QCOMPARE(killed.signal, SIGKILL);
        QCOMPARE(killed.output, QByteArray("ready\n"));
    }

    // A failed poll() (here: more descriptors than the open-file limit allows, for one round)
    // must not end the watch: the time-out and a cancel still stop the child.
    void boundsHoldWhenPollFails_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::newRow("time-out") << "time-out";
        QTest::newRow("cancel") << "cancel";
    }
    void boundsHoldWhenPollFails()
    {
        QFETCH(QString, bound);
        rlimit original{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &original) == 0);
        CancelToken token;
        int asked = 0;
        ProcessRequest request = shell("exec sleep 8");
        request.checkEvery = 20ms;
        request.keepGoing = [&] {
            // Starts from the original limit in each round, so the first call lowers it for one
            // poll() and the second puts it back. The cancel waits until the second call, which
            // happens only if the watch has outlived the failed poll.
            rlimit limit = original;
            if (++asked == 1)
                limit.rlim_cur = 1; // the next poll() fails with EINVAL
            else if (bound == "cancel")
                token.cancel();
            setrlimit(RLIMIT_NOFILE, &limit);
            return true;
        };
        if (bound == "time-out")
            request.timeout = 300ms;
        else
            request.cancel = &token;
        QElapsedTimer clock;
        clock.start();
        const ProcessResult result = runProcess(request);
        // Restored before the comparisons, since a failed one leaves the test at once and would
        // pass the low limit on to later tests.
        setrlimit(RLIMIT_NOFILE, &original);
        QCOMPARE(result.timedOut, bound == "time-out");
        QCOMPARE(result.cancelled, bound == "cancel");
        QCOMPARE(result.signal, SIGTERM);
        // The child would end by itself after 8 seconds; less than 6 shows that it was stopped.
        QVERIFY(clock.elapsed() < 6000);
    }

    void cancelFromAnotherThread()
    {
        test::TestEnvironment env;
        const QString marker = env.path("started");
        CancelToken token;
        ProcessRequest request = shell(QStringLiteral("touch '%1'; exec sleep 30").arg(marker));
        request.cancel = &token;
        // The request is copied into the task, but the token is shared through its pointer. It has
        // to live until the result has been fetched.
        QFuture<ProcessResult> future = QtConcurrent::run([request] { return runProcess(request); });
        // The marker shows that the script is running. A cancel before that could meet a child not
        // yet started, which is the separate case checked at the end.
        QTRY_VERIFY(QFileInfo::exists(marker));
        token.cancel();
        const ProcessResult result = future.result();
        QVERIFY(result.cancelled);
        QCOMPARE(result.signal, SIGTERM);

        const ProcessResult never = runProcess(request); // already cancelled: not started
        QVERIFY(!never.started);
        QVERIFY(never.cancelled);
    }

    void helpersEndWithTheirTool_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("keepInGroup");
        QTest::newRow("same group") << QStringLiteral("sleep 600") << false;
        QTest::newRow("own session") << QStringLiteral("setsid sleep 600") << false;
        // Ended with the group alone: nothing searched for among the system's processes.
        QTest::newRow("kept in the group") << QStringLiteral("sleep 600") << true;
        // When setsid is refused, the script falls back to a plain sleep, so there is still a
        // helper whose end can be checked.
        QTest::newRow("own session refused") << QStringLiteral("setsid sleep 600 || exec sleep 600") << true;
    }

    // A tool's helpers never outlive it, even one that left for a session of its own.
    void helpersEndWithTheirTool()
    {
        QFETCH(QString, start);
        QFETCH(bool, keepInGroup);
        test::TestEnvironment env;
        const QString pidFile = env.path("helper.pid");
        // The shell notes the pid of its background helper and ends at once with success. The
        // helper is left behind with 600 seconds to go, so it can disappear in time only if the
        // runner ends it.
        ProcessRequest request = shell(QStringLiteral("(%1) & echo $! > '%2'").arg(start, pidFile));
        request.keepInGroup = keepInGroup;
        const ProcessResult result = runProcess(request);
        QVERIFY(result.succeeded());
        QCOMPARE(result.keptInGroup, keepInGroup);
        const pid_t helper = readFile(pidFile).trimmed().toInt();
        QVERIFY(helper > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(helper), 20000);
    }

    void keptInGroup_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("new session") << QStringLiteral("setsid true");
        QTest::newRow("new group") << QStringLiteral("perl -e 'exit(setpgrp(0, 0) ? 0 : 1)'");
        // Here the parent tries to move its child to a new group, the way a shell with job control
        // does. The child sleeps so that it exists during the attempt, and is killed afterwards
        // either way.
        QTest::newRow("new group from a child")
            << QStringLiteral("perl -e 'my $p = fork; if (!$p) { sleep 5; exit } "
                              "my $ok = setpgrp($p, $p); kill 9, $p; exit($ok ? 0 : 1)'");
    }
    // Every way out of the group is refused to the tool and to what it starts; other tools may leave.
    void keptInGroup()
    {
        QFETCH(QString, leave);
        ProcessRequest request = shell(QStringLiteral("if %1; then echo left; else echo stayed; fi").arg(leave));
        // A refused command may print an error; keeping the streams apart leaves only the script's
        // own word in the output.
        request.output = ProcessOutput::separate;
        // The control run: without the restriction the same command leaves the group, so "stayed"
        // below is not merely a command that fails everywhere.
        QCOMPARE(runProcess(request).output, QByteArray("left\n"));
        request.keepInGroup = true;
        const ProcessResult kept = runProcess(request);
        QVERIFY(kept.keptInGroup);
        QCOMPARE(kept.output, QByteArray("stayed\n"));
    }

    void cancelEndsTheHelpersToo()
    {
        test::TestEnvironment env;
        const QString pidFile = env.path("helper.pid");
        CancelToken token;
        // The shell ends on SIGTERM; its helper ignores it.
        ProcessRequest request
            = shell(QStringLiteral("(trap '' TERM; exec sleep 600) & echo $! > '%1'; wait").arg(pidFile));
        request.cancel = &token;
        QFuture<ProcessResult> future = QtConcurrent::run([request] { return runProcess(request); });
        // Waits for content and not just for the file, because the shell creates the file before
        // echo has written the pid into it.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(pidFile).trimmed().isEmpty(), 20000);
        const pid_t helper = readFile(pidFile).trimmed().toInt();
        token.cancel();
        QVERIFY(future.result().cancelled);
        QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(helper), 20000);
    }

    void helpersOfACrashedProgramEndAtTheNextStart()
    {
        // A forked copy of this test starts a tool whose helper leaves for its own session and
        // is then killed outright: the tool dies with it, the helper is found by its tag.
        test::TestEnvironment env;
        const QString pidFile = env.path("helper.pid");
        const pid_t program = fork();
        QVERIFY(program >= 0);
        if (program == 0) {
            // The single quotes keep $$ for the inner shell, so the pid written is that of the
            // helper in the new session. The outer shell turns into a sleep of its own and keeps
            // the tool running until the program is killed.
            runProcess(
                shell(QStringLiteral("setsid sh -c 'echo $$ > \"%1.part\"; mv \"%1.part\" \"%1\"; exec sleep 600' & "
                                     "exec sleep 600")
                          .arg(pidFile)));
            _exit(0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 20000);
        const pid_t helper = readFile(pidFile).trimmed().toInt();
        QVERIFY(helper > 0);
        QVERIFY(processIsRunning(helper));
        QCOMPARE(ToolTags::killAbandoned(), 0); // its program still runs
        kill(program, SIGKILL);
        // The program has to be collected first, so that it no longer exists even as a zombie when
        // the search asks whether it still runs.
        waitpid(program, nullptr, 0);
        // The helper outlives both the program and the tool, so its end below is the work of the
        // search.
        QVERIFY(processIsRunning(helper));
        // A lower bound, because the search may also find helpers that other runs left behind.
        QVERIFY(ToolTags::killAbandoned() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(helper), 20000);
    }

    // A tool launched while other threads run leaves the program able to start threads (built
    // with ThreadSanitizer, a child sharing the program's memory once marked the whole program
    // as forked, and its next thread ended it). Qt starts its processes that way too.
    void threadsStartAfterALaunch_data()
    {
        QTest::addColumn<bool>("throughQt");
        QTest::newRow("the runner") << false;
        QTest::newRow("QProcess") << true;
    }
    void threadsStartAfterALaunch()
    {
        QFETCH(bool, throughQt);
        std::atomic<bool> stop = false;
        // Keeps a second thread alive throughout the launch, so that the process has several
        // threads at the moment the child is made.
        std::thread busy([&] {
            while (!stop)
                std::this_thread::sleep_for(1ms);
        });
        QByteArray output;
        if (throughQt) {
            QProcess process;
            process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo ran")});
            QVERIFY(process.waitForFinished());
            output = process.readAllStandardOutput();
        } else {
            output = runProcess(shell(QStringLiteral("echo ran"))).output;
        }
        std::atomic<bool> started = false;
        // This is the actual check: a thread created after the launch has to start and run to its
        // end.
        std::thread later([&] { started = true; });
        later.join();
        // The flag has to be set before the join, or the busy thread would loop for ever.
        stop = true;
        busy.join();
        QCOMPARE(output, QByteArray("ran\n"));
        QVERIFY(started);
    }

    void concurrentRuns()
    {
        QList<int> indexes;
        for (int i = 0; i < 16; ++i)
            indexes.append(i);
        // The runs share the thread pool, and blockingMapped() returns their results in the order
        // of the indexes. Output that reached the wrong run would show as a wrong number at its
        // place.
        const QList<QByteArray> outputs = QtConcurrent::blockingMapped(indexes, [](int i) {
            ProcessRequest request
                = shell(QStringLiteral("head -c 20000 /dev/zero | tr '\\0' x >/dev/null; echo %1").arg(i));
            // The script never reads this input, so concurrent runs also have to cope with
            // children that leave theirs unread.
            request.input = QByteArray(1000, 'i');
            return runProcess(request).output;
        });
        for (int i = 0; i < 16; ++i)
            QCOMPARE(outputs[i], QByteArray::number(i) + '\n');
    }
};

QTEST_GUILESS_MAIN(ProcessRunnerTest)
#include "tst_ProcessRunner.moc"
