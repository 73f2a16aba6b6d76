#include "ArchiveToolRunner.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTest>
#include <QtConcurrent>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

namespace {

ArchiveResult<QString> sh(const QString &script, const std::optional<QString> &input = std::nullopt)
{
    return AC::runTool("/bin/sh", { "-c", script }, {}, {}, input);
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
        QTest::newRow("output merged in order") << "echo a; echo b >&2; echo c" << true << "a\nb\nc\n";
        QTest::newRow("silent failure") << "exit 2" << false << "mã 2";
        QTest::newRow("failure keeps the whole output") << "echo one; echo two >&2; exit 1" << false << "one\ntwo\n";
        QTest::newRow("environment") << "echo \"$COPYFILE_DISABLE $LC_ALL\"" << true << "1 C.UTF-8\n";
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
        QCOMPARE(ok ? *result : result.error().text(), text);
    }

    void bigOutputIsCapped()
    {
        const auto result = sh("head -c 100000 /dev/zero | tr '\\0' y; exit 1");
        QVERIFY(!result.ok());
        const QString text = result.error().text();
        QVERIFY(text.size() >= 60000);
        QVERIFY(text.size() <= 60000 + 65536);
        QVERIFY(text.startsWith("yyyy"));
    }

    void cannotStart()
    {
        const auto missing = AC::runTool("/nonexistent/bin/7zz", { "x" });
        QVERIFY(!missing.ok());
        QCOMPARE(missing.error().text(), QStringLiteral("Không chạy được 7zz"));
        QVERIFY(!missing.error().isNeedsPassword());
    }

    void inputAndFolder()
    {
        test::TestEnvironment env;
        const auto echoed = sh("cat; pwd", QStringLiteral("mật khẩu"));
        QVERIFY(echoed.ok());
        QVERIFY(echoed->startsWith(QStringLiteral("mật khẩu/"))); // no line end added
        const auto inFolder = AC::runTool("/bin/pwd", {}, env.root());
        QCOMPARE(inFolder->trimmed(), QDir(env.root()).canonicalPath());
    }

    void severalRunsAtOnce()
    {
        QList<int> numbers { 1, 2, 3, 4, 5, 6, 7, 8 };
        const QStringList outputs = QtConcurrent::blockingMapped(numbers, [](int n) {
            const auto r = sh(QStringLiteral("echo %1; exit %2").arg(n).arg(n % 2));
            return r.ok() ? *r : r.error().text();
        });
        for (int n : numbers)
            QCOMPARE(outputs[n - 1], QString::number(n) + '\n');
    }

    void outputTail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tail");
        QTest::newRow("last three non-empty lines")
            << "a\n\n   b   \n\t\nc\nd" << "b c d";
        QTest::newRow("fewer lines") << "only\n" << "only";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("long line") << QString(500, 'x') << QString(300, 'x');
        QTest::newRow("no-break space trimmed") << QString::fromUtf8("\u00a0x\u00a0\n") << "x";
        QTest::newRow("carriage return and line feed do not split") << "a\r\nb\nc" << "a\r\nb c";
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
        QTest::newRow("missing file") << "No such file or directory" << false;
        QTest::newRow("empty") << "" << false;
    }
    void passwordPhrases()
    {
        QFETCH(QString, text);
        QTEST(AC::isPasswordError(text), "password");
    }
};

QTEST_GUILESS_MAIN(ArchiveToolRunnerTest)
#include "tst_ArchiveToolRunner.moc"
