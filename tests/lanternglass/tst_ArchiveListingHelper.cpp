/*
 * Tests listing an archive in a separate helper process against listing it directly in this one.
 * The first tests build real archives with bsdtar and xz, run FolderScanner both ways and compare
 * rows, totals and messages, including cases where the helper dies, is missing or runs into its
 * memory limit. The last ones skip the process and work on the byte stream between the two sides:
 * the append functions write it and readListing reads it back or refuses it. Tests that change the
 * shared language restore Vietnamese through a scope guard.
 */
#include "ArchiveListingHelper.h"
#include "FolderScanner.h"
#include "ListingStream.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace qb;

namespace {

// The path is fixed at build time. Writing {kListHelper} where a ListingHelper is expected sets
// only the program and leaves the memory limit at its default.
const QString kListHelper = QStringLiteral(LANTERNGLASS_LIST_PROGRAM);

// True only when the program started, ended within 60 seconds, did not crash and returned 0. A
// missing tool therefore shows up as a failed setup step rather than as a confusing listing error
// later.
bool runInFolder(const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // The exit status is checked before the code because the code means something only after a
    // normal exit.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The bitwise form of the CRC-32 that the .xz format uses in its headers; "123456789" gives
// 0xCBF43926, and empty input gives 0. It is slow but needs no table, which suits the few header
// bytes it is used on.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        // The cast matters where char is signed: byte 0xFF would otherwise widen to 0xFFFFFFFF and
        // disturb the upper 24 bits. In the inner loop, 0 - (crc & 1) is all ones when the low bit
        // is set and 0 otherwise, so the polynomial is applied without a branch.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A small .tar.xz whose block header asks the decoder for a 4 GiB dictionary: about 150
// bytes that make the library allocate gigabytes before it reads a single entry.
QString makeDictionaryBomb(const test::TestEnvironment &env)
{
    const QString folder = env.path("bomb");
    test::writeFile(folder + "/a.txt", "hi\n");
    // The archive is made with a tiny dictionary so that the file is valid and cheap to build;
    // only its header is changed afterwards. xz replaces t.tar with t.tar.xz.
    if (!runInFolder(folder, "bsdtar", {"-cf", "t.tar", "a.txt"}) || !runInFolder(folder, "xz", {"--lzma2=dict=4KiB", "t.tar"}))
        return {};
    QFile file(folder + "/t.tar.xz");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first byte of the block header stores its length in units of four, less one: a value of
    // 2 means 12 bytes. The checksum then covers bytes 12 to 19 and sits in bytes 20 to 23.
    QByteArray bytes = file.readAll();
    // After the 12-byte stream header: header size, flags, filter LZMA2 (0x21), one property
    // byte, the dictionary size; the header ends with its CRC32.
    const int size = (quint8(bytes[12]) + 1) * 4;
    // The fixed offsets hold only when no optional size fields come before the filter. If the
    // layout differs, an empty path is returned and the caller's check stops the test.
    if (bytes[14] != char(0x21) || bytes[15] != char(1))
        return {};
    bytes[16] = char(40); // 4 GiB - 1
    // Must follow the change to byte 16. With the old checksum the decoder would reject the header
    // as corrupt and never get as far as asking for the memory.
    const quint32 crc = crc32(QByteArrayView(bytes).sliced(12, size - 4));
    // The format stores the checksum with its lowest byte first.
    for (int i = 0; i < 4; ++i)
        bytes[12 + size - 4 + i] = char(crc >> (8 * i));
    test::writeFile(env.path("bomb.tar.xz"), bytes);
    return env.path("bomb.tar.xz");
}

// Keeps the order of the rows, so comparing two of these lists checks sorting as well as content.
QStringList listedPaths(const PreviewResult &result)
{
    QStringList list;
    for (const PreviewItem &item : result.items)
        list << item.relativePath;
    return list;
}

} // namespace

class ArchiveListingHelperTest : public QObject
{
    Q_OBJECT
private slots:
    void helperListsAsTheReaderDoes_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("vi") << AppLanguage::vi << QString("1 tệp • 1 thư mục • 6 byte sau giải nén (đã rút gọn)");
        QTest::newRow("en") << AppLanguage::en << QString("Files: 1 • Folders: 1 • 6 bytes after extraction (truncated)");
    }
    void helperListsAsTheReaderDoes()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, subtitle);
        // The helper hands over facts; every text is made here, in this process's language.
        Loc::shared().setLanguage(language);
        // The comparison macros return from the function when they fail, so the language is put
        // back by a guard and not by a last statement.
        const auto restore = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        test::TestEnvironment env;
        const QString tree = env.path("tree");
        test::writeFile(tree + "/docs/readme.md", "hello\n");
        test::writeFile(tree + "/b.txt", "b\n");
        test::writeFile(tree + "/Ảnh đẹp.txt", "v\n");
        // Entries are stored in the order of the arguments: docs, docs/readme.md, b.txt, then the
        // accented name, which also tests non-ASCII paths.
        QVERIFY(runInFolder(tree, "bsdtar", {"-czf", "../a.tar.gz", "docs", "b.txt", "Ảnh đẹp.txt"}));
        const QUrl archive = QUrl::fromLocalFile(env.path("a.tar.gz"));

        // With a limit of 2 only docs and docs/readme.md are counted, which gives one folder, one
        // file and the 6 bytes of "hello\\n". Reading everything would give 3 files and 10 bytes.
        const PreviewResult direct = FolderScanner::listArchive(archive, 2);
        const PreviewResult helped = FolderScanner::listArchiveInHelper(archive, 2, {kListHelper});
        QCOMPARE(listedPaths(helped), listedPaths(direct));
        QCOMPARE(helped.subtitle, direct.subtitle);
        // Comparing the two ways with each other is not enough, as both could be wrong alike; the
        // expected text pins the wording too.
        QCOMPARE(helped.subtitle, subtitle);
        QVERIFY(helped.truncated && direct.truncated);
        QCOMPARE(helped.fileCount, direct.fileCount);
        QCOMPARE(helped.totalBytes, direct.totalBytes);
        QCOMPARE(helped.sourceURL, std::optional<QUrl>(archive));
        QVERIFY(!helped.errorMessage);
        // The whole listing, whose archive order differs from the sorted one: the helper hands
        // the rows over unsorted and the reading side sorts them.
        const PreviewResult whole = FolderScanner::listArchiveInHelper(archive, 100, {kListHelper});
        QCOMPARE(whole.items.size(), 4);
        QCOMPARE(listedPaths(whole), listedPaths(FolderScanner::listArchive(archive, 100)));
        // Makes sure the sample can reveal a missing sort: if archive order and sorted order were
        // the same, the comparison above would pass without any sorting.
        QVERIFY(listedPaths(whole) != listedPaths(FolderScanner::readArchive(archive, 100)));
    }

    void archiveThatNeedsGigabytesIsUnreadable()
    {
        test::TestEnvironment env;
        const QString bomb = makeDictionaryBomb(env);
        QVERIFY(!bomb.isEmpty());
        // The file has to stay tiny, so that its size cannot be what gets it refused.
        QVERIFY(QFileInfo(bomb).size() < 400);
        // The library asks for 4 GiB before the first entry; the helper's 512 MiB refuse it.
        const PreviewResult result = FolderScanner::listArchiveInHelper(QUrl::fromLocalFile(bomb), 100, {kListHelper});
        QVERIFY(result.errorMessage && !result.errorMessage->isEmpty());
        QVERIFY(result.items.isEmpty());
        // The failure is reported as an unreadable archive and not as a locked one, which would
        // suggest that a password could help.
        QVERIFY(result.isArchive && !result.isPasswordProtected);
    }

    void helperThatFailsIsUnreadable_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<quint64>("memoryLimit");
        QTest::addColumn<QString>("message");
        // So little memory that the helper cannot even load its libraries.
        QTest::newRow("over its memory")
            << kListHelper << quint64(4)
            << QString("Trình đọc file nén dừng giữa chừng (vượt giới hạn bộ nhớ hoặc file hỏng)");
        // This program exits with success but writes nothing, so a clean exit alone must not count
        // as an empty archive. The result is the same message as for a helper that died.
        QTest::newRow("not a helper")
            << QString("/bin/true") << quint64(512)
            << QString("Trình đọc file nén dừng giữa chừng (vượt giới hạn bộ nhớ hoặc file hỏng)");
        // A program that cannot be started has its own message with its path, since the archive is
        // not to blame.
        QTest::newRow("missing") << QString("/nonexistent/Lanternglass") << quint64(512)
                                 << QString("Không chạy được /nonexistent/Lanternglass");
    }
    void helperThatFailsIsUnreadable()
    {
        QFETCH(QString, program);
        QFETCH(quint64, memoryLimit);
        QFETCH(QString, message);
        test::TestEnvironment env;
        test::writeFile(env.path("tree/a.txt"), "a");
        QVERIFY(runInFolder(env.path("tree"), "bsdtar", {"-czf", "../a.tar.gz", "a.txt"}));
        // The limit is given in MiB and shifted into bytes: 4 << 20 is 4194304.
        FolderScanner::ListingHelper helper{program, memoryLimit << 20};
        const PreviewResult result
            = FolderScanner::listArchiveInHelper(QUrl::fromLocalFile(env.path("a.tar.gz")), 100, helper);
        QCOMPARE(result.errorMessage, std::optional<QString>(message));
        // Even without a listing the result stays marked as an archive and keeps the file name as
        // its title, so there is still something to show.
        QVERIFY(result.items.isEmpty() && result.isArchive);
        QCOMPARE(result.title, QString("a.tar.gz"));
    }

    void helperTellsWhyAnArchiveIsUnreadable_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("vi") << AppLanguage::vi << QString("Không mở được file nén");
        QTest::newRow("en") << AppLanguage::en << QString("Couldn’t open the archive");
    }
    void helperTellsWhyAnArchiveIsUnreadable()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, message);
        Loc::shared().setLanguage(language);
        const auto restore = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        test::TestEnvironment env;
        // The file is never created. Unlike in the test above, the helper itself works here and
        // passes on how the reading ended, so the message is the more exact one that direct
        // listing gives.
        const QUrl missing = QUrl::fromLocalFile(env.path("gone.zip"));
        const PreviewResult helped = FolderScanner::listArchiveInHelper(missing, 100, {kListHelper});
        QCOMPARE(helped.errorMessage, std::optional<QString>(message));
        QCOMPARE(helped.errorMessage, FolderScanner::listArchive(missing, 100).errorMessage);
        QCOMPARE(helped.title, QString("gone.zip"));
    }

    // A file that cannot be listed at all is told in our words, in the window's language, with
    // the library's own text in the log only.
    void unlistableFileInOurWords_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Ordinary text under an archive name shows that the content decides, not the extension.
        const QByteArray text = QByteArray("Tiền điện tháng 11: 1.200.000 đồng\n").repeated(40);
        // The first four bytes are the signature of a zip entry, so the file is recognised as a
        // zip and then fails. That makes it damaged instead of "not an archive".
        const QByteArray cutHeader = QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x');
        // A gzip stream of 64 bytes 0xff: compressed, but no archive format the library knows.
        const QByteArray unknown = QByteArray::fromHex("1f8b0800000000000003fbff9f320000ba87610f40000000");
        const QString notArchiveVi = "File này không phải file nén, hoặc có định dạng không đọc được";
        const QString notArchiveEn = "This file isn’t an archive, or its format can’t be read";
        QTest::newRow("text named .zip, vi") << AppLanguage::vi << "notes.zip" << text << notArchiveVi;
        QTest::newRow("text named .zip, en") << AppLanguage::en << "notes.zip" << text << notArchiveEn;
        QTest::newRow("cut header, vi") << AppLanguage::vi << "cut.zip" << cutHeader
                                        << QString("File nén bị hỏng hoặc không đầy đủ");
        QTest::newRow("cut header, en") << AppLanguage::en << "cut.zip" << cutHeader
                                        << QString("The archive is damaged or incomplete");
        QTest::newRow("unknown format, vi") << AppLanguage::vi << "data.tar.gz" << unknown << notArchiveVi;
        QTest::newRow("unknown format, en") << AppLanguage::en << "data.tar.gz" << unknown << notArchiveEn;
    }
    void unlistableFileInOurWords()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        Loc::shared().setLanguage(language);
        const auto restore = qScopeGuard([] { Loc::shared().setLanguage(AppLanguage::vi); });
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(name), content));
        const QUrl archive = QUrl::fromLocalFile(env.path(name));
        const QRegularExpression logged("^archive listing failed: .+");
        // Each call registers one expected log line, and the test fails if that line does not
        // arrive. It is registered again before the direct listing, so both ways have to log the
        // library's text.
        QTest::ignoreMessage(QtInfoMsg, logged);
        const PreviewResult helped = FolderScanner::listArchiveInHelper(archive, 100, {kListHelper});
        QTest::ignoreMessage(QtInfoMsg, logged);
        const PreviewResult direct = FolderScanner::listArchive(archive, 100);
        QCOMPARE(helped.errorMessage, std::optional<QString>(message));
        QCOMPARE(direct.errorMessage, std::optional<QString>(message));
        QVERIFY(helped.items.isEmpty() && direct.items.isEmpty());
        // A file that cannot be listed must not be taken for one that needs a password.
        QVERIFY(!helped.isPasswordProtected && !direct.isPasswordProtected);
    }

    void listingSurvivesTheTrip()
    {
        std::string bytes;
        appendListingHeader(bytes);
        appendListingEntry(bytes, {"docs/Ảnh đẹp.txt", false, 42, 1700000000});
        appendListingEntry(bytes, {"docs", true, 0, 0});
        // An empty path and negative numbers go through as they are: the stream carries facts and
        // does not correct them.
        appendListingEntry(bytes, {"", false, -1, -5});
        // The length is passed because the text contains a zero byte, which would end it after
        // "Damaged"; all 11 bytes have to arrive.
        appendListingSummary(bytes, {ArchiveScanEnd::readFailed, true, std::string("Damaged\0tar", 11)});

        QStringList got;
        ArchiveScanSummary summary;
        const auto collect = [&got](const ArchiveEntryFacts &entry) {
            got << QString("%1|%2|%3|%4")
                       .arg(QString::fromStdString(std::string(entry.path)))
                       .arg(entry.isDirectory)
                       .arg(entry.size)
                       .arg(entry.modified);
        };
        // The limit equals the number of rows, which is still allowed; one row more would be
        // refused.
        QVERIFY(readListing(bytes, 3, collect, summary));
        QCOMPARE(got, QStringList({"docs/Ảnh đẹp.txt|0|42|1700000000", "docs|1|0|0", "|0|-1|-5"}));
        QCOMPARE(summary.end, ArchiveScanEnd::readFailed);
        QVERIFY(summary.encrypted);
        QCOMPARE(summary.libraryError, std::optional<std::string>(std::string("Damaged\0tar", 11)));

        std::string plain;
        appendListingHeader(plain);
        appendListingSummary(plain, {ArchiveScanEnd::complete, false, std::nullopt});
        // The summary still holds the values of the first listing, so this also checks that a
        // reader overwrites the encrypted flag and clears the old library error. A listing without
        // rows is valid even with a limit of 0.
        QVERIFY(readListing(plain, 0, collect, summary));
        QCOMPARE(summary.end, ArchiveScanEnd::complete);
        QVERIFY(!summary.encrypted && !summary.libraryError);
    }

    // Anything but one whole listing of at most the rows asked for is refused.
    void damagedListingIsRefused_data()
    {
        std::string whole;
        appendListingHeader(whole);
        appendListingEntry(whole, {"a.txt", false, 1, 0});
        appendListingEntry(whole, {"b.txt", false, 2, 0});
        // Copied before the summary is added, so its length is also the offset at which the
        // summary starts in the whole listing.
        std::string entriesOnly = whole;
        appendListingSummary(whole, {ArchiveScanEnd::complete, false, std::string("x")});
        const auto bytes = [](const std::string &s) { return QByteArray::fromStdString(s); };
        const qsizetype summaryAt = qsizetype(entriesOnly.size());

        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<int>("maxEntries");
        // The rows below use a limit of 2, which fits the two entries, so the damage is the only
        // cause for refusal. The row that asks for 1 does the reverse: its bytes are sound and
        // only the count is too high.
        QTest::newRow("cut short") << bytes(whole).chopped(1) << 2;
        QTest::newRow("trailing byte") << bytes(whole) + "x" << 2;
        QTest::newRow("no summary") << bytes(entriesOnly) << 2;
        QTest::newRow("more rows than asked") << bytes(whole) << 1;
        QTest::newRow("not a listing") << QByteArray(64, 'a') << 2;
        QTest::newRow("empty") << QByteArray() << 2;
        QByteArray otherLayout = bytes(whole);
        // Changes the last of the four header bytes, so everything after it is still well formed.
        otherLayout[3] = char(otherLayout[3] + 1);
        QTest::newRow("other layout") << otherLayout << 2;
        QByteArray unknownEnd = bytes(whole);
        // In the summary, the byte at offset 1 holds the ending and the one at offset 2 the flags.
        // The count is used as the first value past the known endings, so this row keeps working
        // when an ending is added.
        unknownEnd[summaryAt + 1] = char(kArchiveScanEndCount);
        QTest::newRow("unknown ending") << unknownEnd << 2;
        QByteArray unknownFlag = bytes(whole);
        unknownFlag[summaryAt + 2] = char(unknownFlag[summaryAt + 2] | 0x80);
        QTest::newRow("unknown flag") << unknownFlag << 2;
        QByteArray longName = bytes(whole);
        // The offset is 25, the highest byte of the first name's four-byte length. The length 5 of
        // "a.txt" becomes 0x7f000005, which the reader has to compare with the bytes left before
        // it takes the name.
        longName[4 + 1 + 1 + 16 + 3] = char(0x7f); // the first name's length, 2 GiB
        QTest::newRow("name longer than the bytes") << longName << 2;
    }
    void damagedListingIsRefused()
    {
        QFETCH(QByteArray, listing);
        QFETCH(int, maxEntries);
        ArchiveScanSummary summary;
        // A marker that shows whether a refused listing wrote to the summary; it has to stay as it
        // was, so callers never see half-read values.
        summary.libraryError = "untouched";
        // The view is built with an explicit size because the listing is binary and may contain
        // zero bytes.
        QVERIFY(!readListing(
            std::string_view(listing.constData(), size_t(listing.size())), maxEntries, [](const ArchiveEntryFacts &) {},
            summary));
        QCOMPARE(summary.libraryError, std::optional<std::string>("untouched"));
    }
};

QTEST_GUILESS_MAIN(ArchiveListingHelperTest)
#include "tst_ArchiveListingHelper.moc"
