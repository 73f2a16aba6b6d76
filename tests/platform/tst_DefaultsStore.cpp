#include "DefaultsStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace qb;

class DefaultsStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void everyTypeSurvivesASecondInstance()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        {
            DefaultsStore store(path);
            store.setBool("b", true);
            store.setInteger("i", -42);
            store.setInteger("big", 9'000'000'000LL);
            store.setDouble("d", 0.85);
            store.setString("s", QStringLiteral("Báo cáo đợt 1"));
            store.setStringList("l", {"a", "", "ç"});
            store.setStringList("empty", {});
            store.setData("data", QByteArray("\x00\x01\xff", 3));
            store.setDictionary("dict", {{"x", 1}, {"y", QStringLiteral("z")}});
            QVERIFY(store.lastWriteSucceeded());
        }
        DefaultsStore again(path);
        QCOMPARE(again.boolValue("b", false), true);
        QCOMPARE(again.integer("i", 0), -42);
        QCOMPARE(again.integer("big", 0), 9'000'000'000LL);
        QCOMPARE(again.doubleValue("d", 0), 0.85);
        QCOMPARE(again.string("s"), QStringLiteral("Báo cáo đợt 1"));
        QCOMPARE(again.stringList("l"), QStringList({"a", "", "ç"}));
        QCOMPARE(again.stringList("empty"), QStringList()); // present, not absent
        QVERIFY(again.stringList("empty").has_value());
        QCOMPARE(again.data("data"), QByteArray("\x00\x01\xff", 3));
        QCOMPARE(again.dictionary("dict").value("y").toString(), QStringLiteral("z"));
    }

    void wrongTypesReadAsTheDefault_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<qint64>("asInteger");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<bool>("hasString");
        // Defaults used below: bool true, integer 300, double 0.5.
        QTest::newRow("text") << QVariant("500") << true << qint64(300) << 0.5 << true;
        QTest::newRow("integer") << QVariant(qint64(500)) << true << qint64(500) << 500.0 << false;
        QTest::newRow("fraction") << QVariant(2.5) << true << qint64(300) << 2.5 << false;
        QTest::newRow("whole double") << QVariant(7.0) << true << qint64(7) << 7.0 << false;
        QTest::newRow("bool") << QVariant(false) << false << qint64(300) << 0.5 << false;
        QTest::newRow("list") << QVariant(QVariantList{1}) << true << qint64(300) << 0.5 << false;
    }
    void wrongTypesReadAsTheDefault()
    {
        QFETCH(QVariant, stored);
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        {
            DefaultsStore writer(path);
            switch (stored.typeId()) {
            case QMetaType::QString: writer.setString("k", stored.toString()); break;
            case QMetaType::LongLong: writer.setInteger("k", stored.toLongLong()); break;
            case QMetaType::Double: writer.setDouble("k", stored.toDouble()); break;
            case QMetaType::Bool: writer.setBool("k", stored.toBool()); break;
            default: writer.setStringList("k", {"x"}); break;
            }
        }
        DefaultsStore reader(path);
        QFETCH(bool, asBool);
        QFETCH(qint64, asInteger);
        QFETCH(double, asDouble);
        QFETCH(bool, hasString);
        QCOMPARE(reader.boolValue("k", true), asBool);
        QCOMPARE(reader.integer("k", 300), asInteger);
        QCOMPARE(reader.doubleValue("k", 0.5), asDouble);
        QCOMPARE(reader.stringIfPresent("k").has_value(), hasString);
        QCOMPARE(reader.integer("missing", 300), qint64(300));
    }

    void damagedFileIsKeptAsideAndReadsEmpty()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        QVERIFY(test::writeFile(path, "<plist><dict><key>x</key><integer>1</inte"));
        DefaultsStore store(path);
        QVERIFY(!store.contains("x"));
        const QStringList aside = QDir(env.path("config")).entryList({"store.plist.damaged-*"});
        QCOMPARE(aside.size(), 1);
        store.setInteger("x", 2); // the store works on from empty
        QCOMPARE(DefaultsStore(path).integer("x", 0), qint64(2));
    }

    void unwritableFolderKeepsValuesInMemory()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("ro"));
        QFile::setPermissions(env.path("ro"), QFile::ReadOwner | QFile::ExeOwner);
        DefaultsStore store(env.path("ro/store.plist"));
        store.setInteger("x", 5);
        QCOMPARE(store.integer("x", 0), qint64(5));
        if (geteuid() != 0) // root writes anywhere
            QVERIFY(!store.lastWriteSucceeded());
    }
};

QTEST_GUILESS_MAIN(DefaultsStoreTest)
#include "tst_DefaultsStore.moc"
