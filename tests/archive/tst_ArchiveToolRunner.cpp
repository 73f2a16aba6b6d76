/*
 * Runs small shell scripts and system tools through the runner and checks what comes back: the
 * output on success, an error text on failure. Exit status, start failures, input, working folder,
 * write confinement, time and memory bounds are each provoked with a real process. Separate tables
 * of tool messages check the functions that later read such an error text, to shorten it, to spot
 * a missing password or to tell that it explains nothing. Those functions work on text alone and
 * need no process.
 */
#include "ArchiveMemory.h"
#include "ArchiveToolRunner.h"
#include "ProcessRunner.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtConcurrent>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

namespace {

// Runs a script with no folder set, so each test states only the input or limits it cares about.
ArchiveResult<QString> sh(const QString &script, const std::optional<QString> &input = std::nullopt,
                          const AC::ToolLimits &limits = {})
{
    return AC::runTool("/bin/sh", {"-c", script}, {}, {}, input, limits);
}

} // namespace

class ArchiveToolRunnerTest : public QObject
{
    Q_OBJECT
private slots:
    void exitStatusAndOutput_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent success") << "exit 0" << true << "";
        // Both streams have to reach the same capture in the order written; reading them
        // separately could put b last.
        QTest::newRow("output merged in order") << "echo a; echo b >&2; echo c" << true << "a\nb\nc\n";
        // A failure without output still needs a text, so the exit code is given instead.
        QTest::newRow("silent failure") << "exit 2" << false << "mã 2";
        QTest::newRow("failure keeps the whole output") << "echo one; echo two >&2; exit 1" << false << "one\ntwo\n";
        // COPYFILE_DISABLE keeps the macOS tar from adding ._ files, and the C.UTF-8 locale keeps
        // messages untranslated, which the phrase matching further down depends on.
        QTest::newRow("environment") << "echo \"$COPYFILE_DISABLE $LC_ALL\"" << true << "1 C.UTF-8\n";
        // Octal 303 opens a two-byte character that the line end cuts short, and 377 is never
        // valid in UTF-8. Each becomes one U+FFFD and the text around them survives.
        QTest::newRow("invalid UTF-8 is decoded, not dropped")
            << "printf 'Sai m\\303\\ny\\377'; exit 3" << false << QString::fromUtf8("Sai m\uFFFD\ny\uFFFD");
    }
    void exitStatusAndOutput()
    {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        const auto result = sh(script);
        QCOMPARE(result.ok(), ok);
        // One column serves both outcomes: the output when the run succeeds, the error text when
        // it fails. The check above must come first, because only a successful result may be
        // dereferenced.
        QCOMPARE(ok ? *result : result.error().text(), text);
    }

    void bigOutputIsCapped()
    {
        // The zero bytes are turned into letters so that the text can be checked, and the exit
        // code of 1 makes the output come back as the error.
        const auto result = sh("head -c 100000 /dev/zero | tr '\\0' y; exit 1");
        QVERIFY(!result.ok());
        const QString text = result.error().text();
        QVERIFY(text.size() >= 60000);
        QVERIFY(text.size() <= 60000 + 65536);
        QVERIFY(text.startsWith("yyyy"));
    }

    void cannotStart()
    {
        const auto missing = AC::runTool("/nonexistent/bin/7zz", {"x"});
        QVERIFY(!missing.ok());
        // The message holds the last part of the path only, and a tool that never started must not
        // lead to a password prompt.
        QCOMPARE(missing.error().text(), QStringLiteral("Không chạy được 7zz"));
        QVERIFY(!missing.error().isNeedsPassword());
    }

    // A run whose safety rests on the write confinement never runs without it: folders that
    // cannot be confined (here, one that is not there) leave the tool unstarted.
    void onlyConfinedRunsNeverRunFree()
    {
        test::TestEnvironment env;
        AC::ToolLimits limits;
        limits.writableFolders = {env.path("not-there")};
        limits.onlyConfined = true;
        const QString script = "echo x > '" + env.path("written") + "'";
        // The folder was never created, so the run is refused with the same message as a tool that
        // cannot start, and the script leaves no file.
        const auto refused = sh(script, std::nullopt, limits);
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().text(), QStringLiteral("Không chạy được sh"));
        QVERIFY(!QFile::exists(env.path("written")));
        // Without confinement on this system every such run is refused, so there is nothing
        // further to compare.
        if (!canConfineWrites())
            return;
        QDir().mkpath(env.path("inside"));
        // Now the folder exists: a write inside it succeeds, while the earlier script, which
        // writes beside it, fails.
        limits.writableFolders = {env.path("inside")};
        QVERIFY(sh("echo x > '" + env.path("inside/written") + "'", std::nullopt, limits).ok());
        QVERIFY(!sh(script, std::nullopt, limits).ok());
        QVERIFY(!QFile::exists(env.path("written")));
    }

    void inputAndFolder()
    {
        test::TestEnvironment env;
        // cat repeats the input and pwd then prints a path that starts with a slash. The slash
        // directly after the input proves that nothing was added between them.
        const auto echoed = sh("cat; pwd", QStringLiteral("mật khẩu"));
        QVERIFY(echoed.ok());
        QVERIFY(echoed->startsWith(QStringLiteral("mật khẩu/"))); // no line end added
        const auto inFolder = AC::runTool("/bin/pwd", {}, env.root());
        // pwd prints the path with links resolved, and the temporary folder may itself be reached
        // through a link, hence the canonical path.
        QCOMPARE(inFolder->trimmed(), QDir(env.root()).canonicalPath());
    }

    void severalRunsAtOnce()
    {
        QList<int> numbers{1, 2, 3, 4, 5, 6, 7, 8};
        // Odd numbers exit with 1 and even ones with 0, so successes and failures overlap. Both
        // yield the number and a line end, and any mixing between runs would show.
        const QStringList outputs = QtConcurrent::blockingMapped(numbers, [](int n) {
            const auto r = sh(QStringLiteral("echo %1; exit %2").arg(n).arg(n % 2));
            return r.ok() ? *r : r.error().text();
        });
        // blockingMapped keeps the order of its input, so the output for n is at n - 1.
        for (int n : numbers)
            QCOMPARE(outputs[n - 1], QString::number(n) + '\n');
    }

    void outputTail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tail");
        // The blank lines, including the one with only a tab, are skipped; b, c and d remain, are
        // trimmed and are joined with spaces.
        QTest::newRow("last three non-empty lines") << "a\n\n   b   \n\t\nc\nd"
                                                    << "b c d";
        QTest::newRow("fewer lines") << "only\n"
                                     << "only";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("long line") << QString(500, 'x') << QString(300, 'x');
        QTest::newRow("no-break space trimmed") << QString::fromUtf8("\u00a0x\u00a0\n") << "x";
        // Only a bare line feed splits, so a and b stay one line with the pair still inside.
        QTest::newRow("carriage return and line feed do not split") << "a\r\nb\nc"
                                                                    << "a\r\nb c";
        // The limit is 300 characters counted from the start: 299 times x, then e with its accent
        // as the 300th. That is 301 code units; the accent is not cut off and z is dropped.
        QTest::newRow("characters, not code units")
            << QString(299, 'x') + QString::fromUtf8("e\u0301z") << QString(299, 'x') + QString::fromUtf8("e\u0301");
    }
    void outputTail()
    {
        QFETCH(QString, text);
        QTEST(AC::outputTail(text), "tail");
    }

    void passwordPhrases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("password");
        QTest::newRow("7-Zip wrong password") << "ERROR: Wrong password : a.txt" << true;
        QTest::newRow("upper case") << "ENTER PASSWORD" << true;
        QTest::newRow("passphrase") << "Bad Passphrase" << true;
        QTest::newRow("encrypted") << "Can not open encrypted archive. Wrong password?" << true;
        QTest::newRow("unrar checksum") << "Checksum error in the encrypted file" << true;
        QTest::newRow("7-Zip, archive name first")
            << "ERROR: e.7z : Cannot open encrypted archive. Wrong password?" << true;
        QTest::newRow("unar") << "  s.txt  (3 B)... Failed! (Missing or wrong password)" << true;
        QTest::newRow("bsdtar") << "s.txt: Incorrect passphrase: Unknown error -1" << true;
        QTest::newRow("bsdtar asking on its input") << "Enter passphrase:Enter passphrase:" << true;
        QTest::newRow("missing file") << "No such file or directory" << false;
        QTest::newRow("empty") << "" << false;
        // A damaged archive that holds such a file does not need a password.
        QTest::newRow("file named passwords") << "ERROR: CRC Failed : passwords.txt" << false;
        QTest::newRow("bsdtar, file named password")
            << "bsdtar: secret-password.txt: Truncated input file (needed 512 bytes)" << false;
        // The phrase occurs only inside the name of an entry, so it says nothing about a password.
        QTest::newRow("file named like the message")
            << "ERROR: CRC Failed : docs/wrong password.txt\nSub items Errors: 1" << false;
        // Here the phrase also stands outside the name, and that one counts.
        QTest::newRow("file named like the message, with the real message too")
            << "ERROR: Wrong password : docs/wrong password.txt" << true;
    }
    void passwordPhrases()
    {
        QFETCH(QString, text);
        // The entry is given both with its folder and as a bare file name, since a message may
        // contain either.
        QTEST(AC::isPasswordError(text, {"docs/wrong password.txt", "wrong password.txt"}), "password");
    }

    // Vague means that the text gives no cause beyond the archive not being readable. A failed
    // checksum or an ignored link is a cause worth showing.
    void vagueFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("vague");
        QTest::newRow("bsdtar format") << "bsdtar: Error opening archive: Unrecognized archive format" << true;
        QTest::newRow("bsdtar null") << "bsdtar: (null)" << true;
        QTest::newRow("7-Zip not an archive")
            << "ERROR: x.7z\nx.7z\nOpen ERROR: Cannot open the file as [7z] archive\n\nERRORS:\nIs not archive" << true;
        QTest::newRow("unar") << "Couldn't recognize the archive format." << true;
        // This is the text that a silent failure gets from the runner.
        QTest::newRow("exit code") << "mã 2" << true;
        QTest::newRow("7-Zip dangerous link") << "ERROR: Dangerous link path was ignored : a/b" << false;
        QTest::newRow("checksum") << "ERROR: CRC Failed : a.txt" << false;
    }
    void vagueFailures()
    {
        QFETCH(QString, text);
        QTEST(AC::isVagueFailure(text), "vague");
    }

    void limitsApply()
    {
        // A run past its time says so; a stopped run is a failure.
        AC::ToolLimits limits;
        // A limit of zero has passed as soon as the tool runs, so the test does not wait out the
        // 30 seconds.
        limits.timeout = std::chrono::milliseconds(0);
        const auto late = AC::runTool("/bin/sleep", {"30"}, {}, {}, std::nullopt, limits);
        QVERIFY(!late.ok());
        QCOMPARE(late.error().text(), QStringLiteral("sleep chạy quá lâu nên đã bị dừng"));

        AC::ToolLimits stopping;
        // Asks for a stop at the first check; only the failure matters here, not its text.
        stopping.keepGoing = [] { return false; };
        QVERIFY(!AC::runTool("/bin/sleep", {"30"}, {}, {}, std::nullopt, stopping).ok());
    }

    // Every tool is ended once it and its children hold more than the bound; only the
    // single-threaded tools get it as their address space too (a shell named like one here).
    void memoryBounds()
    {
        test::TestEnvironment env;
        // The tool is recognised by its file name, so a link is enough to make the shell count as
        // single-threaded.
        QVERIFY(QFile::link("/bin/sh", env.path("bsdtar")));
        AC::ToolLimits small;
        // The cast comes before the shift so that the arithmetic is done in 64 bits. 256 MiB is
        // 262144 KiB, the unit in which ulimit -v reports.
        small.memoryLimit = quint64(256) << 20;
        const auto single = AC::runTool(env.path("bsdtar"), {"-c", "ulimit -v"}, {}, {}, std::nullopt, small);
        QCOMPARE(*single, QStringLiteral("262144\n"));
        QCOMPARE(*sh("ulimit -v", std::nullopt, small), QStringLiteral("unlimited\n"));

        // python3 holds 400 MiB against a bound of 256 MiB, and the sleep keeps it there long
        // enough to be noticed.
        const auto filled
            = sh("python3 -c 'import time; b = bytearray(400 << 20); time.sleep(60)'", std::nullopt, small);
        QVERIFY(!filled.ok());
        QCOMPARE(filled.error().text(), AC::notEnoughMemory(quint64(256) << 20).text());
        // The message is the runner's own, so it must not be presented as something the tool said.
        QVERIFY(!filled.error().isToolOutput());
    }

    void listingKeepsOutputApart()
    {
        // What a tool says on standard error never counts as one of its listed names.
        const auto listed = AC::runToolBytes("/bin/sh", {"-c", "echo name; echo warning >&2"}, {}, 1000);
        QVERIFY(listed.ok());
        QCOMPARE(*listed, QByteArray("name\n"));
        // Ten digits and a line end make 11 bytes against a limit of 5. The result is a failure,
        // not the first 5 bytes.
        const auto tooLong = AC::runToolBytes("/bin/sh", {"-c", "echo 0123456789"}, {}, 5);
        QVERIFY(!tooLong.ok()); // a cut listing could hide the one name that matters
        const auto failed = AC::runToolBytes("/bin/sh", {"-c", "echo out; echo why >&2; exit 1"}, {}, 1000);
        // On failure standard error becomes the message and the listed output is left out.
        QCOMPARE(failed.error().text(), QStringLiteral("why\n"));
    }
};

QTEST_GUILESS_MAIN(ArchiveToolRunnerTest)
#include "tst_ArchiveToolRunner.moc"
