/*
 * Checks the code that judges entry names before unpacking and the code that walks, cleans, moves,
 * copies and deletes the unpacked tree. Names are handled as raw bytes throughout, because an
 * archive may hold names that are not UTF-8 and that a QString could not carry faithfully without
 * special care. The trees are therefore built with system calls, including locked folders, pipes,
 * hard links and links leading out. After each operation the tests look at the disk again as well
 * as at the returned report.
 */
#include "ArchiveEntryNames.h"
#include "ArchiveTree.h"
#include "RawNames.h"
#include "TestEnvironment.h"
#include "TreeChecker.h"
#include "TreeCopier.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

namespace {

// Gives the path as bytes, so that names with invalid UTF-8 can be appended to it and passed to
// system calls.
QByteArray bytes(const QString &path)
{
    return bytesOfName(path);
}

// Creates or overwrites a file under any byte name. The mode is reduced by the umask, so a test
// that needs exact bits calls chmod afterwards. Empty data works too: zero bytes written equals
// the size of zero.
bool makeFile(const QByteArray &path, const QByteArray &data, mode_t mode = 0644)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool ok = write(fd, data.constData(), size_t(data.size())) == data.size();
    close(fd);
    return ok;
}

// Uses lstat so that a link counts by itself, even when its target is missing.
bool exists(const QByteArray &path)
{
    struct stat st { };
    return lstat(path.constData(), &st) == 0;
}

} // namespace

