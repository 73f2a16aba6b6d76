/*
 * Checks unpacking a workbook zip into a stage folder and packing such a folder again. Both
 * functions return no value on success and an error otherwise. The unpack tests create the stage
 * first, then compare the files on disk with what the zip held, or check that a refused zip wrote
 * nothing outside the stage. The last test packs a folder holding a link, then sends the folder
 * without it through both functions.
 */
#include "TestEnvironment.h"
#include "WorkbookPackage.h"
#include "ZipFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace qb;
using test::ZipEntry;

// Lets the list travel in a QVariant, which the test table's column and QFETCH rely on. The macro
// has to stand outside any namespace, hence the full type name.
Q_DECLARE_METATYPE(QList<qb::test::ZipEntry>)

namespace {

// Every item below `root`, relative, sorted.
QStringList tree(const QString &root)
{
    QStringList items;
    // Hidden and System make dot files and dangling links show up too. Links are listed but not
    // entered, since FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, and the callers compare whole lists.
    items.sort();
    return items;
}

} // namespace

class WorkbookPackageTest : public QObject
{
    Q_OBJECT
private slots:
    void plainWorkbookUnpacks()
    {
        test::TestEnvironment env;
        const QString zip = env.path(QStringLiteral("Book.xlsx"));
        // "xl/" has a folder entry of its own while "xl/worksheets" has none, so that folder must
        // be created from its file's path.
        QVERIFY(test::writeZip(zip,
                               {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                {QStringLiteral("xl/"), {}},
                                {QStringLiteral("xl/workbook.xml"), "<workbook/>"},
                                {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet/>"}}));
        const QString stage = env.path(QStringLiteral("stage"));
        QVERIFY(QDir().mkpath(stage));
        QCOMPARE(unpackWorkbook(zip, stage), std::nullopt);
        QCOMPARE(
            tree(stage),
            QStringList({QStringLiteral("[Content_Types].xml"), QStringLiteral("xl"), QStringLiteral("xl/workbook.xml"),
                         QStringLiteral("xl/worksheets"), QStringLiteral("xl/worksheets/sheet1.xml")}));
    }

    void hostileWorkbookIsRefused_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        const ZipEntry part{QStringLiteral("xl/workbook.xml"), "<workbook/>"};
        // An ordinary part comes first, so the zip must be refused even when its earlier entries
        // are fine.
        QTest::newRow("parent folder") << QList<ZipEntry>{part, {QStringLiteral("../escaped.txt"), "x"}};
        // The path begins inside the stage, but the first ".." only undoes "xl" and the second
        // leaves the stage.
        QTest::newRow("parent inside") << QList<ZipEntry>{{QStringLiteral("xl/../../escaped.txt"), "x"}};
        QTest::newRow("absolute") << QList<ZipEntry>{{QStringLiteral("/tmp/escaped.txt"), "x"}};
        // The third value marks a link, with its target as the data. Seen from job/stage/xl,
        // "../../.." is the environment's root, so following the link would put escaped.txt there.
        QTest::newRow("link out") << QList<ZipEntry>{{QStringLiteral("xl/out"), "../../..", true},
                                                     {QStringLiteral("xl/out/escaped.txt"), "x"}};
        QTest::newRow("link to a file") << QList<ZipEntry>{{QStringLiteral("xl/styles.xml"), "/etc/passwd", true}};
    }

    void hostileWorkbookIsRefused()
    {
        QFETCH(QList<ZipEntry>, entries);
        test::TestEnvironment env;
        const QString zip = env.path(QStringLiteral("job/Book.xlsx"));
        // The stage lies two levels down, so the relative escapes in the table still land under
        // the root, where tree() can see them. This call also creates "job", which the zip is
        // written into next.
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("job/stage"))));
        QVERIFY(test::writeZip(zip, entries));
        // Taken once the zip and the empty stage exist, so whatever is new afterwards came from
        // unpacking.
        const QStringList before = tree(env.root());
        QVERIFY(unpackWorkbook(zip, env.path(QStringLiteral("job/stage"))).has_value());
        // Nothing outside the stage, and no link anywhere.
        const QStringList after = tree(env.root());
        for (const QString &item : after) {
            // Parts written inside the stage before the refusal are allowed to remain.
            QVERIFY2(before.contains(item) || item.startsWith(QStringLiteral("job/stage/")), qPrintable(item));
            QVERIFY2(!QFileInfo(env.path(item)).isSymLink(), qPrintable(item));
        }
        // The absolute path lies outside the environment, where the tree comparison can't notice
        // it.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped.txt")));
    }

