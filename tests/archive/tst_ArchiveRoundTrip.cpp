/*
 * Drives archive creation and extraction against real command-line tools and compares what comes
 * back with what went in. Most tests build a small tree in their own temporary environment, pack
 * it, unpack it into a second folder and compare the two as maps from path to contents. Clearing
 * tool paths in an EngineSet steers the same calls through other programs, so the fallbacks are
 * covered too. Other tests feed in damaged or hostile archives, special files and odd names, and
 * check the exact error and that nothing stray stays on disk.
 */
#include "ArchiveCompressor.h"
#include "ArchivePasswordPrompt.h"
#include "ArchiveTools.h"
#include "Engines.h"
#include "MainThread.h"
#include "RawNames.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QtConcurrent>
#include <sys/stat.h>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

// Lets the format travel through QTest's data columns and QFETCH, which store values as
// QVariant-style metatypes. It has to stand outside any namespace.
Q_DECLARE_METATYPE(qb::ArchiveFormat)

namespace {

using test::installedTools;

// The installed tools, or without 7-Zip and unar so that bsdtar and the other tools do the work.
EngineSet enginesWith(bool sevenZip)
{
    // Works on a copy; an empty path is how a tool is marked as not installed.
    EngineSet engines = installedTools();
    if (!sevenZip) {
        engines.sevenZip.clear();
        engines.unar.clear();
    }
    return engines;
}

// The same seed and size give the same bytes again, so expectedTree can rebuild a file's contents
// instead of keeping them. Only whole 32-bit words are filled: use a size divisible by 4, or the
// last one to three bytes stay zero.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// A small tree with Vietnamese names and a nested folder.
QStringList makeFixture(const QString &root)
{
    test::writeFile(root + "/Dữ liệu/Báo cáo Đợt 1.txt", "Xin chào, thế giới\n");
    test::writeFile(root + "/Dữ liệu/con/ảnh.bin", randomBytes(20000, 7));
    // Left out of expectedTree on purpose: a round trip passes only if this file does not come
    // back.
    test::writeFile(root + "/Dữ liệu/.DS_Store", "junk");
    test::writeFile(root + "/ghi chú.txt", "một dòng\n");
    return {root + "/Dữ liệu", root + "/ghi chú.txt"};
}

// Relative path -> contents ("<dir>" for folders).
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    // Hidden entries are listed so that a stray dot file, such as .DS_Store, shows up as a
    // difference. Links to folders are not descended into.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            tree[relative] = "<dir>";
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            tree[relative] = file.readAll();
        }
    }
    return tree;
}

// Must mirror makeFixture, down to the size 20000 and seed 7 of the binary file. Change one and
// the other has to follow. Folders have entries of their own, so a lost or an extra folder also
// fails the comparison.
QMap<QString, QByteArray> expectedTree()
{
    QMap<QString, QByteArray> tree;
    tree["Dữ liệu"] = "<dir>";
    tree["Dữ liệu/Báo cáo Đợt 1.txt"] = "Xin chào, thế giới\n";
    tree["Dữ liệu/con"] = "<dir>";
    tree["Dữ liệu/con/ảnh.bin"] = randomBytes(20000, 7);
    tree["ghi chú.txt"] = "một dòng\n";
    return tree;
}

// Returns only the output and drops the exit status. Callers therefore judge by the text: either a
// name they look for, or no output at all from a tool that is silent on success.
QString listing(const QString &program, const QStringList &arguments)
{
    return QString::fromUtf8(test::runTool(program, arguments).output);
}

// The archive listed by the tool that reads it.
QString listArchive(ArchiveFormat format, const QString &archive)
{
    switch (format) {
    case ArchiveFormat::zip: return listing("/usr/bin/unzip", {"-l", archive});
    case ArchiveFormat::sevenZip:
    case ArchiveFormat::iso: return listing(installedTools().sevenZip, {"l", archive});
    case ArchiveFormat::wim: return listing(installedTools().wimlib, {"dir", archive, "1"});
    // For these two the name check in eachAvailableFormat is met by this constant, and the
    // extraction after it is what proves the contents.
    case ArchiveFormat::tarBr:
    case ArchiveFormat::tarLrz: return QStringLiteral("Báo cáo Đợt 1.txt"); // no lister reads these directly
    default: return listing("/usr/bin/bsdtar", {"-tf", archive});
    }
}

} // namespace

