/*
 * Checks the file helpers on real files: the program's folders, private temporary folders, free
 * names, removing, copying, moving and trashing, and whole reads and writes on descriptors. The
 * helpers on top plant what ordinary Qt calls cannot, such as names that are not UTF-8, paths past
 * PATH_MAX and folders with exact modes, by working relative to an open folder. The transfer tests
 * join a thread running the tested call to a slow peer through a small pipe or socket, and a
 * signal handler counts the interruptions. Apart from that counter and the process's signal
 * settings, the tests share nothing.
 */
#include "AppPaths.h"
#include "FdIo.h"
#include "FileMover.h"
#include "FileTree.h"
#include "FolderModesApply.h"
#include "FreeName.h"
#include "PrivateTemp.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace qb;

namespace {

using test::FolderModesApply;

// The umask can take bits away from the mode given to mkdirat, so fchmodat sets the wanted one
// exactly afterwards.
bool makeFolderAt(int parent, const QByteArray &name, mode_t mode = 0700)
{
    return mkdirat(parent, name.constData(), 0700) == 0 && fchmodat(parent, name.constData(), mode, 0) == 0;
}

// O_EXCL makes a name that is already taken a failure, so a test cannot pass on a file left by an
// earlier step. `name` may also be a path below `parent`.
bool makeFileAt(int parent, const QByteArray &name)
{
    const int fd = openat(parent, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd >= 0 && write(fd, "x", 1) == 1 && close(fd) == 0;
}

// A chain of folders whose full path is longer than PATH_MAX, with a file at the bottom.
bool makeDeepChain(int parent)
{
    // 25 names of 200 bytes, each with its slash, make 5,025 bytes, past the 4,096 of PATH_MAX.
    const QByteArray name(200, 'd');
    // A copy, because the loop closes each folder once it has stepped into the next, and the
    // caller still needs `parent`.
    int fd = dup(parent);
    for (int depth = 0; depth < 25 && fd >= 0; ++depth) {
        // Each folder is made and opened relative to the one above, so no call is ever given the
        // long path. A failure gives -1, which ends the loop and makes the result false.
        const int next = mkdirat(fd, name.constData(), 0700) == 0
            ? openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        close(fd);
        fd = next;
    }
    const bool made = fd >= 0 && makeFileAt(fd, "bottom.txt");
    if (fd >= 0)
        close(fd);
    return made;
}

// Text for a failed check's message; error() is asked for only when there is a failure.
QString reason(const MoveResult &result)
{
    return result ? QString() : result.error();
}

// Hidden and System bring in dot files, links to nothing and special files, so a leftover of any
// such kind shows up. Sorting by name lets the result be compared with a fixed list.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A connected pair with the smallest buffers the kernel grants, so a large transfer takes many
// calls: [0] reads, [1] writes.
bool smallPair(const QString &transport, int ends[2])
{
    // The kernel rounds the size up to at least a page and returns what it set, so a positive
    // answer is the success.
    if (transport == QLatin1String("pipe"))
        return pipe2(ends, O_CLOEXEC) == 0 && fcntl(ends[1], F_SETPIPE_SZ, 4096) > 0;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // Linux doubles the value asked for and has a minimum of its own, so the socket buffers are
    // small but not exactly 4,096 bytes.
    const int small = 4096;
    return setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small) == 0
        && setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0;
}

// Atomic because the handler adds to it in the transferring thread while the test's thread reads
// it.
std::atomic<int> g_signalsHandled{0};

// A handler may land in the middle of any call, so it does nothing but this one addition.
void countSignal(int)
{
    g_signalsHandled.fetch_add(1);
}

// SIGUSR1 interrupts whatever call it lands in (no SA_RESTART) while this lives.
class InterruptingSignal final
{
public:
    InterruptingSignal()
    {
        struct sigaction action { };
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        // With SA_RESTART the kernel would resume most interrupted calls by itself, and the tested
        // code would not get to see EINTR.
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &m_previous);
        // Starts again for each row, so signals counted in an earlier one cannot satisfy the check
        // at the end.
        g_signalsHandled = 0;
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &m_previous, nullptr); }

private:
    struct sigaction m_previous { };
};

// The i / 7 keeps the bytes from repeating every 256; they repeat after 1,792. Between
// neighbouring chunks of 4,096 bytes it grows by 585 or 586, which is 73 or 74 modulo 256, so two
// swapped neighbours differ in every byte.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 131 + i / 7);
    return bytes;
}

} // namespace