    void sizesAreCapped_data()
    {
        QTest::addColumn<int>("entryBytes");
        QTest::addColumn<int>("totalBytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("refused");
        // The zip holds two parts of 1000 bytes, 2000 in total. Limits equal to those sizes still
        // pass, and the next two rows show that one byte less is refused.
        QTest::newRow("within") << 1000 << 2000 << 3 << false;
        QTest::newRow("one part too big") << 999 << 2000 << 3 << true;
        QTest::newRow("total too big") << 1000 << 1999 << 3 << true;
        // Both size limits would pass here; two parts against a limit of one is the sole reason to
        // refuse.
        QTest::newRow("too many parts") << 1000 << 2000 << 1 << true;
    }

    void sizesAreCapped()
    {
        QFETCH(int, entryBytes);
        QFETCH(int, totalBytes);
        QFETCH(int, entries);
        QFETCH(bool, refused);
        test::TestEnvironment env;
        const QString zip = env.path(QStringLiteral("Book.xlsx"));
        QVERIFY(test::writeZip(
            zip, {{QStringLiteral("a.xml"), QByteArray(1000, 'a')}, {QStringLiteral("b.xml"), QByteArray(1000, 'b')}}));
        const QString stage = env.path(QStringLiteral("stage"));
        QVERIFY(QDir().mkpath(stage));
        QCOMPARE(unpackWorkbook(zip, stage, {entryBytes, totalBytes, entries}).has_value(), refused);
    }

    void packStoresLinksAsLinks()
    {
        test::TestEnvironment env;
        const QString stage = env.path(QStringLiteral("stage"));
        QVERIFY(test::writeFile(stage + QStringLiteral("/xl/workbook.xml"), "<workbook/>"));
        QVERIFY(test::writeFile(stage + QStringLiteral("/[Content_Types].xml"), "<Types/>"));
        // The link points at a real folder, so a packer that followed it would bring that folder's
        // files into the zip.
        QVERIFY(QFile::link(QStringLiteral("/etc"), stage + QStringLiteral("/xl/etc")));
        const QString out = env.path(QStringLiteral("Book.xlsx"));
        QCOMPARE(packWorkbook(stage, out), std::nullopt);
        // The exact listing proves the link became a single entry with nothing beneath it.
        QCOMPARE(test::zipListing(out),
                 QStringList({QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/"),
                              QStringLiteral("xl/etc -> /etc"), QStringLiteral("xl/workbook.xml")}));

        // And the packed workbook unpacks to the same parts, once the link is gone.
        QVERIFY(QFile::remove(stage + QStringLiteral("/xl/etc")));
        QCOMPARE(packWorkbook(stage, env.path(QStringLiteral("Again.xlsx"))), std::nullopt);
        const QString again = env.path(QStringLiteral("again"));
        QVERIFY(QDir().mkpath(again));
        QCOMPARE(unpackWorkbook(env.path(QStringLiteral("Again.xlsx")), again), std::nullopt);
        // This compares names and folders, not the contents of the parts.
        QCOMPARE(tree(again), tree(stage));
    }
};

QTEST_GUILESS_MAIN(WorkbookPackageTest)
#include "tst_WorkbookPackage.moc"
