/*
 * Checks how archive jobs become command lines, comparing argument lists and standard input
 * without starting a tool. A table of rows covers the builders for rar, dmg, aar, 7z, zip, tar,
 * the stream compressors and wim, with jobs made by one helper. The other tests cover the ISO
 * volume name, the choice of an unused archive name, cutting a real file into parts and picking a
 * stream tool by extension.
 */
#include "ArchiveCompressor.h"
#include "ArchiveCreateCommands.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

// Lets a ToolCommand be a column of the test table and be taken out again with QFETCH.
Q_DECLARE_METATYPE(qb::ToolCommand)

namespace {

// Paths and names are fixed so that rows differ in their options alone. One name holds a space and
// accented letters, the other starts with a dash behind "./", which keeps a tool from reading it
// as an option.
AC::CreateJob job(CompressMethod method, std::optional<QString> password = std::nullopt,
                  std::optional<qint64> split = std::nullopt, bool encryptNames = false)
{
    AC::CreateJob j;
    j.itemFolder = "/stage/s";
    j.names = {"Báo cáo", "./-x"};
    j.archive = "/out/A.ext";
    j.baseName = "A";
    j.method = method;
    j.password = std::move(password);
    j.splitBytes = split;
    j.encryptNames = encryptNames;
    return j;
}

} // namespace

class ArchiveCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        QTest::addColumn<ToolCommand>("actual");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("input");
        // The tail shared by the rows whose tool is given the items by name: archive first, then
        // the items. The dmg, aar and wim rows pass the folder /stage/s instead.
        const QStringList names{"/out/A.ext", "Báo cáo", "./-x"};

        // The password is joined to -hp without a space, and the b after 1000 makes the part size
        // a count of bytes.
        QTest::newRow("rar best with password and parts")
            << AC::rarCreateCommand("/r/rar", job(CompressMethod::best, "pw", 1000))
            << (QStringList{"a", "-r", "-ma5", "-idq", "-y", "-m5", "-hppw", "-v1000b"} + names) << "";
        QTest::newRow("rar store") << AC::rarCreateCommand("/r/rar", job(CompressMethod::store))
                                   << (QStringList{"a", "-r", "-ma5", "-idq", "-y", "-m0"} + names) << "";
        QTest::newRow("dmg store ignores parts")
            << AC::dmgCreateCommand("/usr/bin/hdiutil", job(CompressMethod::store, std::nullopt, 5000))
            << QStringList{"create",   "-quiet", "-volname", "A",    "-srcfolder",
                           "/stage/s", "-ov",    "-format",  "UDRO", "/out/A.ext"}
            << "";
        // hdiutil gets the password without a line end, unlike 7z below, because -stdinpass would
        // take the line end as part of it.
        QTest::newRow("dmg fastest with password on input")
            << AC::dmgCreateCommand("/usr/bin/hdiutil", job(CompressMethod::fastest, "pw"))
            << QStringList{"create",       "-quiet",      "-volname", "A",          "-srcfolder",
                           "/stage/s",     "-ov",         "-format",  "UDZO",       "-imagekey",
                           "zlib-level=1", "-encryption", "AES-256",  "-stdinpass", "/out/A.ext"}
            << "pw";
        QTest::newRow("aar good") << AC::aarCreateCommand("/usr/bin/aa", job(CompressMethod::good))
                                  << QStringList{"archive", "-d", "/stage/s", "-o", "/out/A.ext", "-a", "lzma"} << "";
        // A bare -p makes 7z ask for the password, and the line on its input answers. This keeps
        // the password out of the argument list.
        QTest::newRow("7z names encrypted, password on input")
            << AC::sevenZipCreateCommand("/usr/bin/7zz", ArchiveFormat::sevenZip,
                                         job(CompressMethod::normal, "pw", std::nullopt, true))
            << (QStringList{"a", "-t7z", "-mx=5", "-y", "-bso0", "-bsp0", "-snl", "-p", "-mhe=on"} + names) << "pw\n";
        // Without a password there is nothing to encrypt names with, so neither -p nor -mhe=on
        // appears and the input stays empty.
        QTest::newRow("7z encrypt names without password adds nothing")
            << AC::sevenZipCreateCommand("/usr/bin/7zz", ArchiveFormat::sevenZip,
                                         job(CompressMethod::normal, std::nullopt, std::nullopt, true))
            << (QStringList{"a", "-t7z", "-mx=5", "-y", "-bso0", "-bsp0", "-snl"} + names) << "";
        QTest::newRow("zip through p7zip, password on input")
            << AC::sevenZipCreateCommand("/usr/bin/7z", ArchiveFormat::zip, job(CompressMethod::fast, "pw", 2048))
            << (QStringList{"a", "-tzip", "-mx=3", "-y", "-bso0", "-bsp0", "-snl", "-mcu=on", "-p", "-mem=AES256",
                            "-v2048b"}
                + names)
            << "pw\n";
        // The answer to the prompt ends at the first line end, so "a\nb" would arrive as "a". Such
        // a password goes into -p whole, and nothing is put on the input.
        QTest::newRow("a password with a line end stays on the command line")
            << AC::sevenZipCreateCommand("/usr/bin/7zz", ArchiveFormat::sevenZip, job(CompressMethod::normal, "a\nb"))
            << (QStringList{"a", "-t7z", "-mx=5", "-y", "-bso0", "-bsp0", "-snl", "-pa\nb"} + names) << "";
        // 50000 bytes is under 49 KiB, below the 64 KiB that zip takes as its smallest part, so
        // the size is raised to 64k.
        QTest::newRow("Info-ZIP small parts round up to 64k")
            << AC::infoZipCreateCommand("/usr/bin/zip", job(CompressMethod::best, "pw", 50000))
            << (QStringList{"-r", "-X", "-q", "-y", "-9", "-P", "pw", "-s", "64k"} + names) << "";
        // 1500000 / 1024 is 1464.8, rounded down to 1464k, so a part does not grow past the size
        // asked for.
        QTest::newRow("Info-ZIP parts in KiB")
            << AC::infoZipCreateCommand("/usr/bin/zip", job(CompressMethod::store, std::nullopt, 1500000))
            << (QStringList{"-r", "-X", "-q", "-y", "-0", "-s", "1464k"} + names) << "";
        // bzip2 has no level 0, so store falls to its lowest level, while gzip in the next row can
        // really store.
        QTest::newRow("tar.bz2 store is level 1")
            << AC::tarCreateCommand("/usr/bin/bsdtar", ArchiveFormat::tarBz2, job(CompressMethod::store))
            << (QStringList{"--no-mac-metadata", "-c", "-j", "--options", "bzip2:compression-level=1", "-f"} + names)
            << "";
        QTest::newRow("tar.gz store is level 0")
            << AC::tarCreateCommand("/usr/bin/bsdtar", ArchiveFormat::tarGz, job(CompressMethod::store))
            << (QStringList{"--no-mac-metadata", "-c", "-z", "--options", "gzip:compression-level=0", "-f"} + names)
            << "";
        QTest::newRow("tar.lz")
            << AC::tarCreateCommand("/usr/bin/bsdtar", ArchiveFormat::tarLz, job(CompressMethod::good))
            << (QStringList{"--no-mac-metadata", "-c", "--lzip", "--options", "lzip:compression-level=7", "-f"} + names)
            << "";
        // The stream tools compress a tar that already exists. The same letter differs between
        // them: -q silences zstd and lrzip, but for brotli it takes the level, here 4.
        QTest::newRow("zstd") << AC::streamCompressCommand("/usr/bin/zstd", ArchiveFormat::tarZst, "/out/A.tar",
                                                           job(CompressMethod::best))
                              << QStringList{"-q", "-f", "-19", "-T0", "/out/A.tar", "-o", "/out/A.ext"} << "";
        QTest::newRow("brotli") << AC::streamCompressCommand("/usr/bin/brotli", ArchiveFormat::tarBr, "/out/A.tar",
                                                             job(CompressMethod::fast))
                                << QStringList{"-f", "-q", "4", "-o", "/out/A.ext", "/out/A.tar"} << "";
        QTest::newRow("lrzip") << AC::streamCompressCommand("/usr/bin/lrzip", ArchiveFormat::tarLrz, "/out/A.tar",
                                                            job(CompressMethod::normal))
                               << QStringList{"-q", "-f", "-L", "7", "-o", "/out/A.ext", "/out/A.tar"} << "";
        QTest::newRow("wimlib") << AC::wimCreateCommand("/usr/bin/wimlib-imagex", job(CompressMethod::best))
                                << QStringList{"capture", "/stage/s", "/out/A.ext", "A", "--compress=LZMS", "--no-acls"}
                                << "";
        // The program's file name decides the form: wimlib-imagex needs the word capture first,
        // while wimcapture already names the command.
        QTest::newRow("wimcapture takes no command word")
            << AC::wimCreateCommand("/usr/bin/wimcapture", job(CompressMethod::store))
            << QStringList{"/stage/s", "/out/A.ext", "A", "--compress=none", "--no-acls"} << "";
    }
    void commandLines()
    {
        QFETCH(ToolCommand, actual);
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        QCOMPARE(actual.arguments, arguments);
        // A command with no input and one with empty input both count as "" here.
        QCOMPARE(actual.input.value_or(QString()), input);
    }

    void isoVolumeNameIsCut()
    {
        AC::CreateJob j = job(CompressMethod::normal);
        j.baseName = QString(40, 'v');
        const ToolCommand iso = AC::isoCreateCommand("/usr/bin/xorriso", j);
        // Reads the argument that follows -V, where 40 letters must have become 30.
        QCOMPARE(iso.arguments.at(iso.arguments.indexOf("-V") + 1), QString(30, 'v'));
        QVERIFY(iso.workingFolder.isEmpty());
    }

    void outputNamesAndUniqueArchiveName()
    {
        QCOMPARE(AC::outputNames("b", ArchiveFormat::zip),
                 (QStringList{"b.zip", "b.zip.001", "b.part1.zip", "b.part01.zip", "b.part001.zip", "b.z01"}));
        test::TestEnvironment env;
        // A single leftover part is enough to make "b" taken, even with no b.zip beside it. The 7z
        // check gives "b 2" as well, so names of another format count too, while "c" is free and
        // comes back unchanged.
        QVERIFY(test::writeFile(env.path("b.z01"), "x"));
        QCOMPARE(AC::uniqueArchiveName("b", ArchiveFormat::zip, env.root()), QStringLiteral("b 2"));
        QCOMPARE(AC::uniqueArchiveName("b", ArchiveFormat::sevenZip, env.root()), QStringLiteral("b 2"));
        QCOMPARE(AC::uniqueArchiveName("c", ArchiveFormat::zip, env.root()), QStringLiteral("c"));
    }

    void splitIntoParts_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("parts");
        // A count of 0 means the file is left uncut under its own name. 2500 bytes give parts of
        // 1000, 1000 and 500, and 3000 bytes give exactly three, with no empty fourth.
        QTest::newRow("smaller than a part stays whole") << 100 << 1000 << 0;
        QTest::newRow("equal to a part stays whole") << 1000 << 1000 << 0;
        QTest::newRow("rest in the last part") << 2500 << 1000 << 3;
        QTest::newRow("exact multiple") << 3000 << 1000 << 3;
    }
    void splitIntoParts()
    {
        QFETCH(int, size);
        QFETCH(int, part);
        QFETCH(int, parts);
        test::TestEnvironment env;
        QByteArray bytes(size, '\0');
        // The pattern repeats every 256 bytes, which does not divide 1000, so parts that are
        // swapped or written twice would change the joined bytes.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        QVERIFY(test::writeFile(env.path("a.bin"), bytes));
        QVERIFY(AC::splitIntoParts(env.path("a.bin"), part).ok());
        const QStringList names = QDir(env.root()).entryList({"a.bin*"}, QDir::Files, QDir::Name);
        if (parts == 0) {
            QCOMPARE(names, QStringList{"a.bin"});
            return;
        }
        // The filter a.bin* also matches the original, so this count holds only if the uncut file
        // is gone after the split.
        QCOMPARE(names.size(), parts);
        QByteArray joined;
        for (int i = 1; i <= parts; ++i) {
            QFile file(env.path(QString::asprintf("a.bin.%03d", i)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            joined += file.readAll();
        }
        QCOMPARE(joined, bytes);
    }

    void splitWithoutAPartSizeKeepsTheFile()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("a.bin"), "whole"));
        // Neither size can cut a file, so both must give an error and leave a.bin as the folder's
        // one file.
        for (qint64 size : {0, -1}) {
            const ArchiveStatus cut = AC::splitIntoParts(env.path("a.bin"), size);
            QVERIFY(!cut.ok());
            QCOMPARE(cut.error().text(), QStringLiteral("Không chia nhỏ được file nén"));
            QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList{"a.bin"});
        }
    }

    void streamTools()
    {
        EngineSet engines;
        engines.zstd = "/z";
        engines.brotli = "/b";
        QCOMPARE(AC::streamTool("zst", engines), QString("/z"));
        QCOMPARE(AC::streamTool("tzst", engines), QString("/z"));
        QCOMPARE(AC::streamTool("br", engines), QString("/b"));
        // No lrzip path is set, so lrz finds no tool, and gz gets none from the engines set here.
        QVERIFY(!AC::streamTool("lrz", engines));
        QVERIFY(!AC::streamTool("gz", engines));
        engines.sevenZip = "/7";
        // With sevenZip set, zst no longer gets a stream tool, although the zstd path is still
        // there.
        QVERIFY(!AC::streamTool("zst", engines));
    }
};

QTEST_GUILESS_MAIN(ArchiveCommandsTest)
#include "tst_ArchiveCommands.moc"