class FilesTest : public QObject
{
    Q_OBJECT
private slots:
    void xdgFoldersFollowTheEnvironment()
    {
        test::TestEnvironment env;
        QCOMPARE(AppPaths::applicationSupport(), env.path("data"));
        QCOMPARE(AppPaths::caches(), env.path("cache"));
        QCOMPARE(AppPaths::configFolder(), env.path("config") + "/quillbrook");
        // Set after the first answer was given, so the folder has to be worked out anew at each
        // call and not remembered.
        qputenv("XDG_DATA_HOME", "relative/path"); // ignored, as the XDG rules say
        QCOMPARE(AppPaths::applicationSupport(), env.path("home") + "/.local/share");
    }

    void privateTempIsOwnedAndClosed()
    {
        test::TestEnvironment env;
        const auto folder = privateTempFolder();
        QVERIFY(folder);
        struct stat st { };
        // lstat looks at the name itself, so a link standing in for the folder would show its own
        // mode and not its target's.
        QCOMPARE(lstat(QFile::encodeName(*folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        const auto job = makePrivateJobFolder("Quillbrook-test-");
        QVERIFY(job && QFileInfo(*job).isDir());
        QVERIFY(QFileInfo(*job).fileName().startsWith("Quillbrook-test-"));
    }

    void privateTempRefusesAPlantedLinkOrOpenFolder()
    {
        test::TestEnvironment env;
        // The name privateTempFolder() would use, taken here before the first call by something it
        // did not make.
        const QString name = env.path("tmp") + "/quillbrook-" + QString::number(getuid());
        QDir().mkpath(env.path("elsewhere"));
        QVERIFY(QFile::link(env.path("elsewhere"), name));
        QVERIFY(!privateTempFolder());
        // Takes away just the link, which frees the name for the second case.
        QFile::remove(name);
        QDir().mkdir(name);
        // mkdir's mode passes through the umask, so chmod opens the folder to everyone exactly. It
        // must be refused, not closed and then used.
        chmod(QFile::encodeName(name).constData(), 0777);
        QVERIFY(!privateTempFolder());
    }

    void itemExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("folder") << "folder" << true;
        // A check that follows links would say no here, but the name is taken all the same.
        QTest::newRow("link to nothing") << "dangling" << true;
        QTest::newRow("nothing") << "missing" << false;
        // The system answers "not a directory" here instead of "no such file"; both have to count
        // as nothing there.
        QTest::newRow("below a file") << "file/x" << false;
    }
    void itemExists()
    {
        QFETCH(QString, name);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("file"), "x"));
        QVERIFY(QDir().mkpath(env.path("folder")));
        QVERIFY(QFile::link(env.path("nowhere"), env.path("dangling")));
        QTEST(qb::itemExists(env.path(name)), "exists");
    }

