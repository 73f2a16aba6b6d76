/*
 * Builds real archives with the command line tools zip, 7z, bsdtar and touch, then checks what
 * FolderScanner lists and extracts from them. A test creates a TestEnvironment, writes a small
 * tree below it, runs an archiver inside that tree so that stored names are relative, and hands
 * the resulting file to listArchive or extractEntry as a URL. Damaged input is made by cutting or
 * inventing the bytes. Expected texts are Vietnamese, and extraction tests also look at the folder
 * that extractionFolder names, because successful extractions stay there and failed ones must
 * leave nothing.
 */
#include "FolderScanner.h"
#include "PrivateTemp.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

using namespace qb;

namespace {

// Runs an archiver in `folder`, as the program runs archive tools (UTF-8 locale, no shell).
bool run(const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so the archivers treat the Vietnamese
    // file name in the tree as UTF-8 whatever locale the machine has.
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A program that cannot be started also ends up here, because waitForFinished then returns
    // false. The exit status is tested before the exit code, since the code means nothing after a
    // crash. Two minutes is the longest wait.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

// docs/readme.md (6 bytes), docs/sub/deep.txt (5), b.txt (2), "Ảnh đẹp.txt" (2).
QString makeTree(const test::TestEnvironment &env)
{
    const QString tree = env.path("tree");
    test::writeFile(tree + "/docs/readme.md", "hello\n");
    test::writeFile(tree + "/docs/sub/deep.txt", "deep\n");
    test::writeFile(tree + "/b.txt", "b\n");
    test::writeFile(tree + "/Ảnh đẹp.txt", "v\n");
    return tree;
}

// Names the top of the tree for the archivers one by one instead of ".", so no entry for the top
// level itself is stored. The order differs from the sorted listing on purpose of the comparison:
// a listing that merely echoed the archive would put docs first.
const QStringList kTreeTop = {"docs", "b.txt", "Ảnh đẹp.txt"};

// Keeps the rows in the order of the result, so comparing the list checks sorting as well as
// content.
QStringList paths(const PreviewResult &result)
{
    QStringList list;
    for (const PreviewItem &item : result.items)
        list << item.relativePath;
    return list;
}

// Gives a null string when the file cannot be opened, which makes a comparison with the expected
// text fail instead of stopping the test here.
QString readAll(const QUrl &url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts hidden files too, so a partial file with a leading dot would be noticed. Folders are not
// reported: an empty list means no file remains, not that the folder itself is empty.
QStringList filesBelow(const QString &folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << it.next();
    return list;
}

// Creates empty files for the half-open range from..to, so 0 and 8000 give e0 to e7999. A failing
// QVERIFY leaves this helper alone; the calling test goes on, though Qt Test has already recorded
// the failure.
void makeManyFiles(const QString &folder, int from, int to)
{
    QDir().mkpath(folder);
    for (int i = from; i < to; ++i)
        QVERIFY(test::writeFile(QString("%1/e%2").arg(folder).arg(i), QByteArray()));
}

// Moves access and modification time back by the given number of seconds. AT_SYMLINK_NOFOLLOW
// makes the change apply to the path itself. Call it after the last write to the path, because
// writing a file, or adding one to a folder, sets the modification time to now again.
void setAge(const QString &path, int seconds)
{
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-seconds);
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

class ArchiveReaderTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row stores the same tree through another tool, so a single set of expectations covers
    // all four formats. The output name starts with "../" because run works inside the tree, and
    // the archive must not end up among the files it packs.
    void listsEachFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("zip") << "a.zip"
                             << "zip" << QStringList{"-r", "-q", "../a.zip"} + kTreeTop;
        QTest::newRow("7z") << "a.7z"
                            << "7z" << QStringList{"a", "-bd", "-bso0", "-bsp0", "../a.7z"} + kTreeTop;
        QTest::newRow("tar.gz") << "a.tar.gz"
                                << "bsdtar" << QStringList{"-czf", "../a.tar.gz"} + kTreeTop;
        QTest::newRow("tar.zst") << "a.tar.zst"
                                 << "bsdtar" << QStringList{"--zstd", "-cf", "../a.tar.zst"} + kTreeTop;
    }
    void listsEachFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        QVERIFY(run(tree, program, arguments));
        const QUrl archive = QUrl::fromLocalFile(env.path(name));

        const PreviewResult result = FolderScanner::listArchive(archive, FolderScanner::kArchiveEntryLimit);
        // The second argument is evaluated even when the check passes, hence value_or instead of
        // reading an optional that may be empty.
        QVERIFY2(!result.errorMessage, qPrintable(result.errorMessage.value_or(QString())));
        // Rows are sorted by name without putting folders first, unlike a scanned folder: "b.txt"
        // stands before "docs". The parent row still comes before its children.
        QCOMPARE(paths(result),
                 QStringList({"Ảnh đẹp.txt", "b.txt", "docs", "docs/readme.md", "docs/sub", "docs/sub/deep.txt"}));
        QCOMPARE(result.title, name);
        QCOMPARE(result.sourceURL, archive);
        QVERIFY(result.isArchive && !result.isPasswordProtected && !result.truncated);
        QCOMPARE(result.fileCount, 4);
        QCOMPARE(result.folderCount, 2);
        // The sum of the sizes after unpacking: 6 + 5 + 2 + 2 = 15. The two folders add nothing.
        QCOMPARE(result.totalBytes, qint64(15));
        QCOMPARE(result.subtitle, QString("4 tệp • 2 thư mục • 15 byte sau giải nén"));

        // Index 4 is "docs/sub" in the order checked above. Depth counts the folders above a row,
        // so "docs/sub" has depth 1 and "docs/sub/deep.txt" has depth 2.
        const PreviewItem &folder = result.items[4];
        QVERIFY(folder.isDirectory);
        QCOMPARE(folder.name, QString("sub"));
        QCOMPARE(folder.depth, 1);
        const PreviewItem &file = result.items[5];
        QCOMPARE(file.name, QString("deep.txt"));
        QCOMPARE(file.depth, 2);
        QCOMPARE(file.size, qint64(5));
        QVERIFY(file.modified.has_value());
        // An entry inside an archive has no file on disk yet, so there is no real URL until
        // extractEntry makes one.
        QVERIFY(!file.realURL);
        QCOMPARE(result.items[0].name, QString("Ảnh đẹp.txt"));
    }

