/*
 * Lays out folders on disk, scans them with FolderScanner::scanFolder and compares rows, counts,
 * limits and the summary line; a last test covers the size texts that the summary uses. makeFiles
 * builds a tree from relative paths, scan runs the scanner with its normal limits unless a test
 * lowers them, and rowNames turns the result into indented text that shows order and depth
 * together. The interface language is shared by all tests and expected to be Vietnamese, so a test
 * that changes it sets it back before its first check.
 */
#include "ByteCountText.h"
#include "FolderScanner.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qb;

namespace {

// While it lives, this thread obeys file permissions even when it runs as root (the
// permission-override capabilities leave its effective set), so a folder of mode 000 is
// unreadable to the scanner.
class PermissionsEnforced final
{
public:
    PermissionsEnforced()
    {
        // The raw system call acts on the calling thread alone, so the scan has to run on the
        // thread that created this object. If it fails, m_active stays false and the destructor
        // changes nothing.
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Starts from a full copy, so all other capabilities stay as they are. The permitted set
        // is left alone too, which is what lets the destructor raise the effective ones again.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsEnforced()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }

private:
    // Version 3 of the interface passes 64 capability bits as two elements, which is why both
    // arrays have size 2. The two bits cleared above are below 32 and so lie in element 0. The pid
    // 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// A path ending in a slash becomes a folder, anything else an empty file. The parents of a file
// are not made here: "a9/inner.txt" relies on writeFile to create a9.
void makeFiles(const QString &root, const QStringList &relativePaths)
{
    for (const QString &relative : relativePaths) {
        if (relative.endsWith('/'))
            QVERIFY(QDir().mkpath(root + '/' + relative));
        else
            QVERIFY(test::writeFile(root + '/' + relative, QByteArray()));
    }
}

// Two spaces per level come before each name, so "  inner.txt" is a row of depth 1. One list
// comparison thus checks order, depth and names.
QStringList rowNames(const PreviewResult &result)
{
    QStringList names;
    for (const PreviewItem &item : result.items)
        names << QString(item.depth * 2, ' ') + item.name;
    return names;
}

PreviewResult scan(const QString &folder, int limit = FolderScanner::kFolderItemLimit,
                   int maxDepth = FolderScanner::kFolderMaxDepth)
{
    return FolderScanner::scanFolder(QUrl::fromLocalFile(folder), limit, maxDepth);
}

} // namespace

class FolderScannerTest : public QObject
{
    Q_OBJECT
private slots:
    void foldersFirstInNumericCaseInsensitiveOrder()
    {
        test::TestEnvironment env;
        const QString root = env.path("tree");
        makeFiles(root,
                  {"b/", "a10/", "a9/inner.txt", "B.txt", "file10.txt", "file2.txt", "Báo cáo.txt", ".hidden",
                   ".git/config"});
        // Each folder row is followed at once by its content, so inner.txt stands between a9 and
        // a10. Numbers compare by value, which puts a9 before a10 and file2 before file10, and
        // names with a leading dot are left out.
        const PreviewResult result = scan(root);
        QCOMPARE(rowNames(result),
                 QStringList({"a9", "  inner.txt", "a10", "b", "B.txt", "Báo cáo.txt", "file2.txt", "file10.txt"}));
        QCOMPARE(result.title, QString("tree"));
        QCOMPARE(result.sourceURL, QUrl::fromLocalFile(root));
        QVERIFY(!result.isArchive && !result.truncated && !result.errorMessage);

        const PreviewItem &folder = result.items[0];
        QVERIFY(folder.isDirectory);
        // In a folder scan relativePath holds the full path on disk, not one relative to the
        // scanned folder.
        QCOMPARE(folder.relativePath, root + "/a9");
        // Just the file row carries a URL here; the folder row leaves it empty.
        QVERIFY(!folder.realURL);
        const PreviewItem &file = result.items[1];
        QCOMPARE(file.relativePath, root + "/a9/inner.txt");
        QCOMPARE(file.realURL, QUrl::fromLocalFile(root + "/a9/inner.txt"));
        QVERIFY(file.modified.has_value());
        QVERIFY(file.id != folder.id);
    }

    void countsAndSummary()
    {
        test::TestEnvironment env;
        const QString root = env.path("tree");
        QVERIFY(test::writeFile(root + "/one.bin", QByteArray(1000, 'x')));
        QVERIFY(test::writeFile(root + "/sub/two.bin", QByteArray(2500, 'y')));
        // Must appear neither in the count nor in the total: with it the sum would be 12500
        // instead of 3500.
        QVERIFY(test::writeFile(root + "/.hidden.bin", QByteArray(9000, 'z')));
        const PreviewResult result = scan(root);
        QCOMPARE(result.fileCount, 2);
        QCOMPARE(result.folderCount, 1);
        QCOMPARE(result.fileCount + result.folderCount, result.items.size());
        QCOMPARE(result.totalBytes, qint64(3500));
        QCOMPARE(result.items[0].size, qint64(0)); // the folder row
        // 3500 bytes are 3.5 KB in units of 1000, shown as 4 KB because kilobytes have no
        // decimals.
        QCOMPARE(result.subtitle, QString("2 tệp • 1 thư mục • 4 KB"));
    }

