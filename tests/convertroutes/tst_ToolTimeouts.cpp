/*
 * Checks that time limits grow with the input file's size from a floor of 60 seconds, and that
 * runTool enforces the limit it is given.
 */
#include "Loc.h"
#include "TestEnvironment.h"
#include "ToolRunner.h"
#include "ToolTimeouts.h"

#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

class ToolTimeoutsTest : public QObject
{
    Q_OBJECT
private slots:
    void largerInputsGetMoreTime()
    {
        test::TestEnvironment env;
        const QString small = env.path(QStringLiteral("small.bin"));
        const QString large = env.path(QStringLiteral("large.bin"));
        QVERIFY(test::writeFile(small, "x"));
        QVERIFY(test::writeFile(large, QByteArray(5 * 1024 * 1024, 'x')));
        // Strictly greater: 5 MiB against one byte must give a longer limit, not an equal one.
        QVERIFY(officeTimeout(large) > officeTimeout(small));
        QVERIFY(mediaTimeout(large) > mediaTimeout(small));
        QVERIFY(officeTimeout(small) >= 60s);
        QVERIFY(mediaTimeout(small) >= 60s);
    }

    void aRunPastItsTimeIsStoppedAndSaysSo()
    {
        // The command would take 30 seconds, so only the 100 ms limit can end it early. The
        // message names the tool without its folder.
        const auto error = runTool(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}, 100ms);
        QVERIFY(error);
        QCOMPARE(error->message.text(), QStringLiteral("sleep: chạy quá lâu nên đã bị dừng"));
    }

    void aRunWithinItsTimeIsUntouched()
    {
        QCOMPARE(runTool(QStringLiteral("/bin/true"), {}, {}, {}, 60s), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ToolTimeoutsTest)
#include "tst_ToolTimeouts.moc"
