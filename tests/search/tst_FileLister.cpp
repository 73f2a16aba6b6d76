/*
 * Builds small folder trees on disk, runs FileLister::list over them and compares the rows it
 * gives, in order, with rows written as short text. makeTree and makeFiles lay out the tree, list
 * walks it, and written turns the items into "relativeDir:name" strings, so that one comparison
 * checks order, membership and the folder mark together. The data-driven slots cover ordering and
 * the row limit; the others cover the two callbacks, links, raw byte names and the handling of the
 * root path. The callbacks are passed as {} where a test does not need them, so list must accept
 * them empty.
 */
#include "FileLister.h"
#include "IndexPaths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace qb;

namespace {

// Makes the entries under `root`: "name" a file, "name/" a folder, "a/b/c" the file c in a/b.
void makeTree(const QString &root, const QStringList &entries)
{
    // A failing QVERIFY returns from this helper only: the calling test is marked as failed but
    // still runs on, with part of its tree missing.
    for (const QString &entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        // Entries such as "z/deep/y" come without entries for "z/" or "z/deep/", so the tree
        // depends on writeFile making missing parent folders.
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(test::writeFile(path, "x"));
    }
}

// Rows written "relativeDir:name", with "/" after a folder's name.
QStringList written(const FileItems &items)
{
    QStringList out;
    // For example, q in folder a becomes "a:q" and folder b of the root becomes ":b/". Rows of the
    // root have an empty relativeDir, hence the leading colon.
    for (const FileItem &item : items)
        out << item.relativeDir + QLatin1Char(':') + item.name + (item.isDirectory ? QStringLiteral("/") : QString());
    return out;
}

// Makes empty files f0, f1 and so on up to f(count - 1); a count of 0 makes just the folder. The
// numbered names matter to largeFlatFolder, which checks where they sort.
void makeFiles(const QString &folder, int count)
{
    QVERIFY(QDir().mkpath(folder));
    const QByteArray base = QFile::encodeName(folder) + "/f";
    for (int i = 0; i < count; ++i) {
        // Without O_EXCL a file already there is simply opened. The descriptor is closed again in
        // the same turn, so 30000 files do not run into the limit on open files.
        const int fd = ::open((base + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
}

} // namespace

class FileListerTest : public QObject
{
    Q_OBJECT
private slots:
    void order_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("expected");
        // "b/" moves ahead of "a" because folders come first, and file2 precedes file10 because
        // digits compare by value; plain text order would put file10 first.
        QTest::newRow("folder before file, numeric names")
            << QStringList{"a", "b/", "file10", "file2"} << false << QStringList{":b/", ":a", ":file2", ":file10"};
        // The root's three rows come first, then those of a, then those of z, and last those of
        // z/deep, which was found while reading z. Within a folder the usual order holds, so
        // "deep/" stands before "x".
        QTest::newRow("breadth first, parents' order")
            << QStringList{"z/deep/y", "z/x", "a/q", "top"} << true
            << QStringList{":a/", ":z/", ":top", "a:q", "z:deep/", "z:x", "z/deep:y"};
        // The folder a still has its own row; just its contents are left out.
        QTest::newRow("subfolders off reads only the root")
            << QStringList{"a/q", "top"} << false << QStringList{":a/", ":top"};
        // "inner" has no dot of its own but is missing too: a hidden folder gives no row and is
        // not entered.
        QTest::newRow("hidden names and hidden folders")
            << QStringList{".secret/inner", ".dotfile", "shown/.h", "shown/v"} << true
            << QStringList{":shown/", "shown:v"};
    }
    void order()
    {
        QFETCH(QStringList, tree);
        QFETCH(bool, subfolders);
        QFETCH(QStringList, expected);
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root));
        makeTree(root, tree);
        const FileLister::Result result = FileLister::list(root, subfolders, 1000, {}, {});
        QCOMPARE(written(result.items), expected);
        QVERIFY(!result.truncated);
        for (const FileItem &item : result.items) {
            // A row counts as in the current folder exactly when its relativeDir is empty, and its
            // id is the full path from which the URL is made.
            QCOMPARE(item.inCurrentFolder, item.relativeDir.isEmpty());
            QCOMPARE(item.url, QUrl::fromLocalFile(item.id));
            QVERIFY(item.id.startsWith(root + QLatin1Char('/')));
        }
    }