    void emptyOrUnreadableTopLevel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty folder") << "empty";
        QTest::newRow("plain file") << "file";
        QTest::newRow("missing") << "missing";
    }
    void emptyOrUnreadableTopLevel()
    {
        QFETCH(QString, kind);
        test::TestEnvironment env;
        const QString path = env.path("item");
        if (kind == "empty")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "file")
            QVERIFY(test::writeFile(path, "text"));
        // For "missing" nothing was created. The three cases give the same empty result without an
        // error message, so a caller cannot tell them apart from it.
        const PreviewResult result = scan(path);
        QVERIFY(result.items.isEmpty());
        QCOMPARE(result.subtitle, QString("0 tệp • 0 thư mục • 0 KB"));
        QVERIFY(!result.errorMessage && !result.truncated && !result.isArchive);
        QCOMPARE(result.fileCount + result.folderCount, 0);
    }

    void summaryFollowsTheInterfaceLanguage()
    {
        test::TestEnvironment env;
        makeFiles(env.path("tree"), {"a.txt", "b.txt", "sub/"});
        Loc::shared().setLanguage(AppLanguage::en);
        // The folder comes first and a.txt second, which fills the limit of 2. b.txt is left out,
        // hence one file, one folder and the note at the end.
        const PreviewResult result = scan(env.path("tree"), 2);
        // Set back before the comparison, because a failing QCOMPARE returns at once and would
        // leave English set for the tests that follow.
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(result.subtitle, QString("Files: 1 • Folders: 1 • 0 KB (truncated)"));
    }

    void sevenLevelsAtMost()
    {
        test::TestEnvironment env;
        const QString root = env.path("deep");
        QString chain;
        // Builds d0/d1/…/d8/, nine folders with a file at the bottom, two levels more than the
        // scan shows.
        for (int level = 0; level < 9; ++level)
            chain += QString("d%1/").arg(level);
        makeFiles(root, {chain + "bottom.txt"});
        const PreviewResult result = scan(root);
        QCOMPARE(result.items.size(), 7);
        QCOMPARE(result.items.last().name, QString("d6"));
        QCOMPARE(result.items.last().depth, 6);
        QVERIFY(result.items.last().isDirectory);
        // Stopping at the greatest depth is not reported as shortened; the flag stands for the row
        // limit.
        QVERIFY(!result.truncated);
        QVERIFY(!result.subtitle.endsWith(" (đã rút gọn)"));
    }

    void rowLimitAtTheTop()
    {
        test::TestEnvironment env;
        const QString root = env.path("many");
        QVERIFY(QDir().mkpath(root));
        for (int i = 0; i < 6000; ++i)
            QVERIFY(test::writeFile(QString("%1/f%2").arg(root).arg(i), QByteArray()));
        const PreviewResult result = scan(root);
        QCOMPARE(result.items.size(), 5000);
        QVERIFY(result.truncated);
        QCOMPARE(result.fileCount, 5000);
        QVERIFY(result.subtitle.endsWith(" (đã rút gọn)"));
        QCOMPARE(result.items[1].name, QString("f1")); // numeric order: f0, f1, f2 … not f0, f1, f10
        // This row tells the orders apart: in plain text order f10 would already be at index 2.
        QCOMPARE(result.items[10].name, QString("f10"));
    }