    void rowsFollowTheStoredEntries()
    {
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        // Added beside the tree for the tar below; the zip names docs alone, so this file does not
        // appear in the first listing.
        test::writeFile(tree + "/x/y", "y");
        // No folder entries (-D): the files appear at their depth without a parent row.
        QVERIFY(run(tree, "zip", {"-r", "-q", "-D", "../nodirs.zip", "docs"}));
        PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("nodirs.zip")), 100);
        QCOMPARE(paths(result), QStringList({"docs/readme.md", "docs/sub/deep.txt"}));
        // Folders are counted from stored entries, not derived from the paths of the files, so
        // docs and docs/sub count for nothing here.
        QCOMPARE(result.folderCount, 0);

        // "./x/y" lies in the archive's top level as "x/y"; an entry dated 1970 has no date.
        QVERIFY(run(tree, "touch", {"-d", "@0", "x/y"}));
        // Naming the file alone stores no entry for "." or "x", which leaves one row of depth 1
        // without a parent.
        QVERIFY(run(tree, "bsdtar", {"-cf", "../dot.tar", "./x/y"}));
        result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("dot.tar")), 100);
        QCOMPARE(paths(result), QStringList({"x/y"}));
        QCOMPARE(result.items[0].depth, 1);
        QCOMPARE(result.items[0].name, QString("y"));
        QVERIFY(!result.items[0].modified);
    }

    // An archive of "." stores "./" and "./…" names: "./" is the top level, never a folder ".".
    void dotFolderIsTheTopLevel()
    {
        test::TestEnvironment env;
        const QString tree = env.path("tree");
        test::writeFile(tree + "/x/y.txt", "why\n");
        test::writeFile(tree + "/z.txt", "z");
        QVERIFY(run(tree, "bsdtar", {"-czf", "../dot.tar.gz", "."}));
        const QUrl archive = QUrl::fromLocalFile(env.path("dot.tar.gz"));
        const PreviewResult result = FolderScanner::listArchive(archive, 100);
        QStringList rows;
        for (const PreviewItem &item : result.items)
            rows << QStringLiteral("%1 %2 %3").arg(item.relativePath, item.name).arg(item.depth);
        // Sorting here makes the check independent of the listing order. A space sorts before a
        // slash, so "x x 0" comes before "x/y.txt y.txt 1".
        rows.sort();
        QCOMPARE(rows, QStringList({"x x 0", "x/y.txt y.txt 1", "z.txt z.txt 0"}));
        // The archive holds two folder entries, "./" and "./x/", but the top level is neither a
        // row nor counted.
        QCOMPARE(result.folderCount, 1);
        QCOMPARE(result.fileCount, 2);
        // The path is given as the listing shows it, while the archive stores "./x/y.txt". Both
        // calls must reduce stored names in the same way, or a listed row could not be opened.
        const auto extracted = FolderScanner::extractEntry("x/y.txt", archive);
        QVERIFY(extracted);
        QCOMPARE(readAll(*extracted), QString("why\n"));
    }

    void emptyArchiveIsNotAnError()
    {
        test::TestEnvironment env;
        // The end-of-central-directory record alone: a zip with no entries.
        QVERIFY(test::writeFile(env.path("empty.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
        const PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("empty.zip")), 100);
        QVERIFY(!result.errorMessage);
        QVERIFY(result.items.isEmpty() && !result.truncated);
        QCOMPARE(result.subtitle, QString("0 tệp • 0 thư mục • 0 KB sau giải nén"));
    }

    // The two rows lie on either side of the limit: reaching it exactly must not be reported as a
    // shortened list, going beyond it must.
    void entryLimit_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("exactly the limit") << 8000 << false;
        QTest::newRow("above the limit") << 9000 << true;
    }
    void entryLimit()
    {
        QFETCH(int, entries);
        QFETCH(bool, truncated);
        test::TestEnvironment env;
        makeManyFiles(env.path("many"), 0, entries);
        QVERIFY(run(env.path("many"), "bsdtar", {"-cf", "../many.tar", "."}));
        // bsdtar stores "." itself as an entry: read like any other, but the top level is no row.
        const int limit = FolderScanner::kArchiveEntryLimit + 1;
        const PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("many.tar")), limit);
        QCOMPARE(result.items.size(), qMin(entries, limit - 1));
        QCOMPARE(result.truncated, truncated);
        QCOMPARE(result.subtitle.endsWith(" (đã rút gọn)"), truncated);
        // Counts describe the rows that are shown, not the whole archive, so they still add up
        // after the list was shortened.
        QCOMPARE(result.fileCount + result.folderCount, result.items.size());
    }

    void encryptedArchives()
    {
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        // This kind of zip encrypts the data of the entries but leaves their names readable, so a
        // listing is still possible.
        QVERIFY(run(tree, "zip", {"-q", "-P", "secret", "../enc.zip", "docs/readme.md", "b.txt"}));
        PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("enc.zip")), 100);
        QVERIFY(result.isPasswordProtected);
        QVERIFY(!result.errorMessage);
        QCOMPARE(paths(result), QStringList({"docs/readme.md", "b.txt"})); // archive order, not sorted
        // For a protected archive the summary stays empty and the counts and total stay 0,
        // although the rows are there. Code that shows the result has to look at
        // isPasswordProtected rather than at the counts.
        QCOMPARE(result.subtitle, QString());
        QCOMPARE(result.fileCount + result.folderCount, 0);
        QCOMPARE(result.totalBytes, qint64(0));

        // Encrypted names: nothing can be read at all.
        QVERIFY(run(tree, "7z", {"a", "-bd", "-bso0", "-bsp0", "-psecret", "-mhe=on", "../enc.7z", "b.txt"}));
        result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("enc.7z")), 100);
        QVERIFY(result.isPasswordProtected);
        QVERIFY(result.items.isEmpty());

        // The data of an encrypted entry cannot be read: no file, nothing left behind.
        QVERIFY(!FolderScanner::extractEntry("b.txt", QUrl::fromLocalFile(env.path("enc.zip"))));
        // extractionFolder returns an optional, so it is checked before the folder is searched for
        // leftovers.
        const auto folder = FolderScanner::extractionFolder();
        QVERIFY(folder);
        QCOMPARE(filesBelow(*folder), QStringList());
    }

    // The rows cover the words that mark an encryption error in English and Vietnamese, in mixed
    // upper and lower case. The row "other" shows that an ordinary read error is not taken for
    // one.
    void encryptionErrorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("encryption");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("passphrase in capitals") << "PASSPHRASE REQUIRED" << true;
        QTest::newRow("password") << "Incorrect password" << true;
        QTest::newRow("encrypted") << "Encrypted file is unsupported" << true;
        QTest::newRow("vietnamese") << "Tệp đã Mã hoá" << true;
        QTest::newRow("other") << "Truncated input file" << false;
    }
    void encryptionErrorTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, encryption);
        // A null text in the table stands for no message at all, which must count as no encryption
        // error.
        const std::optional<QString> value = text.isNull() ? std::nullopt : std::optional<QString>(text);
        QCOMPARE(FolderScanner::isEncryptionError(value), encryption);
    }

    void corruptArchiveIsUnreadable()
    {
        test::TestEnvironment env;
        QByteArray noise(4096, '\0');
        // The fixed seed yields the same 4096 bytes on each run, so the outcome cannot change from
        // one run to the next.
        QRandomGenerator generator(7);
        for (char &c : noise)
            c = char(generator.bounded(256));
        QVERIFY(test::writeFile(env.path("noise.zip"), noise));
        const PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("noise.zip")), 100);
        QVERIFY(result.errorMessage && !result.errorMessage->isEmpty());
        QVERIFY(result.items.isEmpty());
        // Noise has to be told apart from the two other results without a full list: a protected
        // archive and one cut at the row limit.
        QVERIFY(!result.isPasswordProtected && !result.truncated);
        QCOMPARE(result.subtitle, QString());
        QVERIFY(!FolderScanner::extractEntry("b.txt", QUrl::fromLocalFile(env.path("noise.zip"))));
    }

    void listingOutOfTimeIsUnreadable()
    {
        // A listing that runs out of time stops at the library's next read and says why.
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        QVERIFY(run(tree, "bsdtar", {"-czf", "../t.tar.gz", "."}));
        const QUrl archive = QUrl::fromLocalFile(env.path("t.tar.gz"));
        // A limit of 0 milliseconds has run out before the first read, so the result does not
        // depend on the speed of the machine. The shared library binding is passed just to reach
        // the parameter behind it.
        const PreviewResult late
            = FolderScanner::listArchive(archive, 100, LibarchiveBinding::shared(), std::chrono::milliseconds(0));
        QCOMPARE(late.errorMessage, std::optional<QString>("Không đọc xong file nén trong thời gian cho phép"));
        QVERIFY(late.items.isEmpty());
        QVERIFY(!late.isPasswordProtected);
        // The same archive lists completely with the default time, which shows that the message
        // above came from the time limit and not from the file. The rows are two folders and four
        // files.
        QCOMPARE(FolderScanner::listArchive(archive, 100).items.size(), 6); // in time: every row ("." is none)
    }

    void truncatedArchive()
    {
        test::TestEnvironment env;
        const QString folder = env.path("random");
        QRandomGenerator generator(11);
        // Random bytes hardly compress, so the packed file stays near 1 MiB and nearly all of it
        // is big.bin. Zeros would shrink to so little that half the archive could end at an
        // unforeseen place.
        QByteArray big(1 << 20, '\0');
        for (char &c : big)
            c = char(generator.bounded(256));
        QVERIFY(test::writeFile(folder + "/big.bin", big));
        QVERIFY(test::writeFile(folder + "/small.txt", "small"));
        // small.txt is stored first so that it is complete in the half archive; big.bin follows,
        // and the cut falls into its data.
        QVERIFY(run(folder, "bsdtar", {"-czf", "../whole.tar.gz", "small.txt", "big.bin"}));
        QFile whole(env.path("whole.tar.gz"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();

        // Cut inside big.bin: the entries read before the cut, marked damaged (not cut short
        // by the row limit).
        QVERIFY(test::writeFile(env.path("half.tar.gz"), bytes.left(bytes.size() / 2)));
        const QUrl half = QUrl::fromLocalFile(env.path("half.tar.gz"));
        PreviewResult result = FolderScanner::listArchive(half, 100);
        QVERIFY(!result.errorMessage);
        // big.bin is listed although its data is incomplete: its header, with name and size, lies
        // before the cut.
        QCOMPARE(paths(result), QStringList({"big.bin", "small.txt"}));
        QVERIFY(result.damaged && !result.truncated);
        QVERIFY(result.subtitle.endsWith(" (file nén bị hỏng)"));

        // Data cut short is not extracted, and no partial file stays; a whole entry before it is.
        QVERIFY(!FolderScanner::extractEntry("big.bin", half));
        QCOMPARE(filesBelow(*FolderScanner::extractionFolder()), QStringList());
        // Extraction reads the archive from the start and finds this entry whole before it comes
        // to the damage.
        QVERIFY(FolderScanner::extractEntry("small.txt", half));

        // Cut before the first entry is complete: an error, not an empty archive.
        QVERIFY(test::writeFile(env.path("head.tar.gz"), bytes.left(40)));
        result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("head.tar.gz")), 100);
        QVERIFY(result.errorMessage && !result.errorMessage->isEmpty());
        QVERIFY(result.items.isEmpty() && !result.truncated);
    }

    // A zip read from its local headers lists what it finds: without its central directory, or
    // cut inside a file's data, it says it is damaged.
    void damagedZips_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no central directory") << "no central directory";
        QTest::newRow("cut inside data") << "cut inside data";
    }
    void damagedZips()
    {
        // The row's text also selects the cut below, so the strings in the table and in the
        // comparison must stay the same.
        QFETCH(QString, damage);
        test::TestEnvironment env;
        const QString folder = env.path("random");
        QRandomGenerator generator(5);
        QByteArray big(1 << 20, '\0');
        for (char &c : big)
            c = char(generator.bounded(256));
        QVERIFY(test::writeFile(folder + "/a.txt", "a"));
        QVERIFY(test::writeFile(folder + "/big.bin", big));
        QVERIFY(run(folder, "bsdtar", {"-c", "--format", "zip", "-f", "../whole.zip", "a.txt", "big.bin"}));
        QFile whole(env.path("whole.zip"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // A zip has one such signature per entry in its central directory, behind all file data.
        // This check makes sure the archive has a directory at all; otherwise indexOf would return
        // -1 below and left(-1) would keep the whole archive undamaged.
        const qsizetype directory = bytes.lastIndexOf("PK\x01\x02");
        QVERIFY(directory > 0);
        // Cutting at the first signature removes the entire directory and keeps both files whole.
        // Cutting at half the size ends inside big.bin, since a.txt holds one byte and the random
        // data takes up nearly everything else.
        const QByteArray damaged
            = damage == "no central directory" ? bytes.left(bytes.indexOf("PK\x01\x02")) : bytes.left(bytes.size() / 2);
        QVERIFY(test::writeFile(env.path("damaged.zip"), damaged));
        const PreviewResult result = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("damaged.zip")), 100);
        QVERIFY(!result.errorMessage);
        // The number of rows depends on where the cut falls, so at least one is all that is asked
        // here.
        QVERIFY(result.items.size() >= 1);
        QVERIFY(result.damaged && !result.truncated);
        QVERIFY2(result.subtitle.endsWith(" (file nén bị hỏng)"), qPrintable(result.subtitle));

        // The whole zip is no such thing.
        const PreviewResult healthy = FolderScanner::listArchive(QUrl::fromLocalFile(env.path("whole.zip")), 100);
        QVERIFY(!healthy.damaged && !healthy.truncated);
        QCOMPARE(healthy.items.size(), 2);
    }

    void extractsOneEntryIntoItsOwnFolder()
    {
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        QVERIFY(run(tree, "zip", QStringList{"-r", "-q", "../a.zip"} + kTreeTop));
        const QUrl archive = QUrl::fromLocalFile(env.path("a.zip"));

        const auto first = FolderScanner::extractEntry("docs/readme.md", archive);
        QVERIFY(first);
        QCOMPARE(first->fileName(), QString("readme.md"));
        QCOMPARE(readAll(*first), QString("hello\n"));
        const QString folder = *FolderScanner::extractionFolder();
        QVERIFY(first->toLocalFile().startsWith(folder + "/"));
        QVERIFY(folder.startsWith(*privateTempFolder()));
        struct stat st { };
        // lstat looks at the folder itself; stat would follow a link and report the mode of its
        // target. Mode 0700 keeps extracted files from other users of the machine.
        QCOMPARE(lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));

        const auto second = FolderScanner::extractEntry("Ảnh đẹp.txt", archive);
        QVERIFY(second);
        QCOMPARE(second->fileName(), QString("Ảnh đẹp.txt"));
        // Each extraction gets a folder of its own, so two entries with the same file name cannot
        // overwrite each other and the name on disk can stay the entry's own.
        QVERIFY(QFileInfo(second->toLocalFile()).absolutePath() != QFileInfo(first->toLocalFile()).absolutePath());
        QCOMPARE(readAll(*first), QString("hello\n")); // a recent extraction stays

        // A path the archive does not hold and an archive that does not exist both give an empty
        // optional.
        QVERIFY(!FolderScanner::extractEntry("docs/missing.md", archive));
        QVERIFY(!FolderScanner::extractEntry("docs/readme.md", QUrl::fromLocalFile(env.path("nothing.zip"))));
    }

    void staleExtractionsArePurged()
    {
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        QVERIFY(run(tree, "zip", QStringList{"-r", "-q", "../a.zip"} + kTreeTop));
        const QUrl archive = QUrl::fromLocalFile(env.path("a.zip"));
        const auto old = FolderScanner::extractEntry("docs/readme.md", archive);
        const auto recent = FolderScanner::extractEntry("b.txt", archive);
        QVERIFY(old && recent);
        const QString oldFolder = QFileInfo(old->toLocalFile()).absolutePath();
        // The age is set on the extraction's own folder, not on the file within it, since the
        // folder is what the purge judges and removes.
        setAge(oldFolder, 700);
        // Lies directly in the extraction folder and is hidden, so the test shows that the purge
        // covers plain files and dot names as well as folders.
        const QString strayFile = *FolderScanner::extractionFolder() + "/.stray";
        QVERIFY(test::writeFile(strayFile, "x"));
        setAge(strayFile, 601);

        // Extracting is what starts the purge. Ages of 700 and 601 seconds are both past its
        // limit, while the extraction made moments ago stays.
        QVERIFY(FolderScanner::extractEntry("docs/sub/deep.txt", archive));
        QVERIFY(!QFileInfo::exists(oldFolder));
        QVERIFY(!QFileInfo::exists(strayFile));
        QVERIFY(QFileInfo::exists(recent->toLocalFile()));
    }

    void hostileEntryNames()
    {
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        // The -s rules rename the entries while they are stored: b.txt becomes "../../evil.txt"
        // and docs/readme.md becomes "/abs-evil.md". Without -P bsdtar would strip the leading
        // slash, and the archive would not hold the names this test needs.
        QVERIFY(run(tree, "bsdtar",
                    {"-cf", "../hostile.tar", "-P", "-s", "|^b.txt$|../../evil.txt|", "-s",
                     "|^docs/readme.md$|/abs-evil.md|", "b.txt", "docs/readme.md"}));
        const QUrl archive = QUrl::fromLocalFile(env.path("hostile.tar"));
        const PreviewResult result = FolderScanner::listArchive(archive, 100);
        // The listing shows the names exactly as stored; they are reduced to a plain file name
        // when an entry is extracted.
        QCOMPARE(paths(result), QStringList({"../../evil.txt", "/abs-evil.md"}));

        const QString folder = *FolderScanner::extractionFolder();
        for (const QString &entry : {QString("../../evil.txt"), QString("/abs-evil.md")}) {
            const auto extracted = FolderScanner::extractEntry(entry, archive);
            QVERIFY(extracted);
            // For folder/own/evil.txt, dir() gives folder/own, and section drops the last part and
            // leaves folder. The file therefore lies exactly one level below the extraction
            // folder, in spite of its stored path.
            QCOMPARE(QFileInfo(extracted->toLocalFile()).dir().absolutePath().section('/', 0, -2), folder);
        }
        QVERIFY(!QFileInfo::exists(folder + "/../../evil.txt"));
        QVERIFY(!QFileInfo::exists(env.path("evil.txt")));
        QVERIFY(!QFileInfo::exists("/abs-evil.md"));
    }

    // What follows the last slash becomes the file name, and "_" replaces a result that is empty,
    // "." or "..". So "a/b/" gives "_", not "b". In the longest case 251 letters and ".txt" make
    // 255, the usual limit for a name on Linux, and the suffix survives.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("nested") << "a/b/readme.md"
                                << "readme.md";
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("dot") << "a/."
                             << "_";
        QTest::newRow("dot dot") << "a/.."
                                 << "_";
        QTest::newRow("only dot dot") << ".."
                                      << "_";
        QTest::newRow("escape") << "../../etc/passwd"
                                << "passwd";
        QTest::newRow("trailing slash") << "a/b/"
                                        << "_";
        QTest::newRow("too long") << QString(300, 'a') + ".txt" << QString(251, 'a') + ".txt";
    }
    void safeFileNames()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QCOMPARE(FolderScanner::safeFileName(entry), name);
    }

    void longVietnameseNameFitsTheFileSystem()
    {
        // The name would take 200 × 3 + 4 = 604 bytes. The limit counts bytes, not characters:
        // beside ".txt" there is room for 83 whole letters, 83 × 3 + 4 = 253.
        const QString name = FolderScanner::safeFileName(QString(200, QChar(0x1EA2)) + ".txt"); // "Ả", 3 bytes
        QVERIFY(QFile::encodeName(name).size() <= 255);
        QVERIFY(name.endsWith(".txt"));
    }

    void decompressionBombFailsCleanly()
    {
        test::TestEnvironment env;
        // 4 MiB of zeros pack into a few kilobytes, so the size of the archive says nothing about
        // the size of its content.
        QVERIFY(test::writeFile(env.path("bomb/zeros.bin"), QByteArray(4 << 20, '\0')));
        QVERIFY(run(env.path("bomb"), "zip", {"-q", "../bomb.zip", "zeros.bin"}));
        FolderScanner::ExtractOptions options;
        // 1 MiB is a quarter of the unpacked size, so the extraction must stop on the way.
        options.maxBytes = 1 << 20;
        QVERIFY(!FolderScanner::extractEntry("zeros.bin", QUrl::fromLocalFile(env.path("bomb.zip")), options));
        const QString folder = *FolderScanner::extractionFolder();
        // Stricter than filesBelow: the entry's own folder has to be gone too, not just the
        // partial file.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // With the default options the same entry is extracted, so it was the byte limit that
        // refused it above.
        QVERIFY(FolderScanner::extractEntry("zeros.bin", QUrl::fromLocalFile(env.path("bomb.zip"))));
    }

    void libraryMissing_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("no such library") << "libarchive-missing.so.99";
        // libz exists and loads but has none of the archive functions, so loading the file alone
        // must not count as success.
        QTest::newRow("library without the entry points") << "libz.so.1";
    }
    void libraryMissing()
    {
        QFETCH(QString, library);
        test::TestEnvironment env;
        const QString tree = makeTree(env);
        QVERIFY(run(tree, "zip", {"-q", "../a.zip", "b.txt"}));
        const QUrl archive = QUrl::fromLocalFile(env.path("a.zip"));
        const LibarchiveBinding missing = LibarchiveBinding::load({library.toStdString()});
        QVERIFY(!missing.isLoaded());
        // Single entry points stay null as well, so code that tests one of them before calling it
        // works with this binding too.
        QVERIFY(!missing.entry_is_encrypted);

        const PreviewResult result = FolderScanner::listArchive(archive, 100, missing);
        QCOMPARE(result.errorMessage, std::optional<QString>("Không nạp được thư viện libarchive trên hệ thống."));
        QVERIFY(result.items.isEmpty());
        // The result still names the archive and says that it is one, so it can be shown with the
        // message in place of the rows.
        QVERIFY(result.isArchive && !result.isPasswordProtected && !result.truncated);
        QCOMPARE(result.title, QString("a.zip"));
        QCOMPARE(result.subtitle, QString());

        FolderScanner::ExtractOptions options;
        // The options hold a pointer, so the binding must live until extractEntry returns.
        options.lib = &missing;
        QVERIFY(!FolderScanner::extractEntry("b.txt", archive, options));
        QVERIFY(FolderScanner::extractEntry("b.txt", archive)); // the system's library is there
    }
};

// Runs without a graphical session. The include after it is needed because the class with Q_OBJECT
// is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(ArchiveReaderTest)
#include "tst_ArchiveReader.moc"