    void freeName_data()
    {
        QTest::addColumn<QStringList>("existing"); // "@name": a link to nothing
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("free");
        QTest::newRow("free") << QStringList{} << "a.txt"
                              << "a.txt";
        QTest::newRow("taken") << QStringList{"a.txt"} << "a.txt"
                               << "a 2.txt";
        QTest::newRow("counts on") << QStringList{"a.txt", "a 2.txt", "a 3.txt"} << "a.txt"
                                   << "a 4.txt";
        // The lowest free number from 2 up is taken, not the one after the highest.
        QTest::newRow("first gap") << QStringList{"a.txt", "a 3.txt"} << "a.txt"
                                   << "a 2.txt";
        QTest::newRow("no extension") << QStringList{"folder"} << "folder"
                                      << "folder 2";
        QTest::newRow("last extension only") << QStringList{"x.tar.gz"} << "x.tar.gz"
                                             << "x.tar 2.gz";
        QTest::newRow("hidden name has no extension") << QStringList{".env"} << ".env"
                                                      << ".env 2";
        // The first dot belongs to the hidden name, and the last one starts the extension.
        QTest::newRow("hidden name with extension") << QStringList{".env.local"} << ".env.local"
                                                    << ".env 2.local";
        // With nothing after the dot there is no extension, and the dot itself is dropped from the
        // new name.
        QTest::newRow("empty extension") << QStringList{"name."} << "name."
                                         << "name 2";
        QTest::newRow("names compare byte for byte") << QStringList{"A.txt"} << "a.txt"
                                                     << "a.txt";
        QTest::newRow("a link to nothing is taken") << QStringList{"@a"} << "a"
                                                    << "a 2";
        QTest::newRow("a folder is taken") << QStringList{"a.d/"} << "a.d"
                                           << "a 2.d";
    }
    void freeName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, free);
        test::TestEnvironment env;
        const QString folder = env.path("f");
        QVERIFY(QDir().mkpath(folder));
        // Each entry's form says what to make: "@" at the front a link, "/" at the end a folder,
        // anything else a file.
        for (const QString &taken : existing) {
            if (taken.startsWith('@'))
                QVERIFY(QFile::link(env.path("nowhere"), folder + "/" + taken.mid(1)));
            else if (taken.endsWith('/'))
                QVERIFY(QDir().mkpath(folder + "/" + taken));
            else
                QVERIFY(test::writeFile(folder + "/" + taken, "x"));
        }
        QCOMPARE(qb::freeName(folder, name), free);
    }

    void insertBeforeExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named");
        QTest::newRow("extension") << "photo.jpg"
                                   << "photo-70.jpg";
        QTest::newRow("none") << "Makefile"
                              << "Makefile-70";
        // The name is split as for freeName: a leading dot starts no extension, and a dot at the
        // end is dropped.
        QTest::newRow("hidden") << ".profile"
                                << ".profile-70";
        QTest::newRow("empty extension") << "name."
                                         << "name-70";
    }
    void insertBeforeExtension()
    {
        QFETCH(QString, name);
        QTEST(qb::insertBeforeExtension(name, "-70"), "named");
    }

    void removeTreeTakesEverythingAndFollowsNoLink()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("outside/keep.txt"), "keep"));
        const QString tree = env.path("job");
        QVERIFY(QDir().mkpath(tree));
        // Everything below is made through this descriptor, because raw byte names and the deep
        // chain cannot be given as ordinary paths.
        const int fd = open(QFile::encodeName(tree).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Names that are not UTF-8, which QDir lists garbled.
        QVERIFY(makeFileAt(fd, "bad-\xff\xfe"));
        QVERIFY(makeFolderAt(fd, "\xc3\x28-folder"));
        // Links to a file and to a folder outside: only the links go.
        QVERIFY(symlinkat(QFile::encodeName(env.path("outside/keep.txt")).constData(), fd, "file-link") == 0);
        QVERIFY(symlinkat(QFile::encodeName(env.path("outside")).constData(), fd, "folder-link") == 0);
        QVERIFY(makeDeepChain(fd));
        // Folders a tool left closed to their owner, one inside another.
        QVERIFY(makeFolderAt(fd, "locked"));
        // The folders are filled first and closed from the inside out. With mode 0000 set on
        // "locked" at once, nothing more could be made in it.
        const int locked = openat(fd, "locked", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(locked >= 0);
        QVERIFY(makeFileAt(locked, "inside.txt"));
        QVERIFY(makeFolderAt(locked, "unsearchable"));
        QVERIFY(makeFileAt(locked, "unsearchable/inside.txt"));
        // Without the search bit the names in this folder can be listed, but the files behind them
        // cannot be reached. Mode 0000 below forbids the listing too.
        QCOMPARE(fchmodat(locked, "unsearchable", 0644, 0), 0);
        QVERIFY(makeFolderAt(locked, "closed"));
        QVERIFY(makeFileAt(locked, "closed/inside.txt"));
        QCOMPARE(fchmodat(locked, "closed", 0000, 0), 0);
        close(locked);
        QCOMPARE(fchmodat(fd, "locked", 0000, 0), 0);
        close(fd);

        {
            // Lives just for the removal; the block ends it before the checks.
            const FolderModesApply modes;
            QVERIFY(removeTree(tree));
        }
        QVERIFY(!qb::itemExists(tree));
        QCOMPARE(namesIn(env.path("outside")), QStringList{"keep.txt"});
        QFile kept(env.path("outside/keep.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
    }

    void removeTreeOfALinkOrNothing()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("outside/keep.txt"), "keep"));
        QVERIFY(QFile::link(env.path("outside"), env.path("link")));
        // For most system calls a trailing slash leads through the link to its folder, so the
        // removal would otherwise reach the files outside.
        QVERIFY(removeTree(env.path("link") + "/")); // the trailing slash names the link too
        QVERIFY(!qb::itemExists(env.path("link")));
        QVERIFY(QFileInfo::exists(env.path("outside/keep.txt")));
        // Nothing at the path counts as success, since the wanted state is already there; the same
        // goes for a path below a file.
        QVERIFY(removeTree(env.path("missing")));
        QVERIFY(removeTree(env.path("outside/keep.txt/below")));
        QVERIFY(removeTree(env.path("outside/keep.txt")));
        QVERIFY(!qb::itemExists(env.path("outside/keep.txt")));
        // This path ends in ".." and names the folder above "outside", the whole test environment,
        // so it is refused.
        QVERIFY(!removeTree(env.path("outside/..")));
        QVERIFY(QFileInfo(env.path("outside")).isDir());
    }

    void emptyFolderKeepsTheFolder()
    {
        test::TestEnvironment env;
        const QString folder = env.path("job");
        QVERIFY(test::writeFile(folder + "/.hidden", "x"));
        QVERIFY(test::writeFile(folder + "/sub/deeper/f.txt", "x"));
        QVERIFY(test::writeFile(env.path("outside/keep.txt"), "keep"));
        QVERIFY(QFile::link(env.path("outside"), folder + "/link"));
        // Closed to its owner, so it has to be opened before its content can go.
        QCOMPARE(chmod(QFile::encodeName(folder + "/sub").constData(), 0000), 0);
        {
            const FolderModesApply modes;
            QVERIFY(emptyFolder(folder));
        }
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(namesIn(folder).isEmpty());
        QVERIFY(QFileInfo::exists(env.path("outside/keep.txt")));
        // Unlike removeTree, a missing folder is a failure here: there is no folder left to keep.
        QVERIFY(!emptyFolder(env.path("missing")));
    }

    void moveNeverReplaces()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("a.txt"), "new"));
        QVERIFY(test::writeFile(env.path("b.txt"), "old"));
        const MoveResult refused = moveNoReplace(env.path("a.txt"), env.path("b.txt"));
        QVERIFY(!refused);
        QVERIFY(!refused.error().isEmpty());
        QFile b(env.path("b.txt"));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("old"));
        QVERIFY(moveNoReplace(env.path("a.txt"), env.path("c.txt")));
        QVERIFY(!QFileInfo::exists(env.path("a.txt")));
    }

    void copyTreeKeepsLinksAsLinks()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/sub/f.txt"), "x"));
        // The target is outside the copied tree, and the checks read the link's text, so the file
        // need not exist.
        QVERIFY(QFile::link("/etc/hostname", env.path("src/link")));
        QVERIFY(copyTree(env.path("src"), env.path("dst")));
        QVERIFY(QFileInfo(env.path("dst/link")).isSymLink());
        QCOMPARE(QFileInfo(env.path("dst/link")).symLinkTarget(), QStringLiteral("/etc/hostname"));
        QVERIFY(QFileInfo(env.path("dst/sub/f.txt")).isFile());
        QVERIFY(!copyTree(env.path("src"), env.path("dst"))); // never into an existing target
    }

    void copyTreeKeepsNamesThatAreNotUtf8()
    {
        test::TestEnvironment env;
        QVERIFY(QDir().mkpath(env.path("src")));
        const int src = open(QFile::encodeName(env.path("src")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(src >= 0);
        QVERIFY(makeFolderAt(src, "\xff-folder"));
        QVERIFY(makeFileAt(src, "\xff-folder/\xc3\x28.txt"));
        close(src);
        const MoveResult copied = copyTree(env.path("src"), env.path("dst"));
        QVERIFY2(copied.ok(), qPrintable(reason(copied)));
        struct stat st { };
        // Asked with the raw bytes, because the name would not survive a trip through QString.
        QCOMPARE(lstat(QFile::encodeName(env.path("dst")).append("/\xff-folder/\xc3\x28.txt").constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
    }

    void copyTreeFillsReadOnlyFolders()
    {
        // A read-only folder is copied with its content and ends with its own mode.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/locked/f.txt"), "x"));
        const QByteArray locked = QFile::encodeName(env.path("src/locked"));
        // Nobody but root can add files to a folder of mode 0555. A copy that set this mode before
        // filling the folder would fail, so the mode has to come after the content.
        QCOMPARE(chmod(locked.constData(), 0555), 0);
        const MoveResult copied = copyTree(env.path("src"), env.path("dst"));
        // Undone before the checks, because a failed check leaves the test at once, and a
        // read-only folder would keep its file from being deleted.
        chmod(locked.constData(), 0755);
        QVERIFY2(copied.ok(), qPrintable(reason(copied)));
        QVERIFY(QFileInfo(env.path("dst/locked/f.txt")).isFile());
        struct stat st { };
        QCOMPARE(stat(QFile::encodeName(env.path("dst/locked")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0555));
        chmod(QFile::encodeName(env.path("dst/locked")).constData(), 0755);
    }

    void trashAndJobFolders()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("home/doc.txt"), "x"));
        const auto trashed = moveToTrash(env.path("home/doc.txt"));
        QVERIFY(trashed);
        QVERIFY(trashed->startsWith(env.path("data/Trash")));
        // The document is already in the trash; the new folder goes where the document was.
        const auto job = makeJobFolderNear(env.path("home/doc.txt"), "Quillbrook-convert-");
        QVERIFY(job);
        QCOMPARE(QFileInfo(*job).absolutePath(), env.path("home"));
    }

    // Job files of a run that crashed are removed at the next start; a running one keeps its.
    void abandonedJobsGoRunningOnesStay()
    {
        test::TestEnvironment env;
        // A real process run to its end gives a number that was valid and now belongs to no one.
        // Linux hands numbers out in rising order, so it is not soon used again.
        QProcess finished;
        finished.start(QStringLiteral("true"), {});
        QVERIFY(finished.waitForStarted());
        const qint64 dead = finished.processId();
        QVERIFY(finished.waitForFinished());
        const QString base = *privateTempFolder();
        const QString uuid = QStringLiteral("-0F0E0D0C-1111-2222-3333-444455556666");
        const QString gone = base + "/Quillbrook-estimate-p" + QString::number(dead) + uuid;
        const QString goneFile = base + "/Quillbrook-merge-p" + QString::number(dead) + uuid + ".pdf";
        // Made by the program itself for this running process, so its name carries a live number.
        const auto mine = makePrivateJobFolder(QStringLiteral("Quillbrook-raster-"));
        // Has the dead process's number but neither the program's prefix nor the identifier at the
        // end, so it is not the program's to remove.
        const QString other = base + "/notes-p" + QString::number(dead) + "-kept";
        // Not a name the program gives: the name's pattern holds to its very end.
        const QString lineFeed = gone + "\n";
        QVERIFY(mine);
        QVERIFY(test::writeFile(lineFeed, "x"));
        QVERIFY(test::writeFile(gone + "/full.pdf", "x"));
        QVERIFY(test::writeFile(goneFile, "x"));
        QVERIFY(test::writeFile(other, "x"));
        // One folder and one file: the count is of jobs, so full.pdf inside the folder adds
        // nothing.
        QCOMPARE(removeAbandonedJobs(), 2);
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(!QFileInfo::exists(goneFile));
        QVERIFY(QFileInfo::exists(*mine));
        QVERIFY(QFileInfo::exists(other));
        // In many regular expressions "$" also matches just before a final line feed, which would
        // let this name through.
        QVERIFY(QFileInfo::exists(lineFeed));
    }

    void trashThatCannotBeMadeRefuses()
    {
        test::TestEnvironment env;
        // A file where the folder should be stops even root from making it.
        QVERIFY(test::writeFile(env.path("data/Trash"), "not a folder"));
        QVERIFY(test::writeFile(env.path("home/doc.txt"), "x"));
        QVERIFY(!moveToTrash(env.path("home/doc.txt")));
        QVERIFY(QFileInfo::exists(env.path("home/doc.txt")));
        // A trash path left empty after the failure would turn "files/doc.txt" into a path below
        // the working folder, so that place is checked too.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("files/doc.txt")));
    }
    // A whole buffer goes through a pipe or socket far smaller than it while a signal without
    // SA_RESTART keeps landing in the thread doing the transfer: interrupted calls and short
    // counts are carried on, and every byte arrives once, in order.
    void wholeTransfersSurviveSignalsAndShortCounts_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("writing");
        QTest::newRow("write to a pipe") << "pipe" << true;
        QTest::newRow("write to a socket") << "socket" << true;
        QTest::newRow("read from a pipe") << "pipe" << false;
        QTest::newRow("read from a socket") << "socket" << false;
    }
    void wholeTransfersSurviveSignalsAndShortCounts()
    {
        QFETCH(QString, transport);
        QFETCH(bool, writing);
        int ends[2];
        QVERIFY(smallPair(transport, ends));
        // Has to outlive the thread: without the handler, SIGUSR1 would end the whole process.
        const InterruptingSignal interrupting;
        const QByteArray sent = pattern(1 << 20);
        QByteArray received(sent.size(), '\0');
        std::atomic<bool> done{false};
        int result = -1;
        std::thread side([&] {
            // `result` needs no atomic, as it is read only after join(), which makes the thread's
            // writes visible.
            result = writing ? fdio::writeAll(ends[1], sent.constData(), size_t(sent.size()))
                             : fdio::readAll(ends[0], received.data(), size_t(received.size()));
            done = true;
        });
        // The other end moves a small chunk at a time and signals the side after each one.
        const int chunk = 4096;
        for (qsizetype moved = 0; moved < sent.size();) {
            const size_t step = size_t(qMin<qsizetype>(chunk, sent.size() - moved));
            // Plain calls are enough at this end: the signals go to the other thread, and a short
            // count is carried on by adding `n`.
            const ssize_t n = writing ? read(ends[0], received.data() + moved, step)
                                      : write(ends[1], sent.constData() + moved, step);
            QVERIFY2(n > 0, strerror(errno));
            moved += n;
            // The thread's handle stays valid until join(), even if the thread ends between this
            // check and the signal.
            if (!done)
                pthread_kill(side.native_handle(), SIGUSR1);
        }
        side.join();
        // Closed only after the join, so in the reading rows readAll has to stop by count and not
        // at an end of input.
        close(ends[0]);
        close(ends[1]);
        QCOMPARE(result, 0);
        QVERIFY(received == sent);
        // Without this the test could pass with no call ever interrupted.
        QVERIFY(g_signalsHandled > 0);
    }

    // Failures come back as the system's reason: a reader gone (EPIPE, with SIGPIPE ignored as
    // the program ignores it), input that ends before the bytes asked for (ENODATA), and a
    // descriptor that is not open (EBADF).
    void wholeTransferFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("error");
        QTest::newRow("pipe reader gone") << QString("pipe") << QString("reader gone") << EPIPE;
        QTest::newRow("socket peer gone") << QString("socket") << QString("reader gone") << EPIPE;
        QTest::newRow("pipe ends early") << QString("pipe") << QString("ends early") << ENODATA;
        QTest::newRow("socket ends early") << QString("socket") << QString("ends early") << ENODATA;
        QTest::newRow("write to a closed descriptor") << QString("pipe") << QString("closed write") << EBADF;
        QTest::newRow("read from a closed descriptor") << QString("pipe") << QString("closed read") << EBADF;
    }
    void wholeTransferFailuresSayWhy()
    {
        QFETCH(QString, transport);
        QFETCH(QString, peer);
        QFETCH(int, error);
        // By default SIGPIPE ends the process before write can return EPIPE.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        QVERIFY(smallPair(transport, ends));
        const QByteArray bytes = pattern(100000);
        QByteArray into(bytes.size(), '\0');
        int result = 0;
        if (peer == QLatin1String("reader gone")) {
            close(ends[0]);
            result = fdio::writeAll(ends[1], bytes.constData(), size_t(bytes.size()));
            close(ends[1]);
        } else if (peer == QLatin1String("ends early")) {
            // 1,000 bytes fit even the smallest buffer, so this single write finishes with nobody
            // reading yet.
            QCOMPARE(write(ends[1], bytes.constData(), 1000), ssize_t(1000));
            // Closed before the read: with this end open, readAll would wait for the other 99,000
            // bytes and not reach an end.
            close(ends[1]);
            result = fdio::readAll(ends[0], into.data(), size_t(into.size()));
            close(ends[0]);
            // The bytes that did arrive are in place although the call as a whole failed.
            QCOMPARE(into.left(1000), bytes.left(1000));
        } else {
            // Nothing is opened between these closes and the call, so both numbers still name no
            // open descriptor. Ten bytes are enough, as the first system call already fails.
            close(ends[0]);
            close(ends[1]);
            result = peer == QLatin1String("closed write") ? fdio::writeAll(ends[1], bytes.constData(), 10)
                                                           : fdio::readAll(ends[0], into.data(), 10);
        }
        // Put back before the comparison, which leaves the function when it fails.
        std::signal(SIGPIPE, previous);
        QCOMPARE(result, error);
    }
};

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_Files.moc"
