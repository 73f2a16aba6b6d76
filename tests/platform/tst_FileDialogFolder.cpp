#include "FileDialogFolder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileDialog>
#include <QTest>

using namespace qb;
using namespace qb::test;

// Where file dialogs open, with real folders in a temporary home.
class FileDialogFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void startsWhereTheUserLastWas()
    {
        TestEnvironment env;
        const QString home = QDir(QDir::homePath()).absolutePath();
        QCOMPARE(FileDialogFolder::start(), home); // nothing used yet: never the working folder

        QVERIFY(writeFile(env.path("docs/a.pdf"), "x"));
        FileDialogFolder::remember(env.path("docs/a.pdf"));
        QCOMPARE(FileDialogFolder::start(), env.path("docs")); // a file: its folder
        QVERIFY(QDir().mkpath(env.path("music/albums")));
        FileDialogFolder::remember(env.path("music/albums"));
        QCOMPARE(FileDialogFolder::start(), env.path("music/albums")); // a folder: itself
        FileDialogFolder::remember(env.path("gone/nothing.pdf"));
        QCOMPARE(FileDialogFolder::start(), env.path("music/albums")); // nothing real was chosen

        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogFolder::attach(&dialog, env.path("docs"));
        QCOMPARE(dialog.directory().absolutePath(), env.path("docs")); // a folder the caller knows
        QFileDialog other;
        other.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogFolder::attach(&other, env.path("missing"));
        QCOMPARE(other.directory().absolutePath(), env.path("music/albums"));

        // A folder used last that has since gone: home again.
        QVERIFY(QDir(env.path("music")).removeRecursively());
        QCOMPARE(FileDialogFolder::start(), home);
    }
};

QTEST_MAIN(FileDialogFolderTest)
#include "tst_FileDialogFolder.moc"
