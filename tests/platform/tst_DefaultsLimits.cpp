#include "BinaryPlist.h"
#include "DefaultsStore.h"
#include "PlistDepth.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace qb;

// Settings files just within what a settings file may expand to still read whole.
class DefaultsLimitsTest : public QObject
{
    Q_OBJECT
private slots:
    void listsJustWithinTheLimitsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lastKey");
        // 15 references to a text of 1 MiB and a little less: just under the byte limit.
        QTest::newRow("binary: 15 keys sharing a text") << test::sharedTextBinary(15, (1 << 20) + 8000) << "k14";
        // A dictionary, 9,999 keys and 9,999 arrays of 8 values: 99,991 values, under the count.
        QTest::newRow("xml: 99,991 values") << test::manyValuesXml(9'999, 8) << "k9998";
    }
    void listsJustWithinTheLimitsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lastKey);
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        QVERIFY(test::writeFile(path, bytes));
        DefaultsStore store(path);
        QCOMPARE(store.problem().kind, DefaultsProblem::Kind::none);
        QVERIFY(store.contains(lastKey));
        QVERIFY(store.contains("k0"));
    }
};

QTEST_GUILESS_MAIN(DefaultsLimitsTest)
#include "tst_DefaultsLimits.moc"
