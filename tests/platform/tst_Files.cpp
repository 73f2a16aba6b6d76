#include "AppPaths.h"
#include "FileMover.h"
#include "PrivateTemp.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>

using namespace qb;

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
        qputenv("XDG_DATA_HOME", "relative/path"); // ignored, as the XDG rules say
        QCOMPARE(AppPaths::applicationSupport(), env.path("home") + "/.local/share");
    }

    void privateTempIsOwnedAndClosed()
    {
        test::TestEnvironment env;
        const auto folder = privateTempFolder();
        QVERIFY(folder);
        struct stat st {};
        QCOMPARE(lstat(QFile::encodeName(*folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        const auto job = makePrivateJobFolder("Quillbrook-test-");
        QVERIFY(job && QFileInfo(*job).isDir());
        QVERIFY(QFileInfo(*job).fileName().startsWith("Quillbrook-test-"));
    }

    void privateTempRefusesAPlantedLinkOrOpenFolder()
    {
        test::TestEnvironment env;
        const QString name = env.path("tmp") + "/quillbrook-" + QString::number(getuid());
        QDir().mkpath(env.path("elsewhere"));
        QVERIFY(QFile::link(env.path("elsewhere"), name));
        QVERIFY(!privateTempFolder());
        QFile::remove(name);
        QDir().mkdir(name);
        chmod(QFile::encodeName(name).constData(), 0777);
        QVERIFY(!privateTempFolder());
    }

    void moveNeverReplaces()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("a.txt"), "new"));
        QVERIFY(test::writeFile(env.path("b.txt"), "old"));
        const MoveResult refused = moveNoReplace(env.path("a.txt"), env.path("b.txt"));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        QFile b(env.path("b.txt"));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("old"));
        QVERIFY(moveNoReplace(env.path("a.txt"), env.path("c.txt")).ok);
        QVERIFY(!QFileInfo::exists(env.path("a.txt")));
    }

    void copyTreeKeepsLinksAsLinks()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/sub/f.txt"), "x"));
        QVERIFY(QFile::link("/etc/hostname", env.path("src/link")));
        QVERIFY(copyTree(env.path("src"), env.path("dst")).ok);
        QVERIFY(QFileInfo(env.path("dst/link")).isSymLink());
        QCOMPARE(QFileInfo(env.path("dst/link")).symLinkTarget(), QStringLiteral("/etc/hostname"));
        QVERIFY(QFileInfo(env.path("dst/sub/f.txt")).isFile());
        QVERIFY(!copyTree(env.path("src"), env.path("dst")).ok); // never into an existing target
    }

    void copyTreeFillsReadOnlyFolders()
    {
        // A read-only folder is copied with its content and ends with its own mode.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/locked/f.txt"), "x"));
        const QByteArray locked = QFile::encodeName(env.path("src/locked"));
        QCOMPARE(chmod(locked.constData(), 0555), 0);
        const MoveResult copied = copyTree(env.path("src"), env.path("dst"));
        chmod(locked.constData(), 0755);
        QVERIFY2(copied.ok, qPrintable(copied.error));
        QVERIFY(QFileInfo(env.path("dst/locked/f.txt")).isFile());
        struct stat st {};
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
        const auto job = makeJobFolderNear(env.path("home/doc.txt"), "Quillbrook-convert-");
        QVERIFY(job);
        QCOMPARE(QFileInfo(*job).absolutePath(), env.path("home"));
    }

    void trashThatCannotBeMadeRefuses()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("data/Trash"), "not a folder"));
        QVERIFY(test::writeFile(env.path("home/doc.txt"), "x"));
        QVERIFY(!moveToTrash(env.path("home/doc.txt")));
        QVERIFY(QFileInfo::exists(env.path("home/doc.txt")));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("files/doc.txt")));
    }
};

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_Files.moc"