    // A ".hidden" file lists names the file managers do not show, one a line.
    void hiddenListFile()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        // "Gone" differs from the listed "gone" in case alone and must stay, so names are matched
        // exactly. "gonedir/inner" checks that a folder hidden by the list is not walked either.
        makeTree(root, {"keep", "gone", "gonedir/inner", "Gone"});
        QVERIFY(test::writeFile(root + QStringLiteral("/.hidden"), "gone\ngonedir\n"));
        QCOMPARE(written(FileLister::list(root, true, 1000, {}, {}).items), (QStringList{":Gone", ":keep"}));
    }

    // The limit is weighed between folders, never inside one: a folder once begun is listed whole,
    // so the rows may pass the limit. The result is truncated only when a folder was left unread.
    void limit_data()
    {
        QTest::addColumn<QStringList>("folders"); // each holds `perFolder` files
        QTest::addColumn<int>("rootFiles");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("truncated");
        // The root alone passes the limit: its folder is left unread.
        QTest::newRow("root passes, a folder waits") << QStringList{"sub"} << 30 << 20 << 31 << true;
        // Ten rows over the limit, yet nothing was left unread, so this is not truncated.
        QTest::newRow("root passes, no folder") << QStringList{} << 30 << 20 << 30 << false;
        // 5 root files + 2 folders = 7 rows; each folder adds 4: 11 after "a", 15 after "b".
        QTest::newRow("limit reached with the last folder") << QStringList{"a", "b"} << 5 << 15 << 15 << false;
        // The root gives 7 rows, below 9, so "a" is read whole and makes 11. That passes the
        // limit, and "b" is left unread.
        QTest::newRow("a folder stays whole") << QStringList{"a", "b"} << 5 << 9 << 11 << true;
        QTest::newRow("below the limit") << QStringList{"a", "b"} << 5 << 100 << 15 << false;
    }
    void limit()
    {
        QFETCH(QStringList, folders);
        QFETCH(int, rootFiles);
        QFETCH(int, limit);
        QFETCH(int, rows);
        QFETCH(bool, truncated);
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        makeFiles(root, rootFiles);
        for (const QString &folder : folders)
            makeFiles(root + QLatin1Char('/') + folder, 4);
        const FileLister::Result result = FileLister::list(root, true, limit, {}, {});
        QCOMPARE(result.items.size(), rows);
        QCOMPARE(result.truncated, truncated);
    }

    // Without subfolders the limit plays no part.
    void largeFlatFolder()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        makeFiles(root, 30000);
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
        const FileLister::Result result = FileLister::list(root, false, FileLister::kLimit, {}, {});
        QCOMPARE(result.items.size(), 30001);
        QVERIFY(!result.truncated);
        // The folder leads, then the files by number. In plain text order the last name would be
        // f9999 and not f29999.
        QCOMPARE(result.items.first().name, QStringLiteral("sub"));
        QCOMPARE(result.items[1].name, QStringLiteral("f0"));
        QCOMPARE(result.items[2].name, QStringLiteral("f1"));
        QCOMPARE(result.items.last().name, QStringLiteral("f29999"));
    }

    void firstBatchAndCancellation()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        makeTree(root, {"a/x", "b/y", "c/z", "top"});
        // The cancel callback says no twice and yes the third time. The expected rows hold "a:x"
        // but not "b:y", so the third question falls between those two folders.
        int asked = 0;
        QList<FileItems> batches;
        // Cancelled before the second subfolder: the rows read so far come back, not truncated.
        const FileLister::Result result = FileLister::list(
            root, true, 1000, [&asked] { return ++asked > 2; }, [&batches](const FileItems &rows) { batches << rows; });
        // Only the root's rows go to the batch callback; the row from a subfolder appears in the
        // returned result alone.
        QCOMPARE(batches.size(), 1);
        QCOMPARE(written(batches.first()), (QStringList{":a/", ":b/", ":c/", ":top"}));
        QCOMPARE(written(result.items), (QStringList{":a/", ":b/", ":c/", ":top", "a:x"}));
        QVERIFY(!result.truncated);
    }

    // A folder that cannot be read adds nothing and the walk goes on; an unreadable root still
    // gives its one (empty) first batch.
    void unreadableFolders()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        makeTree(root, {"a/x", "b/y"});
        int asked = 0;
        // Used as the cancel callback but never cancels. At the second question the root is
        // already listed and "a" not yet read, so "a" keeps its row while its contents have
        // vanished by the time the walk gets there.
        const auto removeA = [&] {
            if (++asked == 2)
                QDir(root + QStringLiteral("/a")).removeRecursively();
            return false;
        };
        QCOMPARE(written(FileLister::list(root, true, 1000, removeA, {}).items), (QStringList{":a/", ":b/", "b:y"}));

        int batches = 0;
        // "b/y" is a plain file, so it cannot be listed as a folder. The batch callback must still
        // run once, so that a caller waiting for first rows is not left waiting.
        const FileLister::Result none
            = FileLister::list(root + QStringLiteral("/b/y"), true, 1000, {}, [&batches](const FileItems &rows) {
                  ++batches;
                  QVERIFY(rows.isEmpty());
              });
        QCOMPARE(batches, 1);
        QVERIFY(none.items.isEmpty());
        QVERIFY(!none.truncated);
    }

    // Links are rows and are never followed, also a link back to the root.
    void linksNotFollowed()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        makeTree(root, {"real/f"});
        // Following this link would lead back into the root without end. The row is written
        // ":loop" with no slash, so a link to a folder is not marked as a directory and sorts
        // among the files, after "real/".
        QVERIFY(QFile::link(root, root + QStringLiteral("/loop")));
        QCOMPARE(written(FileLister::list(root, true, 1000, {}, {}).items), (QStringList{":real/", ":loop", "real:f"}));
    }

    // A name that is not UTF-8 keeps its bytes in the path and in the URL's encoded form.
    void rawByteNames()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root));
        // Neither \xe9 nor \xff is valid UTF-8 where it stands. The space and the dot after them
        // also end the hex escapes, which would otherwise take in any hex digits that follow.
        const QByteArray raw = QFile::encodeName(root) + "/caf\xe9 \xff.txt";
        // The file is made from the bytes themselves, so no QString conversion comes between the
        // test and the name on disk.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const FileItems items = FileLister::list(root, false, 1000, {}, {}).items;
        QCOMPARE(items.size(), 1);
        // The id is a QString, yet pathToBytes must give back the exact bytes; the unlink below
        // depends on it to reach the file. The folded name is for matching, and there each bad
        // byte has become U+FFFD.
        QCOMPARE(pathToBytes(items[0].id), raw);
        QVERIFY(items[0].url.toEncoded().endsWith("/caf%E9%20%FF.txt"));
        QCOMPARE(items[0].folded, QStringLiteral("caf\uFFFD \uFFFD.txt"));
        QCOMPARE(::unlink(pathToBytes(items[0].id).constData()), 0);
    }

    // Rows of a folder right below "/" carry its name with no leading slash.
    void rootOfTheFileSystem()
    {
        // The machine's own "/" is listed, so the test cannot name its rows and checks how they
        // relate to each other instead.
        const FileItems top = FileLister::list(QStringLiteral("/"), false, 1000, {}, {}).items;
        qsizetype folders = 0;
        // Folders sort before files, so counting from the front until the first file finds all of
        // them.
        while (folders < top.size() && top[folders].isDirectory)
            ++folders;
        QVERIFY(folders > 0);
        // One more than the root's own rows: the root alone stays below the limit, so the walk
        // goes on into at least one folder, and it stops soon after instead of reading the whole
        // disk.
        const FileLister::Result result = FileLister::list(QStringLiteral("/"), true, top.size() + 1, {}, {});
        QVERIFY(result.items.size() > top.size());
        QCOMPARE(top.first().id, QStringLiteral("/") + top.first().name);
        // The walk is breadth first, so the rows from top.size() onwards belong to folders below
        // the root. An id such as "/usr/bin" must be "/" + "usr" + "/" + "bin", with no doubled
        // slash.
        for (qsizetype i = top.size(); i < result.items.size(); ++i) {
            const FileItem &below = result.items[i];
            QVERIFY(!below.relativeDir.isEmpty() && !below.relativeDir.startsWith(QLatin1Char('/')));
            QCOMPARE(below.id, QStringLiteral("/") + below.relativeDir + QLatin1Char('/') + below.name);
        }
    }

    void standardizesTheRoot()
    {
        test::TestEnvironment env;
        const QString root = env.path(QStringLiteral("root"));
        makeTree(root, {"a/x"});
        // "/a/../" leads back to the root. The ids must start from the cleaned path, so the first
        // one is root + "/a" with no ".." in it.
        const FileItems items = FileLister::list(root + QStringLiteral("/a/../"), true, 1000, {}, {}).items;
        QCOMPARE(written(items), (QStringList{":a/", "a:x"}));
        QCOMPARE(items.first().id, root + QStringLiteral("/a"));
    }
};

// QCoreApplication is enough here, so the tests run without a display. The .moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(FileListerTest)
#include "tst_FileLister.moc"