class ArchiveTreeTest : public QObject
{
    Q_OBJECT
private slots:
    void unsafeNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("unsafe");
        QTest::newRow("plain") << QByteArray("a/b.txt") << false;
        // Only a part that is exactly two dots climbs; ..b and c.. are ordinary names.
        QTest::newRow("dots in a name") << QByteArray("a/..b/c..") << false;
        QTest::newRow("backslash inside a name") << QByteArray("a\\b.txt") << false;
        QTest::newRow("up") << QByteArray("../x") << true;
        QTest::newRow("up in the middle") << QByteArray("a/../../x") << true;
        // Refused although it leads no higher than the top: any such part is enough, without
        // counting levels.
        QTest::newRow("up at the end") << QByteArray("a/..") << true;
        // Backslashes separate parts here as slashes do, since some tools turn them into slashes.
        QTest::newRow("backslash up") << QByteArray("..\\..\\x") << true;
        QTest::newRow("backslash up inside") << QByteArray("a\\b\\..\\..\\..\\x") << true;
        QTest::newRow("mixed separators") << QByteArray("a/..\\x") << true;
        QTest::newRow("absolute") << QByteArray("/etc/passwd") << true;
        QTest::newRow("absolute with backslash") << QByteArray("\\x") << true;
        // The second part is two dots and one more byte. Decoding that dropped the bad byte would
        // wrongly turn it into a climb.
        QTest::newRow("not UTF-8") << QByteArray("d\xff/..\xfe") << false;
        QTest::newRow("not UTF-8, up") << QByteArray("d\xff/../../x") << true;
    }
    void unsafeNames()
    {
        QFETCH(QByteArray, name);
        QTEST(AC::isUnsafeEntryName(name), "unsafe");
    }

    void bsdtarNamesUnescaped_data()
    {
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("a b.txt") << QByteArray("a b.txt");
        // Each backslash is doubled once more by C++: the printed form has two where the real name
        // has one. Unescaping has to come before the safety check, which looks for separators in
        // the real name.
        QTest::newRow("backslash") << QByteArray("a\\\\b\\\\..\\\\x") << QByteArray("a\\b\\..\\x");
        // Three octal digits stand for one byte, so 377 becomes 0xff.
        QTest::newRow("bytes") << QByteArray("bad\\377\\376") << QByteArray("bad\xff\xfe");
        QTest::newRow("line end and tab") << QByteArray("nl\\nname\\tx") << QByteArray("nl\nname\tx");
        QTest::newRow("UTF-8 kept") << QByteArray("Báo cáo") << QByteArray("Báo cáo");
    }
    void bsdtarNamesUnescaped()
    {
        QFETCH(QByteArray, printed);
        QTEST(AC::unescapeBsdtarName(printed), "name");
    }

    void bsdtarListingReadsEveryName()
    {
        // The names come back as bytes, whatever they hold.
        test::TestEnvironment env;
        const QByteArray src = bytes(env.path("src"));
        QVERIFY(mkdir(src.constData(), 0755) == 0);
        // A byte that is not UTF-8, a backslash, and a line end that would split the name in two
        // if the listing were read without its escapes.
        for (const QByteArray &name : {QByteArray("caf\xe9"), QByteArray("back\\slash"), QByteArray("line\nend")})
            QVERIFY(makeFile(src + '/' + name, "x"));
        // Packing the folder as a dot is why the listed names start with ./ below.
        const auto made = AC::runTool("/usr/bin/bsdtar", {"-C", env.path("src"), "-cf", env.path("t.tar"), "."});
        QVERIFY(made.ok());
        const AC::EntryListing listing = AC::listWithBsdtar("/usr/bin/bsdtar", env.path("t.tar"), {});
        QVERIFY(listing.ok);
        QVERIFY(listing.names.contains("./caf\xe9"));
        QVERIFY(listing.names.contains("./back\\slash"));
        QVERIFY(listing.names.contains("./line\nend"));
        // A backslash alone does not make a name unsafe; no part of these names is two dots.
        QVERIFY(!AC::firstUnsafeName(listing));
    }

    void removeTreeReachesEverything()
    {
        // Names that are not UTF-8, folders without permissions, and a path longer than
        // PATH_MAX all go.
        test::TestEnvironment env;
        const QByteArray top = bytes(env.path("tree"));
        QVERIFY(mkdir(top.constData(), 0755) == 0);
        QVERIFY(mkdir(top + "/d\xff", 0755) == 0);
        QVERIFY(makeFile(top + "/d\xff/f\xfe", "x"));
        QVERIFY(mkdir(top + "/locked", 0755) == 0);
        QVERIFY(makeFile(top + "/locked/inside", "x"));
        // The file inside has to be made first, as nothing can be created in the folder after
        // this.
        QVERIFY(chmod(top + "/locked", 0) == 0);
        QVERIFY(mkdir(top + "/noexec", 0755) == 0);
        QVERIFY(makeFile(top + "/noexec/inside", "x"));
        // Without the execute bit the folder can be listed but nothing in it can be reached, a
        // different obstacle from the locked one.
        QVERIFY(chmod(top + "/noexec", 0644) == 0);
        // Must be removed as a link; the last check of the test looks for a file behind it.
        QVERIFY(symlink("/etc", top + "/link") == 0);
        // Deeper than PATH_MAX, made relative to each new folder.
        int dir = open(top.constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray level(200, 'L');
        // Thirty levels of 200 bytes plus a slash make 6030 bytes, above the 4096 of Linux. No
        // single call could take that path, so each level is made from the descriptor of the one
        // above, which is closed once the next is open.
        for (int i = 0; i < 30; ++i) {
            QVERIFY(mkdirat(dir, level.constData(), 0755) == 0);
            const int next = openat(dir, level.constData(), O_RDONLY | O_DIRECTORY);
            close(dir);
            dir = next;
        }
        close(dir);
        QVERIFY(chmod(top.constData(), 0644) == 0); // as a "." entry can leave the top
        QVERIFY(AC::removeTree(env.path("tree")));
        QVERIFY(!exists(top));
        QVERIFY(exists("/etc/passwd"));
    }

    // The tested link lies in the folder d, so a relative target starts from there and not from
    // the top.
    void checkTreeFindsLinksOut_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("out");
        QTest::newRow("inside") << QByteArray("a.txt") << false;
        QTest::newRow("into a folder") << QByteArray("d/../a.txt") << false;
        QTest::newRow("absolute") << QByteArray("/etc") << true;
        // An absolute target counts as leading out whatever folder it names, because the tree may
        // be moved later.
        QTest::newRow("absolute into the tree") << QByteArray("/nonexistent/tree/a.txt") << true;
        QTest::newRow("up") << QByteArray("../x") << true;
        QTest::newRow("up through a link") << QByteArray("back/../x") << true;
        // A missing target is no reason to report a link as long as its path stays inside.
        QTest::newRow("dangling inside") << QByteArray("missing/deeper") << false;
        QTest::newRow("loop") << QByteArray("loop") << true;
    }
    void checkTreeFindsLinksOut()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, out);
        test::TestEnvironment env;
        const QByteArray top = bytes(env.path("t"));
        QVERIFY(mkdir(top.constData(), 0755) == 0);
        QVERIFY(makeFile(top + "/a.txt", "a"));
        QVERIFY(mkdir(top + "/d", 0755) == 0);
        QVERIFY(symlink(".", top + "/back") == 0); // leads to the top itself
        // Leads to itself and so never resolves. It is in the tree for every row, which is why the
        // checks below also accept its name as the one reported.
        QVERIFY(symlink("loop", top + "/loop") == 0);
        QVERIFY(symlink(target.constData(), top + "/d/l\xff") == 0);
        const AC::TreeCheck check = AC::checkTree(env.path("t"), true);
        if (out) {
            QVERIFY(check.outwardLink);
            QVERIFY(check.outwardLink == "d/" + nameFromBytes("l\xff") || check.outwardLink == QStringLiteral("loop"));
        } else {
            QVERIFY2(!check.outwardLink || *check.outwardLink == QStringLiteral("loop"),
                     qPrintable(check.outwardLink.value_or("")));
        }
    }

    // The same cleaning at the top of a small tree and deep in a wide one, whose folders are
    // shared among threads; hard links between two of its folders stay inside.
    void checkTreeCleans_data()
    {
        // The path below the top where the test items go: empty, or ending with a slash so that
        // names can be appended directly.
        QTest::addColumn<QByteArray>("at");
        QTest::newRow("top of a small tree") << QByteArray();
        QTest::newRow("deep in a wide tree") << QByteArray("w/d17/deeper/");
    }
    void checkTreeCleans()
    {
        QFETCH(QByteArray, at);
        test::TestEnvironment env;
        const QByteArray top = bytes(env.path("t"));
        QVERIFY(mkdir(top.constData(), 0755) == 0);
        if (!at.isEmpty()) {
            QVERIFY(mkdir(top + "/w", 0755) == 0);
            for (int i = 0; i < 40; ++i) {
                const QByteArray folder = top + "/w/d" + QByteArray::number(i);
                QVERIFY(mkdir(folder.constData(), 0755) == 0);
                QVERIFY(makeFile(folder + "/f.txt", "f"));
            }
            // Drops the final slash. One mkdir is enough because the loop has already made w/d17.
            QVERIFY(mkdir(top + "/" + at.chopped(1), 0755) == 0);
            // Both names of this file are inside the tree, so its link count of two is fully
            // accounted for, though the names lie in folders that different threads may read.
            QVERIFY(link(top + "/w/d0/f.txt", top + "/w/d39/same.txt") == 0);
        }
        const QByteArray base = top + "/" + at;
        QVERIFY(makeFile(base + "run", "#!/bin/sh\n", 0755));
        // Sets the mode to 06755 exactly, whatever the umask was. Cleaning removes the 06000 part
        // and has to leave 0755, as checked below.
        QVERIFY(chmod(base + "run", 04755 | 02000) == 0);
        QVERIFY(mkfifo(base + "pipe\xff", 0644) == 0);
        QVERIFY(makeFile(base + ".DS_Store", "junk"));
        QVERIFY(makeFile(base + "empty", ""));
        QVERIFY(mkdir(base + "__MACOSX", 0755) == 0);
        QVERIFY(makeFile(base + "__MACOSX/._run", "junk"));
        // Has no permissions at all, so the check must open it up before it can look inside;
        // afterwards the owner has full access.
        QVERIFY(mkdir(base + "closed", 0) == 0);
        QVERIFY(makeFile(base + "shared", "s"));
        // Also has a link count of two, but only one of the names is in the tree, so writing to it
        // would change a file outside.
        QVERIFY(link(base + "shared", bytes(env.path("outside-link"))) == 0);
        AC::TreeNames found;
        const AC::TreeCheck check = AC::checkTree(env.path("t"), true, &found);
        const QString prefix = nameFromBytes(at);
        // The pipe is reported, while the junk files vanish without being listed here.
        QCOMPARE(check.droppedSpecial, QStringList{prefix + nameFromBytes("pipe\xff")});
        QCOMPARE(check.clearedSetId, QStringList{prefix + "run"});
        QCOMPARE(check.outwardLink, std::optional<QString>(prefix + "shared")); // shared with a file outside
        QVERIFY(!check.unreadable);
        struct stat st { };
        QVERIFY(lstat(base + "run", &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0755));
        QVERIFY(!exists(base + ".DS_Store") && !exists(base + "__MACOSX") && !exists(base + "pipe\xff"));
        QVERIFY(lstat(base + "closed", &st) == 0);
        QCOMPARE(st.st_mode & 0700, mode_t(0700));
        // What was there before the cleaning, by path below the top.
        for (const char *name : {"run", "pipe\xff", ".DS_Store", "empty", "closed", "__MACOSX"})
            QVERIFY2(found.present.contains(at + name), name);
        // Of the items made here only this file has no content; the pipe is not counted as an
        // empty file.
        QCOMPARE(found.emptyFiles, QSet<QByteArray>{at + "empty"});
        if (!at.isEmpty())
            QVERIFY(found.present.contains("w/d39/same.txt") && found.present.contains("w/d0/f.txt"));
    }

    void moveContentsKeepsBytesAndNeverReplaces()
    {
        test::TestEnvironment env;
        const QByteArray from = bytes(env.path("from"));
        const QByteArray into = bytes(env.path("into"));
        QVERIFY(mkdir(from.constData(), 0755) == 0 && mkdir(into.constData(), 0755) == 0);
        QVERIFY(makeFile(from + "/a.txt", "new"));
        QVERIFY(makeFile(from + "/n\xff", "bytes"));
        // Takes the name first, so the incoming file has to become a 2.txt, with the number before
        // the suffix.
        QVERIFY(makeFile(into + "/a.txt", "old"));
        QVERIFY(AC::moveContents(env.path("from"), env.path("into")).ok());
        QCOMPARE(AC::folderNames(env.path("from")), QList<QByteArray>());
        QList<QByteArray> names = AC::folderNames(env.path("into"));
        // Folders are read in no fixed order. By bytes a space comes before a dot, so a 2.txt
        // sorts ahead of a.txt.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"a 2.txt", "a.txt", "n\xff"}));
    }

    void copyTreeBytesKeepsNamesAndLinks()
    {
        test::TestEnvironment env;
        const QByteArray src = bytes(env.path("src"));
        QVERIFY(mkdir(src.constData(), 0755) == 0);
        QVERIFY(mkdir(src + "/d\xe9", 0700) == 0);
        QVERIFY(makeFile(src + "/d\xe9/f", QByteArray(100000, 'z')));
        // Has to be copied as a link, or the copy would hold the contents of a file from outside.
        QVERIFY(symlink("/etc/passwd", src + "/link") == 0);
        // Opening a pipe to read waits for a writer, so the copy has to leave it out instead of
        // opening it.
        QVERIFY(mkfifo(src + "/pipe", 0644) == 0);
        QVERIFY(AC::copyTreeBytes(env.path("src"), env.path("copy")).ok());
        const QByteArray copy = bytes(env.path("copy"));
        struct stat st { };
        QVERIFY(lstat(copy + "/d\xe9/f", &st) == 0 && st.st_size == 100000);
        QVERIFY(lstat(copy + "/link", &st) == 0 && S_ISLNK(st.st_mode));
        QVERIFY(!exists(copy + "/pipe"));
        // The second copy has to fail, and its failure must not clear away the first copy, which
        // the next line looks for.
        QVERIFY(!AC::copyTreeBytes(env.path("src"), env.path("copy")).ok()); // never over an existing item
        QVERIFY(exists(copy + "/d\xe9/f"));
    }
};

QTEST_GUILESS_MAIN(ArchiveTreeTest)
#include "tst_ArchiveTree.moc"