    void rowLimitInsideTheTree_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("truncated");
        // With limit 3 the rows are a, x1 and x2. Reaching the limit inside a must also end the
        // level above, or b.txt would follow as a fourth row.
        QTest::newRow("stops every level")
            << QStringList{"a/x1", "a/x2", "a/x3", "b.txt"} << 3 << QStringList{"a", "  x1", "  x2"} << true;
        // The folder f takes the only row. Its content is not shown, yet that alone does not set
        // truncated; in the next case the sibling g.txt does, because a row of the same level is
        // missing.
        QTest::newRow("last row a folder, nothing after it")
            << QStringList{"f/inner"} << 1 << QStringList{"f"} << false;
        QTest::newRow("last row a folder, a sibling after it")
            << QStringList{"f/inner", "g.txt"} << 1 << QStringList{"f"} << true;
        QTest::newRow("exactly the limit")
            << QStringList{"a.txt", "b.txt"} << 2 << QStringList{"a.txt", "b.txt"} << false;
    }
    void rowLimitInsideTheTree()
    {
        QFETCH(QStringList, files);
        QFETCH(int, limit);
        QFETCH(QStringList, rows);
        QFETCH(bool, truncated);
        test::TestEnvironment env;
        const QString root = env.path("tree");
        makeFiles(root, files);
        const PreviewResult result = scan(root, limit);
        QCOMPARE(rowNames(result), rows);
        QCOMPARE(result.truncated, truncated);
        QCOMPARE(result.fileCount + result.folderCount, result.items.size());
    }

    void symbolicLinksAreRowsNotFolders()
    {
        test::TestEnvironment env;
        const QString root = env.path("tree");
        makeFiles(root, {"real/secret.txt", "plain.txt"});
        QVERIFY(QFile::link(root + "/real", root + "/link-to-folder"));
        // Points back to the top of the tree. A scanner that entered links would walk in circles
        // here until a limit stopped it.
        QVERIFY(QFile::link(root, root + "/real/loop"));
        QVERIFY(QFile::link(root + "/plain.txt", root + "/link-to-file"));
        const PreviewResult result = scan(root);
        // Links stand among the files, even the one to a folder: link-to-folder comes after real
        // and its content, and has no children.
        QCOMPARE(rowNames(result),
                 QStringList({"real", "  loop", "  secret.txt", "link-to-file", "link-to-folder", "plain.txt"}));
        const PreviewItem &link = result.items[4];
        QVERIFY(!link.isDirectory);
        // The URL is the path of the link itself, not that of its target.
        QCOMPARE(link.realURL, QUrl::fromLocalFile(root + "/link-to-folder"));
        QCOMPARE(result.folderCount, 1);
    }

    void unreadableSubfolderHasNoChildren()
    {
        test::TestEnvironment env;
        const QString root = env.path("tree");
        makeFiles(root, {"closed/inside.txt", "open/inside.txt"});
        QVERIFY(QFile::setPermissions(root + "/closed", QFile::Permissions()));
        PreviewResult result;
        {
            // The inner block ends the restriction right after the scan, and the result is
            // declared outside it so that it outlives the block.
            PermissionsEnforced enforced;
            result = scan(root);
        }
        // The permissions come back before the checks, since a failing check returns at once and
        // would leave the folder closed.
        QFile::setPermissions(root + "/closed", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(rowNames(result), QStringList({"closed", "open", "  inside.txt"}));
        // The closed folder keeps its row, and the scan goes on with its sibling. Neither an error
        // nor a shortened list is reported.
        QVERIFY(!result.truncated && !result.errorMessage);
    }

    // One form for every size the program shows, in the interface language.
    void byteCounts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("text");
        const auto en = AppLanguage::en;
        const auto vi = AppLanguage::vi;
        QTest::newRow("zero") << qint64(0) << en << "0 KB";
        QTest::newRow("zero vi") << qint64(0) << vi << "0 KB";
        QTest::newRow("one") << qint64(1) << en << "1 byte";
        QTest::newRow("two") << qint64(2) << en << "2 bytes";
        QTest::newRow("two vi") << qint64(2) << vi << "2 byte";
        QTest::newRow("bytes") << qint64(999) << en << "999 bytes";
        QTest::newRow("kilobyte") << qint64(1000) << en << "1 KB";
        QTest::newRow("rounds") << qint64(1500) << en << "2 KB";
        // 999.5 KB would round to 1000 KB, so the text moves up to the next unit. Units are powers
        // of 1000. Megabytes show up to one decimal, gigabytes up to two, and zeros at the end are
        // dropped, as in 2 GB.
        QTest::newRow("to megabytes") << qint64(999500) << en << "1 MB";
        QTest::newRow("megabytes") << qint64(1500000) << en << "1.5 MB";
        // Vietnamese writes a decimal comma and has no plural, hence "2 byte" above against "2
        // bytes" in English.
        QTest::newRow("megabytes vi") << qint64(1500000) << vi << "1,5 MB";
        QTest::newRow("gigabytes") << qint64(1234567890) << en << "1.23 GB";
        QTest::newRow("gigabytes vi") << qint64(1234567890) << vi << "1,23 GB";
        QTest::newRow("whole gigabytes") << qint64(2000000000) << en << "2 GB";
    }
    void byteCounts()
    {
        QFETCH(qint64, bytes);
        QFETCH(AppLanguage, language);
        QFETCH(QString, text);
        Loc::shared().setLanguage(language);
        // The text is kept so that the language can be set back before the comparison, which may
        // leave the function.
        const QString shown = byteCountText(bytes);
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(shown, text);
    }
};

QTEST_GUILESS_MAIN(FolderScannerTest)
#include "tst_FolderScanner.moc"
