/*
 * Checks that settings written by one DefaultsStore are read back by another, and that bad files,
 * links, failed saves and a second writer lose nothing they should keep. Most tests write through
 * one store, or plant a file by hand, then build a fresh store on the same path, so that the
 * answer comes from disk and not from memory. Two helpers build deeply nested lists, as XML and as
 * raw binary, for the depth checks. Each test has its own TestEnvironment and shares no state with
 * the others.
 */
#include "BinaryPlist.h"
#include "DefaultsStore.h"
#include "PlistDepth.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

using namespace qb;

namespace {

// The dictionary is a level of its own, so the list is `levels` + 1 deep.
QByteArray nestedXml(int levels)
{
    return "<plist><dict><key>k</key>" + QByteArray("<array>").repeated(levels)
        + QByteArray("</array>").repeated(levels) + "</dict></plist>";
}

using test::appendBigEndian;

// A binary list of `count` arrays, each holding the next one; the last holds `lastRef` when it
// is not negative (a loop), else nothing.
QByteArray nestedBinary(quint32 count, qint64 lastRef = -1)
{
    QByteArray out("bplist00");
    // Where each object starts, in object order. References are indexes into this list, which is
    // written out as the offset table once the objects are done.
    QList<quint32> offsets;
    for (quint32 i = 0; i < count; ++i) {
        offsets << quint32(out.size());
        // The low half of an array's marker byte is its count: A0 is an empty array, A1 an array
        // of one, followed by one reference.
        const bool last = i + 1 == count;
        if (last && lastRef < 0) {
            out.append(char(0xA0));
            continue;
        }
        out.append(char(0xA1));
        // References are four bytes wide, as the trailer declares. With `count` 3 and `lastRef` 0
        // the three arrays refer to 1, 2 and 0, so the last leads back to the first.
        appendBigEndian(out, last ? quint32(lastRef) : i + 1);
    }
    const quint64 table = quint64(out.size());
    for (quint32 offset : offsets)
        appendBigEndian(out, offset);
    // The trailer is 32 bytes: six zeros, the width of a table offset, the width of a reference,
    // then the number of objects, the root's number and the table's position, eight bytes each. A
    // reader starts from here, so its size and order must hold.
    out.append(QByteArray(6, '\0'));
    out.append(char(4)).append(char(4));
    appendBigEndian(out, quint64(count));
    appendBigEndian(out, quint64(0));
    appendBigEndian(out, table);
    return out;
}

} // namespace

class DefaultsStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void everyTypeSurvivesASecondInstance()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        {
            // This store is gone before `again` is built, so the values below can only come from
            // the file.
            DefaultsStore store(path);
            store.setBool("b", true);
            store.setInteger("i", -42);
            // Past the 32-bit range, so a value narrowed to int on the way would show.
            store.setInteger("big", 9'000'000'000LL);
            store.setDouble("d", 0.85);
            store.setString("s", QStringLiteral("Báo cáo đợt 1"));
            store.setStringList("l", {"a", "", "ç"});
            store.setStringList("empty", {});
            // The length is given because the first byte is zero: read as a C string, these bytes
            // would make an empty array.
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
        // A double without a fraction also reads as an integer, 7.0 as 7, while 2.5 above falls
        // back to 300.
        QTest::newRow("whole double") << QVariant(7.0) << true << qint64(7) << 7.0 << false;
        // A stored false is not taken for the number 0: both number columns keep their defaults.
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
            // The setter follows the variant's type, so that the file holds the value as that type
            // and the reader has to deal with the mismatch.
            switch (stored.typeId()) {
            case QMetaType::QString: writer.setString("k", stored.toString()); break;
            case QMetaType::LongLong: writer.setInteger("k", stored.toLongLong()); break;
            case QMetaType::Double: writer.setDouble("k", stored.toDouble()); break;
            case QMetaType::Bool: writer.setBool("k", stored.toBool()); break;
            // The list row comes here. Its own content is not used, since only its being a list
            // matters.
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

    // Every file that is not a sane settings list is moved aside at start, reported, and the
    // store starts empty, without hanging, crashing or reading without end.
    void unusableFilesAreSetAside_data()
    {
        // A row carries just a name; the file is made in the test, inside that test's own folder,
        // because two kinds are not regular files.
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated xml") << "truncated";
        QTest::newRow("xml 50,000 levels deep") << "deepXml";
        QTest::newRow("binary 100,000 levels deep") << "deepBinary";
        QTest::newRow("binary loop") << "loopBinary";
        // Small on disk, hundreds of megabytes once every reference is copied.
        QTest::newRow("binary: 50,000 keys sharing a 1 MiB text") << "sharedText";
        // Seventeen texts of 1,048,576 bytes make 17,825,792 once read, 1 MiB more than 16 MiB,
        // from a file of little more than 1 MiB.
        QTest::newRow("binary: 17 keys sharing a 1 MiB text") << "sharedTextPast";
        // Keys and arrays count too: 50,000 times 12, and the dictionary, make 600,001 values.
        QTest::newRow("xml: 50,000 keys of 10 values each") << "manyValues";
        QTest::newRow("root is not a dictionary") << "array";
        QTest::newRow("over 16 MB") << "huge";
        // A plain open for reading waits for a writer, and none comes here, so a store that opened
        // the path that way would hang.
        QTest::newRow("fifo") << "fifo";
        // Reading it never reaches an end, and it reports no size that would warn of that.
        QTest::newRow("link to /dev/zero") << "devZero";
    }
    void unusableFilesAreSetAside()
    {
        QFETCH(QString, kind);
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        // mkfifo and symlink do not make missing parent folders.
        QDir().mkpath(env.path("config"));
        const QByteArray encoded = QFile::encodeName(path);
        if (kind == "truncated")
            QVERIFY(test::writeFile(path, "<plist><dict><key>x</key><integer>1</inte"));
        else if (kind == "deepXml")
            QVERIFY(test::writeFile(path, nestedXml(50'000)));
        else if (kind == "deepBinary")
            QVERIFY(test::writeFile(path, nestedBinary(100'000)));
        else if (kind == "loopBinary")
            QVERIFY(test::writeFile(path, nestedBinary(3, 0)));
        else if (kind == "sharedText")
            QVERIFY(test::writeFile(path, test::sharedTextBinary(50'000, 1 << 20)));
        else if (kind == "sharedTextPast")
            QVERIFY(test::writeFile(path, test::sharedTextBinary(17, 1 << 20)));
        else if (kind == "manyValues")
            QVERIFY(test::writeFile(path, test::manyValuesXml(50'000, 10)));
        else if (kind == "array")
            QVERIFY(test::writeFile(path, "<plist><array/></plist>"));
        else if (kind == "huge")
            QVERIFY(test::writeFile(
                path, "<plist><dict><key>k</key><string>" + QByteArray(17 << 20, 'a') + "</string></dict></plist>"));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
        else if (kind == "devZero")
            QCOMPARE(::symlink("/dev/zero", encoded.constData()), 0);

        DefaultsStore store(path);
        // The nested and the huge files hold this key, so finding it would mean that part of a
        // refused file was taken in.
        QVERIFY(store.object("k") == std::nullopt);
        QCOMPARE(store.problem().kind, DefaultsProblem::Kind::setAside);
        QVERIFY(store.problem().path.startsWith(path + ".damaged-"));
        // exists() asks about a link's target, so isSymLink() is asked as well: the link itself
        // being kept is enough.
        QVERIFY(QFileInfo(store.problem().path).exists() || QFileInfo(store.problem().path).isSymLink());
        store.setInteger("x", 2);
        QCOMPARE(DefaultsStore(path).integer("x", 0), qint64(2));
        // In the /dev/zero row the save has to put a real file at the path, not write into the
        // device.
        QVERIFY(!QFileInfo(path).isSymLink());
    }

    void nestingWithinTheCapStillReads()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        // With the dictionary around them, kMaxDepth - 1 arrays are exactly kMaxDepth levels.
        QVERIFY(test::writeFile(path, nestedXml(plist::kMaxDepth - 1)));
        DefaultsStore store(path);
        QCOMPARE(store.problem().kind, DefaultsProblem::Kind::none);
        QVERIFY(store.contains("k"));
        // These lists have no dictionary, so `count` is the whole depth. They go to depthWithin
        // directly because a store sets aside any list whose root is an array, whatever its depth.
        QVERIFY(plist::depthWithin(nestedBinary(plist::kMaxDepth)));
        QVERIFY(!plist::depthWithin(nestedBinary(plist::kMaxDepth + 1)));
    }

    void twoDamagedFilesInOneSecondAreBothKept()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        for (int i = 0; i < 2; ++i) {
            QVERIFY(test::writeFile(path, "damaged " + QByteArray::number(i)));
            // Building the store is enough to move the file aside, which frees the path for the
            // next round. The two names must differ even when both rounds fall in the same second.
            DefaultsStore store(path);
        }
        QCOMPARE(QDir(env.path("config")).entryList({"store.plist.damaged-*"}).size(), 2);
    }

    void aLinkAtThePathIsReplacedNotWrittenThrough()
    {
        test::TestEnvironment env;
        const QString target = env.path("dotfiles/quillbrook.plist");
        const QString path = env.path("config/store.plist");
        {
            DefaultsStore seed(target);
            seed.setInteger("kept", 7);
        }
        // The target's exact bytes, to show later that the save did not even rewrite it with the
        // same values.
        const QByteArray before = [&] {
            QFile f(target);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QDir().mkpath(env.path("config"));
        QVERIFY(QFile::link(target, path));
        DefaultsStore store(path);
        QCOMPARE(store.integer("kept", 0), qint64(7)); // read through the link
        store.setInteger("new", 1);
        QVERIFY(!QFileInfo(path).isSymLink());
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The file that replaced the link carries over what was read through it, not just the key
        // set afterwards.
        QCOMPARE(DefaultsStore(path).integer("kept", 0), qint64(7));
    }

    void aFailedSaveIsReportedOnceAndRetried()
    {
        test::TestEnvironment env;
        // A file where the folder should be: no user, root included, can save there.
        QVERIFY(test::writeFile(env.path("blocked"), "not a folder"));
        const QString path = env.path("blocked/store.plist");
        DefaultsStore store(path);
        // Attached after the store is built, so it counts what the saves report and nothing from
        // loading.
        QSignalSpy problems(&store, &DefaultsStore::problemChanged);
        store.setInteger("a", 1);
        store.setInteger("b", 2);
        // Two saves failed but the problem changed once, so there is one signal.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(store.problem().kind, DefaultsProblem::Kind::writeFailed);
        QVERIFY(!store.lastWriteSucceeded());
        QCOMPARE(store.integer("a", 0), qint64(1));

        QVERIFY(QFile::remove(env.path("blocked")));
        store.setInteger("c", 3);
        // The second signal is the return to no problem.
        QCOMPARE(problems.size(), 2);
        QCOMPARE(store.problem().kind, DefaultsProblem::Kind::none);
        DefaultsStore reread(path);
        // 1 + 2 + 3: the save of "c" also wrote the two values that had failed before. A lost key
        // would read as 0 and lower the sum.
        QCOMPARE(reread.integer("a", 0) + reread.integer("b", 0) + reread.integer("c", 0), qint64(6));
    }

    void twoProcessesSharingTheFileKeepEachOthersKeys()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/store.plist");
        DefaultsStore first(path);
        DefaultsStore second(path); // loaded before the first wrote anything
        first.setInteger("one", 1);
        second.setInteger("two", 2);
        // The file held "one" when `second` last saved, yet the next save by `second` must not
        // bring it back.
        first.remove("one");
        second.setInteger("three", 3);
        DefaultsStore reread(path);
        QVERIFY(!reread.contains("one")); // a removal is carried by the merge
        QCOMPARE(reread.integer("two", 0), qint64(2));
        QCOMPARE(reread.integer("three", 0), qint64(3));
        QCOMPARE(second.integer("two", 0), qint64(2));
    }

    void unwritableFolderKeepsValuesInMemory()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("ro"));
        // The folder can be listed and entered, but no file can be made in it.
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