// Holds no state between tests: each one makes its own TestEnvironment, so rows can run alone or
// in any order. The data functions that loop over allArchiveFormats add a row only for formats the
// machine can create, so the number of rows depends on the installed tools.
class ArchiveRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    // Needed even by rows that work without 7-Zip, because passwords and splitVolumes still call
    // the installed one to list or unpack the result.
    void initTestCase() { QVERIFY2(!installedTools().sevenZip.isEmpty(), "7-Zip is needed (scripts/install-deps)"); }

    void eachAvailableFormat_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        for (ArchiveFormat format : allArchiveFormats()) {
            if (isAvailable(format, installedTools()))
                QTest::newRow(qPrintable(rawValue(format))) << format;
        }
    }
    void eachAvailableFormat()
    {
        QFETCH(ArchiveFormat, format);
        test::TestEnvironment env;
        const QStringList sources = makeFixture(env.path("src"));
        QDir().mkpath(env.path("out"));
        AC::Options options;
        options.format = format;
        // The colon in the requested name must come out as an underscore: "Gói: thử" becomes "Gói_
        // thử.zip" for zip.
        const auto produced = AC::create(sources, "Gói: thử", env.path("out"), options, installedTools());
        QVERIFY2(produced.ok(), qPrintable(produced.ok() ? QString() : produced.error().text()));
        QCOMPARE(produced->size(), 1);
        QCOMPARE(QFileInfo(produced->first()).fileName(), "Gói_ thử." + rawValue(format));
        // Compressed tar formats may go through a plain tar; it must not remain beside the result.
        // For the tar format itself that file is the result.
        QVERIFY(!QFileInfo::exists(env.path("out/Gói_ thử.tar")) || format == ArchiveFormat::tar);
        QVERIFY(listArchive(format, produced->first()).contains("Báo cáo Đợt 1.txt"));

        QDir().mkpath(env.path("back"));
        const ArchiveStatus extracted = AC::extract(produced->first(), env.path("back"), std::nullopt, installedTools());
        QVERIFY2(extracted.ok(), qPrintable(extracted.ok() ? QString() : extracted.error().text()));
        // The maps must be equal, not merely overlap, so extra entries fail as surely as missing
        // ones.
        QCOMPARE(treeOf(env.path("back")), expectedTree());
        // No stage or job folder is left behind.
        QCOMPARE(
            QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter("Quillbrook"),
            QStringList());
        // The sources must still be just the folder and the text file, with no working file added
        // next to them.
        QCOMPARE(QDir(env.path("src")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    // A FIFO given as a source, and one inside a chosen folder: no format can hold what they
    // carry, so they are left out, and the result says so.
    void specialSourcesAreLeftOutAndSaid_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        for (ArchiveFormat format : allArchiveFormats()) {
            if (isAvailable(format, installedTools()))
                QTest::newRow(qPrintable(rawValue(format))) << format;
        }
    }
    void specialSourcesAreLeftOutAndSaid()
    {
        QFETCH(ArchiveFormat, format);
        test::TestEnvironment env;
        QStringList sources = makeFixture(env.path("src"));
        // mkfifo takes a path in raw bytes, hence bytesOfName. This FIFO sits inside a chosen
        // folder and is found only by walking it; the next one is passed as a source itself.
        QVERIFY(mkfifo(bytesOfName(env.path("src/Dữ liệu/ống")).constData(), 0644) == 0);
        QVERIFY(mkfifo(bytesOfName(env.path("src/hàng đợi")).constData(), 0644) == 0);
        sources.append(env.path("src/hàng đợi"));
        QDir().mkpath(env.path("out"));
        QList<LiveText> notes;
        AC::Options options;
        options.format = format;
        // The option holds a pointer to the local list, so the list must live as long as options
        // is used for creating.
        options.notes = &notes;
        const auto produced = AC::create(sources, "gói", env.path("out"), options, installedTools());
        QVERIFY2(produced.ok(), qPrintable(produced.ok() ? QString() : produced.error().text()));
        // One note for each FIFO: the nested one and the one given directly.
        QCOMPARE(notes.size(), 2);
        QVERIFY2(textsOf(notes).join('\n').contains("Dữ liệu/ống"), qPrintable(textsOf(notes).join('\n')));
        QVERIFY2(textsOf(notes).join('\n').contains("hàng đợi"), qPrintable(textsOf(notes).join('\n')));

        QDir().mkpath(env.path("back"));
        const ArchiveStatus extracted = AC::extract(produced->first(), env.path("back"), std::nullopt, installedTools());
        QVERIFY2(extracted.ok(), qPrintable(extracted.ok() ? QString() : extracted.error().text()));
        // The FIFOs are the only difference between the source tree and the plain fixture, so
        // leaving them out must give the usual expected tree.
        QCOMPARE(treeOf(env.path("back")), expectedTree());

        // Nothing but special files: nothing to pack, and the message says why.
        const auto nothing = AC::create({env.path("src/hàng đợi")}, "rỗng", env.path("out"), options, installedTools());
        QVERIFY(!nothing.ok());
        QVERIFY2(nothing.error().text().contains("hàng đợi"), qPrintable(nothing.error().text()));
    }

    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        for (ArchiveFormat format : allArchiveFormats()) {
            if (isAvailable(format, installedTools()))
                QTest::newRow(qPrintable(rawValue(format))) << format;
        }
    }
    void namesThatAreNotUtf8()
    {
        // Every file comes back with the bytes of its name, or the format says which name it
        // cannot store; nothing is left out in silence.
        QFETCH(ArchiveFormat, format);
        test::TestEnvironment env;
        const QByteArray src = bytesOfName(env.path("src/Hồ sơ"));
        QVERIFY(QDir().mkpath(env.path("src/Hồ sơ/d")));
        // Plain C file calls take the path as bytes. The names below are not valid UTF-8 and could
        // not pass unchanged through an ordinary QString conversion. Returns false if opening,
        // writing or closing fails.
        const auto put = [](const QByteArray &path, const QByteArray &data) {
            FILE *f = fopen(path.constData(), "wb");
            return f && fwrite(data.constData(), 1, size_t(data.size()), f) == size_t(data.size()) && fclose(f) == 0;
        };
        // A hex escape takes in every hex digit that follows it; here the dot ends it after e9. A
        // name that went on with a letter from a to f would need the literal split in two.
        QVERIFY(put(src + "/caf\xe9.txt", "latin\n"));
        QVERIFY(put(src + "/d/n\xff", "bytes\n"));
        QVERIFY(put(src + "/ok.txt", "ok\n"));
        QDir().mkpath(env.path("out"));
        AC::Options options;
        options.format = format;
        const auto produced = AC::create({env.path("src/Hồ sơ")}, "n", env.path("out"), options, installedTools());
        if (!produced.ok()) {
            // Only wim and rar may refuse such names. For any other format a failure to create is
            // a test failure, and its message is printed.
            QVERIFY2(format == ArchiveFormat::wim || format == ArchiveFormat::rar, qPrintable(produced.error().text()));
            // Either name will do, since the error may stop at whichever file was met first. The
            // byte must appear in readable escaped form, such as \xE9.
            QVERIFY2(produced.error().text().contains("\\xE9") || produced.error().text().contains("\\xFF"),
                     qPrintable(produced.error().text()));
            return;
        }
        QDir().mkpath(env.path("back"));
        const ArchiveStatus extracted = AC::extract(produced->first(), env.path("back"), std::nullopt, installedTools());
        QVERIFY2(extracted.ok(), qPrintable(extracted.ok() ? QString() : extracted.error().text()));
        const QByteArray back = bytesOfName(env.path("back/Hồ sơ"));
        // Counterpart of put, reading by the exact bytes of the name. A file that cannot be opened
        // gives an empty array, which then differs from the expected text, so a missing file fails
        // the comparison.
        const auto read = [](const QByteArray &path) {
            QByteArray data;
            if (FILE *f = fopen(path.constData(), "rb")) {
                char buffer[256];
                size_t n = 0;
                while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                    data.append(buffer, qsizetype(n));
                fclose(f);
            }
            return data;
        };
        QCOMPARE(read(back + "/ok.txt"), QByteArray("ok\n"));
        if (format == ArchiveFormat::iso) {
            // 7-Zip reads the Joliet names, where such bytes became "_"; the files are there.
            QCOMPARE(read(back + "/caf_.txt"), QByteArray("latin\n"));
            QCOMPARE(read(back + "/d/n_"), QByteArray("bytes\n"));
            return;
        }
        QCOMPARE(read(back + "/caf\xe9.txt"), QByteArray("latin\n"));
        QCOMPARE(read(back + "/d/n\xff"), QByteArray("bytes\n"));
    }

    void streamsWithoutSevenZip_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        // These rows are not filtered by isAvailable: where a format cannot be created, its row
        // fails instead of dropping out.
        QTest::newRow("tar.zst") << ArchiveFormat::tarZst;
        QTest::newRow("tar.br") << ArchiveFormat::tarBr;
        QTest::newRow("tar.lrz") << ArchiveFormat::tarLrz;
        QTest::newRow("tar.xz") << ArchiveFormat::tarXz;
    }
    void streamsWithoutSevenZip()
    {
        QFETCH(ArchiveFormat, format);
        test::TestEnvironment env;
        // The same reduced set is used for packing and unpacking, so neither direction can fall
        // back on 7-Zip or unar.
        const EngineSet engines = enginesWith(false);
        const QStringList sources = makeFixture(env.path("src"));
        QDir().mkpath(env.path("out"));
        AC::Options options;
        options.format = format;
        const auto produced = AC::create(sources, "s", env.path("out"), options, engines);
        QVERIFY(produced.ok());
        QDir().mkpath(env.path("back"));
        QVERIFY(AC::extract(produced->first(), env.path("back"), std::nullopt, engines).ok());
        QCOMPARE(treeOf(env.path("back")), expectedTree());
    }

    void singleStreams()
    {
        test::TestEnvironment env;
        // Only 7-Zip is taken away here; unar stays in the set, unlike with enginesWith(false).
        EngineSet engines = installedTools();
        engines.sevenZip.clear();
        QVERIFY(test::writeFile(env.path("notes.txt"), "ghi chú"));
        // -k keeps notes.txt, which the tar below still has to read. Brotli writes notes.txt.br
        // beside it and prints nothing on success, so empty output stands for success.
        QVERIFY(listing(engines.brotli, {"-k", env.path("notes.txt")}).isEmpty());
        // -C makes the entry plain "notes.txt"; with the full path given, the unpacked tree would
        // carry the folders of the test environment as well.
        QVERIFY(listing("/usr/bin/bsdtar", {"-C", env.root(), "-cf", env.path("data.tar"), "notes.txt"}).isEmpty());
        // -q matters for the check: without it zstd reports its result and the output would not be
        // empty.
        QVERIFY(listing(engines.zstd, {"-q", env.path("data.tar"), "-o", env.path("data.tzst")}).isEmpty());
        QDir().mkpath(env.path("a"));
        QDir().mkpath(env.path("b"));
        // A lone compressed file is unpacked under its own name without the suffix: notes.txt.br
        // gives notes.txt.
        QVERIFY(AC::extract(env.path("notes.txt.br"), env.path("a"), std::nullopt, engines).ok());
        QCOMPARE(treeOf(env.path("a")), (QMap<QString, QByteArray>{{"notes.txt", "ghi chú"}}));
        // A .tzst has no ".tar" in its name: it is unpacked by what it holds, not by its name.
        QVERIFY(AC::extract(env.path("data.tzst"), env.path("b"), std::nullopt, engines).ok());
        QCOMPARE(treeOf(env.path("b")), (QMap<QString, QByteArray>{{"notes.txt", "ghi chú"}}));
    }

    void brokenInnerTarIsAFailure()
    {
        test::TestEnvironment env;
        EngineSet engines = installedTools();
        engines.sevenZip.clear();
        // The noise is wrapped in a valid zstd stream, so decompression succeeds and only the
        // reading of the tar inside can fail. That failure must not be lost behind the success of
        // the outer step.
        QVERIFY(test::writeFile(env.path("bad.tar"), randomBytes(4096, 3)));
        QVERIFY(listing(engines.zstd, {"-q", env.path("bad.tar"), "-o", env.path("bad.tar.zst")}).isEmpty());
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(env.path("bad.tar.zst"), env.path("dest"), std::nullopt, engines);
        QVERIFY(!result.ok());
        // Damaged data must not be taken for encrypted data, or the user would be asked for a
        // password that cannot help.
        QVERIFY(!result.error().isNeedsPassword());
        QVERIFY(!result.error().text().isEmpty());
    }

    void passwords_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("withSevenZip");
        QTest::addColumn<bool>("encryptNames");
        QTest::addColumn<QString>("password");
        // 7-Zip takes only ASCII passwords for zip.
        QTest::newRow("7z") << ArchiveFormat::sevenZip << true << false << "mật khẩu 1";
        QTest::newRow("7z with encrypted names") << ArchiveFormat::sevenZip << true << true << "mật khẩu 1";
        QTest::newRow("zip through 7-Zip") << ArchiveFormat::zip << true << false << "mat khau 1";
        QTest::newRow("zip through Info-ZIP") << ArchiveFormat::zip << false << false << "mat khau 1";
    }
    void passwords()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, withSevenZip);
        QFETCH(bool, encryptNames);
        QFETCH(QString, password);
        test::TestEnvironment env;
        const EngineSet engines = enginesWith(withSevenZip);
        const QStringList sources = makeFixture(env.path("src"));
        QDir().mkpath(env.path("out"));
        AC::Options options;
        options.format = format;
        options.password = password;
        options.encryptNames = encryptNames;
        const auto produced = AC::create(sources, "kín", env.path("out"), options, engines);
        QVERIFY2(produced.ok(), qPrintable(produced.ok() ? QString() : produced.error().text()));
        const QString archive = produced->first();
        // The listing is made with a wrong password on purpose, which also keeps 7-Zip from
        // prompting. With plain headers the names show whatever the password is; with encrypted
        // names the header cannot be read and they stay hidden. So the name is expected exactly
        // when encryptNames is false.
        const QString names = listing(installedTools().sevenZip, {"l", "-pnot-it", archive});
        QCOMPARE(names.contains("Báo cáo Đợt 1.txt"), !encryptNames);

        QDir().mkpath(env.path("dest"));
        // All three attempts share one destination. Since the final comparison is exact, anything
        // extra left there by the two failed attempts would show up.
        const ArchiveStatus none = AC::extract(archive, env.path("dest"), std::nullopt, engines);
        QVERIFY(!none.ok());
        // The flag tells the two cases apart: false when no password was given, true when the
        // given one was wrong. The prompt in promptedPasswords receives the same distinction.
        QCOMPARE(none.error(), ArchiveError::needsPassword(false));
        const ArchiveStatus wrong = AC::extract(archive, env.path("dest"), QStringLiteral("sai"), engines);
        QVERIFY(!wrong.ok());
        QCOMPARE(wrong.error(), ArchiveError::needsPassword(true));
        QVERIFY(AC::extract(archive, env.path("dest"), password, engines).ok());
        QCOMPARE(treeOf(env.path("dest")), expectedTree());
    }

    void splitVolumes_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<bool>("withSevenZip");
        QTest::addColumn<QStringList>("suffixes");
        const QStringList numbered{".001", ".002", ".003"};
        QTest::newRow("7z") << ArchiveFormat::sevenZip << true << numbered;
        QTest::newRow("zip through 7-Zip") << ArchiveFormat::zip << true << numbered;
        QTest::newRow("tar.gz") << ArchiveFormat::tarGz << true << numbered;
        QTest::newRow("tar.gz joined without 7-Zip") << ArchiveFormat::tarGz << false << numbered;
        QTest::newRow("tar.zst") << ArchiveFormat::tarZst << true << numbered;
        QTest::newRow("zip through Info-ZIP") << ArchiveFormat::zip << false << QStringList{".z01", ".z02", ""};
    }
    void splitVolumes()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(bool, withSevenZip);
        QFETCH(QStringList, suffixes);
        test::TestEnvironment env;
        const EngineSet engines = enginesWith(withSevenZip);
        // 2500 * 1024 is 2560000 bytes. Parts of 1048576 bytes give two full ones and a rest of
        // 462848, hence the three suffixes in each row. Noise is used so that the compressed tar
        // formats cannot shrink it to fewer parts.
        const QByteArray big = randomBytes(2500 * 1024, 11);
        QVERIFY(test::writeFile(env.path("src/lớn.bin"), big));
        QDir().mkpath(env.path("out"));
        AC::Options options;
        options.format = format;
        // Storing without compression keeps the archive close to the input size, so the number of
        // parts can be foreseen.
        options.method = CompressMethod::store;
        options.splitBytes = 1024 * 1024;
        const auto produced = AC::create({env.path("src/lớn.bin")}, "phần", env.path("out"), options, engines);
        QVERIFY2(produced.ok(), qPrintable(produced.ok() ? QString() : produced.error().text()));
        QStringList names;
        for (const QString &path : *produced)
            names.append(QFileInfo(path).fileName());
        QStringList expected;
        // Numbered parts follow the full name, as in "phần.7z.001", while Info-ZIP's parts replace
        // the extension, as in "phần.z01". Its last part has an empty suffix and is simply
        // "phần.zip".
        for (const QString &suffix : suffixes)
            expected.append(suffix.startsWith(".z") ? "phần" + suffix : "phần." + rawValue(format) + suffix);
        if (format == ArchiveFormat::zip && !withSevenZip)
            expected = QStringList{"phần.z01", "phần.z02", "phần.zip"};
        QCOMPARE(names, expected);

        QDir().mkpath(env.path("dest"));
        // An Info-ZIP split set is opened through its last part, the .zip, which holds the central
        // directory; produced lists .z01 first. Numbered sets are opened through .001.
        const QString first
            = format == ArchiveFormat::zip && !withSevenZip ? env.path("out/phần.zip") : produced->first();
        const ArchiveStatus result = AC::extract(first, env.path("dest"), std::nullopt, engines);
        if (format == ArchiveFormat::zip && !withSevenZip) {
            // bsdtar cannot read a split zip; only 7-Zip can.
            QVERIFY(!result.ok());
            QCOMPARE(result.error().text(),
                     QStringLiteral("File nén nhiều phần này cần 7-Zip để giải nén (sudo apt install 7zip)"));
            // Unpacks into the same folder after the failed attempt, so the tree comparison below
            // also shows that the failure left nothing there.
            QVERIFY(AC::extract(first, env.path("dest"), std::nullopt, installedTools()).ok());
        } else {
            QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().text()));
        }
        QCOMPARE(treeOf(env.path("dest")), (QMap<QString, QByteArray>{{"lớn.bin", big}}));
        // The joined file beside the destination is gone.
        QCOMPARE(QDir(env.root()).entryList({"joined-*"}), QStringList());
    }

    void refusedSplitSizes()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("a.txt"), "a"));
        AC::Options options;
        // An explicit 0 is an error, not a request for a single file; leaving splitBytes unset is
        // how to ask for that.
        options.splitBytes = 0;
        const auto zero = AC::create({env.path("a.txt")}, "a", env.root(), options, installedTools());
        QVERIFY(!zero.ok());
        QCOMPARE(zero.error().text(), QStringLiteral("Dung lượng mỗi phần phải lớn hơn 0"));
        // One byte below the limit: 64 KB is 65536.
        options.splitBytes = 65535;
        const auto tiny = AC::create({env.path("a.txt")}, "a", env.root(), options, installedTools());
        QCOMPARE(tiny.error().text(), QStringLiteral("Mỗi phần phải từ 64 KB trở lên"));
        options.format = ArchiveFormat::dmg; // ignored there; the format's own failure follows
        const auto dmg = AC::create({env.path("a.txt")}, "a", env.root(), options, installedTools());
        QCOMPARE(dmg.error().text(), QStringLiteral("Cần cài thêm công cụ: hdiutil"));
    }

    void creationFailures_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("message");
        // Each message names the tool the user lacks. Those with an apt package come with the
        // install command; aa, a macOS tool, is given by name only.
        QTest::newRow("7z") << ArchiveFormat::sevenZip << "Cần cài 7-Zip để tạo file .7z";
        QTest::newRow("rar") << ArchiveFormat::rar << "Cần cài công cụ RAR để tạo file .rar";
        QTest::newRow("tar.zst") << ArchiveFormat::tarZst << "Cần cài thêm công cụ: sudo apt install zstd";
        QTest::newRow("wim") << ArchiveFormat::wim << "Cần cài thêm công cụ: sudo apt install wimtools";
        QTest::newRow("aar") << ArchiveFormat::aar << "Cần cài thêm công cụ: aa";
    }
    void creationFailures()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, message);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/a.txt"), "a"));
        QDir().mkpath(env.path("out"));
        AC::Options options;
        options.format = format;
        // An empty EngineSet makes the outcome the same on every machine, whatever is installed
        // there.
        const auto result = AC::create({env.path("src/a.txt")}, "a", env.path("out"), options, EngineSet());
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(), message);
        // A failed creation must leave neither a partial archive nor a hidden working file in the
        // output folder, and the next check asks the same of the source folder.
        QCOMPARE(QDir(env.path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(QDir(env.path("src")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"a.txt"});
        QVERIFY(!AC::create({}, "a", env.path("out"), options, EngineSet()).ok());
    }

    void namesThatLookLikeOptions()
    {
        test::TestEnvironment env;
        // Passed bare on a command line, "-rf" would be read as options, and "@list" as a file to
        // take names from by 7-Zip or as an archive to include by bsdtar. Both must be packed as
        // ordinary files.
        QVERIFY(test::writeFile(env.path("src/-rf"), "dash"));
        QVERIFY(test::writeFile(env.path("src/@list"), "at"));
        QDir().mkpath(env.path("out"));
        for (ArchiveFormat format : {ArchiveFormat::tar, ArchiveFormat::zip, ArchiveFormat::sevenZip}) {
            AC::Options options;
            options.format = format;
            const auto produced = AC::create({env.path("src/-rf"), env.path("src/@list")}, rawValue(format),
                                             env.path("out"), options, installedTools());
            QVERIFY2(produced.ok(), qPrintable(produced.ok() ? QString() : produced.error().text()));
            // One destination per format, or the files of an earlier round could hide a failure in
            // a later one.
            const QString dest = env.path("dest-" + rawValue(format));
            QDir().mkpath(dest);
            QVERIFY(AC::extract(produced->first(), dest, std::nullopt, installedTools()).ok());
            QCOMPARE(treeOf(dest), (QMap<QString, QByteArray>{{"-rf", "dash"}, {"@list", "at"}}));
        }
    }

    void linksStayLinks()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("outside/secret.txt"), "secret"));
        QVERIFY(test::writeFile(env.path("src/in/a.txt"), "a"));
        QVERIFY(QFile::link("a.txt", env.path("src/in/link")));
        QDir().mkpath(env.path("out"));
        EngineSet noSevenZip = installedTools();
        noSevenZip.sevenZip.clear();
        AC::Options options;
        // The format stays at its default, and the unzip call below relies on that being zip.
        const auto produced = AC::create({env.path("src/in")}, "l", env.path("out"), options, noSevenZip);
        QVERIFY(produced.ok());
        // -Z -l prints a Unix mode for each entry. A link shows as "lrwx"; a link that was
        // followed would show as a regular file, beginning with "-".
        const QString listed = listing("/usr/bin/unzip", {"-Z", "-l", produced->first()});
        QVERIFY2(listed.contains("lrwx"), qPrintable(listed)); // stored as a link
    }

    void hostileArchivesStayInside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withSevenZip");
        QTest::newRow("zip, 7-Zip") << "zip" << true;
        QTest::newRow("zip, bsdtar") << "zip" << false;
        QTest::newRow("tar, 7-Zip") << "tar" << true;
        QTest::newRow("tar, bsdtar") << "tar" << false;
    }
    void hostileArchivesStayInside()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withSevenZip);
        test::TestEnvironment env;
        const EngineSet engines = enginesWith(withSevenZip);
        // The absolute target lies inside the test environment, so an extraction that did follow
        // it would write where the test can see it and not elsewhere on the machine.
        const QString absolute = env.path("abs-target.txt");
        const QString archive = env.path("evil." + kind);
        // bsdtar keeps ".." and absolute names when told to (-P) and renames entries with -s.
        QVERIFY(test::writeFile(env.path("craft/x"), "x"));
        QVERIFY(test::writeFile(env.path("craft/y"), "x"));
        QVERIFY(test::writeFile(env.path("craft/ok.txt"), "ok"));
        // The bars delimit the patterns because the replacements contain slashes. The anchors keep
        // each rule to one entry: "ok.txt" also contains an x, and without ^ and $ it would be
        // renamed too.
        QStringList arguments{"-C", env.path("craft"),        "-P", "-cf", archive, "-s", "|^x$|../escaped.txt|",
                              "-s", "|^y$|" + absolute + "|", "x",  "y",   "ok.txt"};
        if (kind == "zip")
            arguments.prepend("--format=zip");
        listing("/usr/bin/bsdtar", arguments);
        // Confirms that the crafted name really went into the archive. Had bsdtar cleaned it, the
        // checks below would pass without testing anything.
        QVERIFY(listing("/usr/bin/bsdtar", {"-tf", archive}).contains("../escaped.txt"));
        // The destination sits one level down, so "../escaped.txt" would land in box, where the
        // folder listing below sees it along with any leftover working folder.
        QDir().mkpath(env.path("box/dest"));
        const ArchiveStatus result = AC::extract(archive, env.path("box/dest"), std::nullopt, engines);
        QVERIFY(!QFileInfo::exists(env.path("box/escaped.txt")));
        QVERIFY(!QFileInfo::exists(env.path("escaped.txt")));
        QVERIFY(!QFileInfo::exists(absolute));
        QCOMPARE(QDir(env.path("box")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"dest"});
        // Both outcomes are allowed: refusing the whole archive, or skipping the bad entries. If
        // extraction reports success, though, the harmless file has to be there.
        if (result.ok())
            QVERIFY(treeOf(env.path("box/dest")).contains("ok.txt"));
    }

    void linkPointingOutsideIsRefused()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("t/ok.txt"), "ok"));
        // Two ways out of the destination: an absolute target here, and below a relative one that
        // climbs further than the folder is deep.
        QVERIFY(QFile::link("/etc/passwd", env.path("t/pw")));
        QVERIFY(QFile::link("../../outside", env.path("t/up")));
        listing("/usr/bin/bsdtar", {"-C", env.path("t"), "-cf", env.path("links.tar"), "ok.txt", "pw", "up"});
        const EngineSet noSevenZip = enginesWith(false);
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(env.path("links.tar"), env.path("dest"), std::nullopt, noSevenZip);
        QVERIFY(!result.ok());
        // Only the start of the message is compared, because the archive has two offending links
        // and either could be named.
        QVERIFY(result.error().text().startsWith(QStringLiteral("Không giải nén được file: ")));
        // Refusal is all or nothing: ok.txt, harmless by itself, must not be delivered either.
        QCOMPARE(QDir(env.path("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        // 7-Zip rewrites such links itself; whatever it delivers never leads out.
        const ArchiveStatus sevenZip = AC::extract(env.path("links.tar"), env.path("dest"), std::nullopt, installedTools());
        // exists() follows the link, so one with a missing target counts as absent. For the others
        // canonicalFilePath resolves every link on the way, and the slash after "dest" keeps a
        // sibling whose name merely begins the same from matching.
        if (sevenZip.ok()) {
            for (const char *name : {"pw", "up"}) {
                const QFileInfo link(env.path("dest/") + QLatin1String(name));
                QVERIFY(!link.exists() || link.canonicalFilePath().startsWith(env.path("dest/")));
            }
        }
    }

    void linkLeadingOutThroughAnotherLinkIsRefused()
    {
        // "sub/d" leads back to the top, so "e" ends one level above it although its text
        // reads as if it stayed inside.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("t/ok.txt"), "ok"));
        QDir().mkpath(env.path("t/sub"));
        QVERIFY(QFile::link("..", env.path("t/sub/d")));
        // Read as text, "sub/d/../x" shortens to "sub/x", which is inside. Followed on disk, sub/d
        // leads to the top folder, ".." then steps above it, and x ends up beside the destination.
        // The check therefore has to resolve links as it goes, not just tidy the path.
        QVERIFY(QFile::link("sub/d/../x", env.path("t/e")));
        listing("/usr/bin/bsdtar", {"-C", env.path("t"), "-cf", env.path("chain.tar"), "ok.txt", "sub", "e"});
        const EngineSet noSevenZip = enginesWith(false);
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(env.path("chain.tar"), env.path("dest"), std::nullopt, noSevenZip);
        QVERIFY(!result.ok());
        // Only "e" is named: sub/d points to the top folder itself, which still counts as inside.
        QCOMPARE(result.error().text(), QStringLiteral("Không giải nén được file: e"));
        QCOMPARE(QDir(env.path("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void extractionFailures()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("dest"));
        QVERIFY(test::writeFile(env.path("setup.exe"), "MZ"));
        QVERIFY(test::writeFile(env.path("broken.rar"), "Rar!\x1a\x07\x00 broken"));
        QVERIFY(test::writeFile(env.path("broken.zip"), "not a zip at all"));
        QVERIFY(test::writeFile(env.path("locked.dmg"), QByteArray("encrcdsa") + QByteArray(100, '\0')));
        // With no other tool in the set, the failure on the broken RAR cannot be handed on to
        // unar, and the message should advise installing it.
        EngineSet onlySevenZip;
        onlySevenZip.sevenZip = installedTools().sevenZip;
        EngineSet none;
        QCOMPARE(AC::extract(env.path("setup.exe"), env.path("dest"), std::nullopt, none).error().text(),
                 QStringLiteral("Cần cài thêm công cụ: sudo apt install 7zip"));
        QCOMPARE(AC::extract(env.path("broken.rar"), env.path("dest"), std::nullopt, onlySevenZip).error().text(),
                 QStringLiteral("Không giải nén được file RAR này. Hãy cài unar: sudo apt install unar"));
        const ArchiveStatus zip = AC::extract(env.path("broken.zip"), env.path("dest"), std::nullopt, installedTools());
        // The wording may depend on the tool that failed, so only its limits are checked: some
        // text, and at most 300 characters.
        QVERIFY(!zip.ok() && !zip.error().text().isEmpty() && zip.error().text().size() <= 300);
        QCOMPARE(AC::extract(env.path("locked.dmg"), env.path("dest"), std::nullopt, installedTools()).error().text(),
                 QStringLiteral("Không mở được file DMG"));
        // One look after four failures: none of them may have left anything in the shared
        // destination.
        QCOMPARE(QDir(env.path("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // Working folders have names beginning with a dot, so the Hidden filter is needed for this
        // check to find them.
        QCOMPARE(QDir(env.root()).entryList({".Quillbrook-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    void promptedPasswords_data()
    {
        QTest::addColumn<QStringList>("answers"); // "<cancel>" cancels
        QTest::addColumn<QString>("message"); // empty: success
        // One entry per prompt, true when the answer before it was wrong. Three wrong answers give
        // false, true, true and end the job, so the fourth answer in that row must stay unused.
        QTest::addColumn<QList<bool>>("wrongFlags");
        QTest::newRow("answered") << QStringList{"đúng"} << "" << QList<bool>{false};
        QTest::newRow("wrong, then right") << QStringList{"sai", "đúng"} << "" << QList<bool>{false, true};
        QTest::newRow("cancelled") << QStringList{"<cancel>"} << "Đã huỷ giải nén" << QList<bool>{false};
        QTest::newRow("three wrong answers")
            << QStringList{"a", "b", "c", "never asked"} << "Mật khẩu không đúng" << QList<bool>{false, true, true};
    }
    void promptedPasswords()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        QFETCH(QList<bool>, wrongFlags);
        test::TestEnvironment env;
        const QStringList sources = makeFixture(env.path("src"));
        QDir().mkpath(env.path("out"));
        QDir().mkpath(env.path("dest"));
        AC::Options options;
        options.format = ArchiveFormat::sevenZip;
        options.password = QStringLiteral("đúng");
        const auto produced = AC::create(sources, "hỏi", env.path("out"), options, installedTools());
        QVERIFY(produced.ok());

        QList<bool> asked;
        QStringList names;
        // Captures the local lists by reference, so it must be removed before they go out of
        // scope. It may touch them without a lock because it runs on the main thread, as asserted.
        setArchivePasswordAsker([&](const QString &fileName, bool wrong) -> std::optional<QString> {
            Q_ASSERT(isMainThread());
            names.append(fileName);
            // The number of prompts so far is the index of the next answer: 0 on the first call, 1
            // on the second. It has to be read before the flag is appended.
            const QString answer = answers.value(asked.size());
            asked.append(wrong);
            if (answer == "<cancel>")
                return std::nullopt;
            return answer;
        });
        const QString archive = produced->first();
        const QString dest = env.path("dest");
        // Runs on a worker thread, since the prompt is answered on the main one. The paths are
        // captured by value, so the job does not depend on this function's locals.
        QFuture<ArchiveStatus> job
            = QtConcurrent::run([archive, dest] { return AC::extractAskingPassword(archive, dest, installedTools()); });
        // Keeps processing events while it waits, which lets the main thread serve the prompts.
        // Blocking on job.result() at this point would leave the worker waiting for an answer that
        // could never come.
        QTRY_VERIFY_WITH_TIMEOUT(job.isFinished(), 60000);
        setArchivePasswordAsker({});
        const ArchiveStatus result = job.result();
        QCOMPARE(asked, wrongFlags);
        // The prompt shows the file name alone, without its folder.
        QCOMPARE(names.value(0), QStringLiteral("hỏi.7z"));
        QCOMPARE(result.ok() ? QString() : result.error().text(), message);
        if (message.isEmpty())
            QCOMPARE(treeOf(dest), expectedTree());
    }
};

// Runs with a QCoreApplication and no display, which is enough for the event processing that
// promptedPasswords depends on.
QTEST_GUILESS_MAIN(ArchiveRoundTripTest)
#include "tst_ArchiveRoundTrip.moc"
