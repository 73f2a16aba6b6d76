/*
 * Checks how split archives are recognised, named and put back together. The first tests work on
 * file names: which volume is a continuation, which files of a selection to keep, and what base
 * name remains once suffixes are stripped. The later ones write small or large volumes into a
 * temporary environment and let joinParts concatenate them, starting from the first volume. Name
 * tables live in the _data slots, which Qt Test runs ahead of the slot of the same name.
 */
#include "ArchiveVolumes.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

class ArchiveVolumesTest : public QObject
{
    Q_OBJECT
private slots:
    void secondaryVolumes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secondary");
        QTest::newRow("part1") << "Movie.part1.rar" << false;
        QTest::newRow("part01") << "Movie.part01.rar" << false;
        QTest::newRow("PART2 upper case") << "Movie.PART2.RAR" << true;
        QTest::newRow("001") << "x.7z.001" << false;
        QTest::newRow("002") << "x.7z.002" << true;
        // In this scheme the first volume is the .zip itself, so z01 is already a continuation,
        // unlike .001 in the numbered scheme. The r00 row follows the same idea, with .rar as the
        // first volume.
        QTest::newRow("z01") << "x.z01" << true;
        QTest::newRow("zip") << "x.zip" << false;
        QTest::newRow("r00") << "x.r00" << true;
        QTest::newRow("rar") << "x.rar" << false;
        QTest::newRow("text") << "notes.txt" << false;
        // Numbered volumes start at 001, so 000 does not count as a continuation.
        QTest::newRow("000") << "x.000" << false;
        // The twenty-digit number exceeds the largest unsigned 64-bit value, 18446744073709551615.
        // Such a name must be treated as an ordinary file, not as a later part.
        QTest::newRow("huge part number falls through") << "x.part99999999999999999999.rar" << false;
        // The numbered scheme takes exactly three digits here; a fourth one makes it an ordinary
        // extension.
        QTest::newRow("four digits") << "x.1000" << false;
        // A name is matched to its very end: a line feed after the number is part of another name.
        QTest::newRow("002 and a line feed") << "x.7z.002\n" << false;
        QTest::newRow("part2 and a line feed") << "Movie.part2.rar\n" << false;
        QTest::newRow("z01 and a line feed") << "x.z01\n" << false;
    }
    void secondaryVolumes()
    {
        QFETCH(QString, name);
        QFETCH(bool, secondary);
        QCOMPARE(AC::isSecondaryVolume("/some/folder/" + name), secondary);
    }

    void firstVolumesFilter()
    {
        QCOMPARE(AC::firstVolumes({"/a/x.zip", "/a/x.z01", "/a/x.z02"}), QStringList{"/a/x.zip"});
        // When a selection holds nothing but continuations, it comes back unchanged. Filtering
        // them all out would leave an empty list and nothing to work on.
        QCOMPARE(AC::firstVolumes({"/a/x.z01", "/a/x.z02"}), (QStringList{"/a/x.z01", "/a/x.z02"}));
        QCOMPARE(AC::firstVolumes({"/a/b.7z.001", "/a/b.7z.002", "/a/c.txt"}),
                 (QStringList{"/a/b.7z.001", "/a/c.txt"}));
    }

    void baseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("rar part") << "Movie.part01.rar"
                                  << "Movie";
        QTest::newRow("rar part upper") << "Movie.part3.RAR"
                                        << "Movie";
        // Suffixes come off in layers: backup.tar.gz.001 loses the volume number, then tar.gz goes
        // as one unit, leaving backup.
        QTest::newRow("split tar.gz") << "backup.tar.gz.001"
                                      << "backup";
        QTest::newRow("upper case suffix keeps the stem's case") << "Photos.TAR.GZ"
                                                                 << "Photos";
        QTest::newRow("tar.br") << "x.tar.br"
                                << "x";
        // tar.z is not among the compound suffixes, so just the last extension is removed and
        // x.tar remains.
        QTest::newRow("tar.z") << "x.tar.z"
                               << "x.tar";
        QTest::newRow("other extension") << "report.pdf"
                                         << "report";
        QTest::newRow("no extension") << "README"
                                      << "README";
        QTest::newRow("bare volume") << "x.002"
                                     << "x";
        QTest::newRow("tzst") << "Báo cáo.tzst"
                              << "Báo cáo";
        // A leading dot belongs to the name and does not start an extension; stripping it would
        // leave an empty base name.
        QTest::newRow("hidden name") << ".hidden"
                                     << ".hidden";
    }
    void baseNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(AC::baseName("/f/" + name), base);
    }

    void nameFacts()
    {
        test::TestEnvironment env;
        // Real files are needed here because a plain .zip says nothing about volumes by its name.
        // The answer for x.zip turns from false to true once x.z01 lies beside it.
        QVERIFY(test::writeFile(env.path("x.zip"), "PK"));
        QVERIFY(!AC::isMultiPart(env.path("x.zip")));
        QVERIFY(test::writeFile(env.path("x.z01"), "PK"));
        QVERIFY(AC::isMultiPart(env.path("x.zip")));
        QVERIFY(!AC::isRarFamily(env.path("x.zip")));
        // These names carry their volume number or RAR extension themselves, so no such files have
        // to exist.
        QVERIFY(AC::isMultiPart("/f/a.7z.001"));
        QVERIFY(AC::isMultiPart("/f/a.Part2.RAR"));
        QVERIFY(AC::isRarFamily("/f/a.Part2.RAR"));
        QVERIFY(AC::isRarFamily("/f/a.r07"));
        QVERIFY(!AC::isRarFamily("/f/a.7z"));
        QVERIFY(!AC::isMultiPart("/f/a.rar"));
    }

    void joinStopsAtTheFirstMissingVolume()
    {
        test::TestEnvironment env;
        // The joined file is placed in the parent of the destination, here out and not out/dest,
        // which keeps it from mixing with the extracted content.
        QDir().mkpath(env.path("out/dest"));
        QVERIFY(test::writeFile(env.path("in/x.7z.001"), "one-"));
        QVERIFY(test::writeFile(env.path("in/x.7z.002"), "two-"));
        // Volume 003 is absent, so joining ends after 002 and still reports success. The 004
        // content must not appear in the output.
        QVERIFY(test::writeFile(env.path("in/x.7z.004"), "four"));
        const ArchiveResult<QString> joined = AC::joinParts(env.path("in/x.7z.001"), env.path("out/dest"));
        QVERIFY(joined.ok());
        const QFileInfo file(*joined);
        QCOMPARE(file.absolutePath(), env.path("out"));
        QVERIFY(file.fileName().startsWith("joined-"));
        QVERIFY(file.fileName().endsWith("-x.7z"));
        QFile in(*joined);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("one-two-"));
    }

    void joinLargeVolumesInOrder()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("dest"));
        QByteArray whole;
        for (int n = 1; n <= 3; ++n) {
            // Each part has its own length and letter: 5 MiB plus 1, 2 or 3 bytes of b, c or d.
            // Swapped parts, a lost tail or a repeated block therefore change the result, and the
            // odd lengths do not line up with round buffer sizes.
            const QByteArray part(5 * 1024 * 1024 + n, char('a' + n));
            whole += part;
            // Three-digit padding yields 001, 002 and 003, the form in which volumes are looked
            // up.
            QVERIFY(test::writeFile(env.path(QString::asprintf("big.bin.%03d", n)), part));
        }
        const auto joined = AC::joinParts(env.path("big.bin.001"), env.path("dest"));
        QVERIFY(joined.ok());
        QFile in(*joined);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), whole);
    }

    void joinIntoUnwritableParentFails()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("x.001"), "a"));
        // The parent would be /proc/nonexistent, and folders cannot be created under /proc even by
        // root, so the failure does not depend on the user running the test.
        const auto joined = AC::joinParts(env.path("x.001"), "/proc/nonexistent/dest");
        QVERIFY(!joined.ok());
        QCOMPARE(joined.error().text(), QStringLiteral("Không ghép được các phần của file nén"));
    }
};

QTEST_GUILESS_MAIN(ArchiveVolumesTest)
#include "tst_ArchiveVolumes.moc"
