#include "ArchiveListingHelper.h"
#include "FolderScanner.h"
#include "PreviewResultStream.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace qb;

namespace {

const QString kHelper = QStringLiteral(LANTERNGLASS_LIST_PROGRAM);

bool run(const QString &folder, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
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
    if (!run(folder, "bsdtar", {"-cf", "t.tar", "a.txt"}) || !run(folder, "xz", {"--lzma2=dict=4KiB", "t.tar"}))
        return {};
    QFile file(folder + "/t.tar.xz");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // After the 12-byte stream header: header size, flags, filter LZMA2 (0x21), one property
    // byte, the dictionary size; the header ends with its CRC32.
    const int size = (quint8(bytes[12]) + 1) * 4;
    if (bytes[14] != char(0x21) || bytes[15] != char(1))
        return {};
    bytes[16] = char(40); // 4 GiB - 1
    const quint32 crc = crc32(QByteArrayView(bytes).sliced(12, size - 4));
    for (int i = 0; i < 4; ++i)
        bytes[12 + size - 4 + i] = char(crc >> (8 * i));
    test::writeFile(env.path("bomb.tar.xz"), bytes);
    return env.path("bomb.tar.xz");
}

QStringList paths(const PreviewResult &result)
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
    void helperListsAsTheReaderDoes()
    {
        test::TestEnvironment env;
        const QString tree = env.path("tree");
        test::writeFile(tree + "/docs/readme.md", "hello\n");
        test::writeFile(tree + "/b.txt", "b\n");
        test::writeFile(tree + "/Ảnh đẹp.txt", "v\n");
        QVERIFY(run(tree, "bsdtar", {"-czf", "../a.tar.gz", "docs", "b.txt", "Ảnh đẹp.txt"}));
        const QUrl archive = QUrl::fromLocalFile(env.path("a.tar.gz"));

        const PreviewResult direct = FolderScanner::listArchive(archive, 2);
        const PreviewResult helped = FolderScanner::listArchiveInHelper(archive, 2, {kHelper});
        QCOMPARE(paths(helped), paths(direct));
        QCOMPARE(helped.subtitle, direct.subtitle);
        QVERIFY(helped.truncated && direct.truncated);
        QCOMPARE(helped.fileCount, direct.fileCount);
        QCOMPARE(helped.totalBytes, direct.totalBytes);
        QCOMPARE(helped.sourceURL, std::optional<QUrl>(archive));
        QVERIFY(!helped.errorMessage);
        // The whole listing, whose archive order differs from the sorted one: the helper hands
        // the rows over unsorted and the reading side sorts them.
        const PreviewResult whole = FolderScanner::listArchiveInHelper(archive, 100, {kHelper});
        QCOMPARE(whole.items.size(), 4);
        QCOMPARE(paths(whole), paths(FolderScanner::listArchive(archive, 100)));
        QVERIFY(paths(whole) != paths(FolderScanner::readArchive(archive, 100)));
    }

    void archiveThatNeedsGigabytesIsUnreadable()
    {
        test::TestEnvironment env;
        const QString bomb = makeDictionaryBomb(env);
        QVERIFY(!bomb.isEmpty());
        QVERIFY(QFileInfo(bomb).size() < 400);
        // The library asks for 4 GiB before the first entry; the helper's 512 MiB refuse it.
        const PreviewResult result = FolderScanner::listArchiveInHelper(QUrl::fromLocalFile(bomb), 100, {kHelper});
        QVERIFY(result.errorMessage && !result.errorMessage->isEmpty());
        QVERIFY(result.items.isEmpty());
        QVERIFY(result.isArchive && !result.isPasswordProtected);
    }

    void helperThatFailsIsUnreadable_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<quint64>("memoryLimit");
        QTest::addColumn<QString>("message");
        // So little memory that the helper cannot even load its libraries.
        QTest::newRow("over its memory")
            << kHelper << quint64(32)
            << QString("Trình đọc file nén dừng giữa chừng (vượt giới hạn bộ nhớ hoặc file hỏng)");
        QTest::newRow("not a helper")
            << QString("/bin/true") << quint64(512)
            << QString("Trình đọc file nén dừng giữa chừng (vượt giới hạn bộ nhớ hoặc file hỏng)");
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
        QVERIFY(run(env.path("tree"), "bsdtar", {"-czf", "../a.tar.gz", "a.txt"}));
        FolderScanner::ListingHelper helper{program, memoryLimit << 20};
        const PreviewResult result
            = FolderScanner::listArchiveInHelper(QUrl::fromLocalFile(env.path("a.tar.gz")), 100, helper);
        QCOMPARE(result.errorMessage, std::optional<QString>(message));
        QVERIFY(result.items.isEmpty() && result.isArchive);
        QCOMPARE(result.title, QString("a.tar.gz"));
    }

    void listingSurvivesTheTrip()
    {
        PreviewResult result;
        result.title = "Ảnh.zip";
        result.subtitle = "1 tệp";
        PreviewItem item;
        item.name = "a.txt";
        item.relativePath = "docs/a.txt";
        item.size = 42;
        item.depth = 1;
        item.modified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        result.items = {item, PreviewItem{}};
        result.truncated = true;
        result.errorMessage = "x";
        result.isArchive = true;
        result.fileCount = 2;
        result.totalBytes = 42;
        const QByteArray bytes = encodePreviewResult(result);
        const std::optional<PreviewResult> back = decodePreviewResult(bytes);
        QVERIFY(back);
        QCOMPARE(back->items.size(), 2);
        QCOMPARE(back->items[0].id, item.id);
        QCOMPARE(back->items[0].relativePath, item.relativePath);
        QCOMPARE(back->items[0].modified, item.modified);
        QCOMPARE(back->items[1].modified, std::nullopt);
        QCOMPARE(back->errorMessage, result.errorMessage);
        QCOMPARE(back->title, result.title);
        QVERIFY(back->truncated && back->isArchive);
        // Anything but a whole listing is refused.
        QVERIFY(!decodePreviewResult(bytes.left(bytes.size() - 1)));
        QVERIFY(!decodePreviewResult(bytes + "x"));
        QVERIFY(!decodePreviewResult(QByteArray(64, 'a')));
    }
};

QTEST_GUILESS_MAIN(ArchiveListingHelperTest)
#include "tst_ArchiveListingHelper.moc"
