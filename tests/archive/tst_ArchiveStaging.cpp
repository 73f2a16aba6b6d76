/*
 * Checks, on real files in a temporary folder, how items are prepared for packing and how junk is
 * stripped from a tree. The staging tests follow one path: a stage is made beside the first
 * source, its item folder is taken, and the sources are copied there under cleaned names, which
 * are returned in source order. Each test then compares those names with what the disk holds.
 * Links are the recurring concern: they must be kept or dropped as links, never followed to the
 * files they lead to.
 */
#include "ArchiveStaging.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

namespace {

// Hidden and System are needed so that a leftover such as .DS_Store or a dangling link shows up in
// the list. Sorting by name lets the result be compared with a fixed list.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class ArchiveStagingTest : public QObject
{
    Q_OBJECT
private slots:
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("colon and slash") << "a:b/c"
                                         << "a_b_c";
        // One underscore for each mark, none merged: nine marks between ten digits give nine
        // underscores.
        QTest::newRow("all nine marks") << "1\\2/3:4*5?6\"7<8>9|0"
                                        << "1_2_3_4_5_6_7_8_9_0";
        // With its trailing dots gone nothing is left, so the name falls back to the same
        // underscore as the empty one.
        QTest::newRow("only dots") << "..."
                                   << "_";
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("leading dot kept") << ".hidden"
                                          << ".hidden";
        QTest::newRow("trailing dots and spaces") << "name. . ."
                                                  << "name";
        QTest::newRow("tab") << "a\tb"
                             << "a_b";
        // The pair counts as one character, so it gives one underscore and not two.
        QTest::newRow("carriage return and line feed is one") << "a\r\nb"
                                                              << "a_b";
        QTest::newRow("delete stays") << QString("a\x7f") << QString("a\x7f");
        // The letter e followed by U+0301 becomes the single U+00E9, so both spellings of a name
        // end up as the same bytes.
        QTest::newRow("decomposed accent composed") << QString::fromUtf8("Caf"
                                                                         "e\u0301")
                                                    << QString::fromUtf8("Caf\u00e9");
        QTest::newRow("Vietnamese") << QString::fromUtf8("Báo cáo: Đợt 1?") << QString::fromUtf8("Báo cáo_ Đợt 1_");
    }
    void safeFileName()
    {
        QFETCH(QString, name);
        // QTEST compares the result with the column named in its second argument.
        QTEST(AC::safeFileName(name), "safe");
    }

    void toolArgumentNames()
    {
        // A tool would read a leading dash as an option and a leading @ as a list file. Only the
        // first character matters, so a-b@c passes unchanged.
        QCOMPARE(AC::toolArgumentName("-rf"), QStringLiteral("./-rf"));
        QCOMPARE(AC::toolArgumentName("@list"), QStringLiteral("./@list"));
        QCOMPARE(AC::toolArgumentName("a-b@c"), QStringLiteral("a-b@c"));
    }

    void stagingCleansFoldersAndKeepsLinks()
    {
        test::TestEnvironment env;
        const QString src = env.path("src");
        QVERIFY(test::writeFile(src + "/Dự án/.DS_Store", "junk"));
        QVERIFY(test::writeFile(src + "/Dự án/._resource", "junk"));
        QVERIFY(test::writeFile(src + "/Dự án/Icon\r", "junk"));
        QVERIFY(test::writeFile(src + "/Dự án/ghi chú.txt", "keep"));
        // This name and the next both clean to a_b.txt; the count of two below shows that neither
        // replaced the other.
        QVERIFY(test::writeFile(src + "/Dự án/sub/a:b.txt", "colon"));
        QVERIFY(test::writeFile(src + "/Dự án/sub/a_b.txt", "underscore"));
        QVERIFY(test::writeFile(env.path("outside/secret.txt"), "outside"));
        QVERIFY(QFile::link(env.path("outside/secret.txt"), src + "/Dự án/link"));
        // The same junk name is dropped inside a folder but kept when it is itself one of the
        // sources.
        QVERIFY(test::writeFile(src + "/.DS_Store", "chosen on purpose"));
        QVERIFY(test::writeFile(src + "/x:y", "1"));
        QVERIFY(test::writeFile(src + "/x_y", "2"));

        const auto stage = AC::makeStage(src + "/Dự án");
        QVERIFY(stage.ok());
        QCOMPARE(QFileInfo(*stage).absolutePath(), src); // on the sources' file system
        const QString items = AC::itemFolder(*stage);
        const auto names = AC::stageItems({src + "/Dự án", src + "/.DS_Store", src + "/x:y", src + "/x_y"}, items);
        QVERIFY(names.ok());
        // x:y comes first and takes x_y, so the real x_y gets the number.
        QCOMPARE(*names, (QStringList{"Dự án", ".DS_Store", "x_y", "x_y 2"}));
        QCOMPARE(namesIn(items + "/Dự án"), (QStringList{"ghi chú.txt", "link", "sub"}));
        QCOMPARE(namesIn(items + "/Dự án/sub").size(), 2);
        QVERIFY(QFileInfo(items + "/Dự án/link").isSymLink());
        QCOMPARE(QFileInfo(items + "/Dự án/link").symLinkTarget(), env.path("outside/secret.txt"));
        // Removing the stage must delete the link only; the next line checks that its target
        // survived.
        QDir(*stage).removeRecursively();
        QVERIFY(QFile::exists(env.path("outside/secret.txt")));
    }

    void stagingAFolderTogetherWithAnItemInsideIt()
    {
        // The stage lies beside the first source, here inside the second: it must not copy itself.
        test::TestEnvironment env;
        const QString src = env.path("src");
        QVERIFY(test::writeFile(src + "/y/a.txt", "a"));
        const auto stage = AC::makeStage(src + "/y/a.txt");
        QVERIFY(stage.ok());
        const QString items = AC::itemFolder(*stage);
        const auto names = AC::stageItems({src + "/y/a.txt", src}, items);
        // Read before the stage is removed, and the checks come after the removal, because a
        // failed check returns at once and would leave the stage in the source.
        const QStringList inside = namesIn(items + "/src/y");
        QDir(*stage).removeRecursively();
        QVERIFY(names.ok());
        QCOMPARE(*names, (QStringList{"a.txt", "src"}));
        QCOMPARE(inside, QStringList{"a.txt"});
    }

    void stagingAMissingSourceFails()
    {
        test::TestEnvironment env;
        // The item folder exists, so the missing source is the only reason to fail.
        QDir().mkpath(env.path("items"));
        const auto names = AC::stageItems({env.path("gone.txt")}, env.path("items"));
        QVERIFY(!names.ok());
        QVERIFY(!names.error().text().isEmpty());
    }

    void removeJunkStaysInsideTheTree()
    {
        test::TestEnvironment env;
        const QString tree = env.path("tree");
        QVERIFY(test::writeFile(tree + "/.DS_Store", "x"));
        QVERIFY(test::writeFile(tree + "/a/._a.txt", "x"));
        QVERIFY(test::writeFile(tree + "/a/a.txt", "keep"));
        // Junk folders go with all they hold, however deep.
        QVERIFY(test::writeFile(tree + "/__MACOSX/deep/._b", "x"));
        QVERIFY(test::writeFile(env.path("outside/.DS_Store"), "not ours"));
        QVERIFY(test::writeFile(env.path("outside/._c"), "not ours"));
        QVERIFY(QFile::link(env.path("outside"), tree + "/a/linked"));
        QVERIFY(QFile::link(env.path("outside"), tree + "/a/.Trashes")); // junk name, but a link

        AC::removeJunk(tree);
        QCOMPARE(namesIn(tree), QStringList{"a"});
        // The link called .Trashes is gone and the plain link stays; the next check shows that
        // neither was entered, since both junk-named files outside remain.
        QCOMPARE(namesIn(tree + "/a"), (QStringList{"a.txt", "linked"}));
        QCOMPARE(namesIn(env.path("outside")).size(), 2);
    }

    // Passes when the call simply returns.
    void removeJunkOnAMissingFolderDoesNothing() { AC::removeJunk("/nonexistent/folder"); }
};

QTEST_GUILESS_MAIN(ArchiveStagingTest)
#include "tst_ArchiveStaging.moc"
