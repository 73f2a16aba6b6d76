/*
 * Tests the archive presets on real files: extracting, asking for passwords, cancelling and
 * packing. Each test builds its sources in its own temporary environment, runs a preset by id
 * through runPreset, and then compares both the reported outcome and what is on disk. Slots ending
 * in _data supply the rows for the slot of the same name, which Qt Test runs once per row. The
 * expected messages are the exact Vietnamese texts, so a change of wording has to be made here as
 * well.
 */
#include "ArchiveCompressor.h"
#include "ArchivePasswordPrompt.h"
#include "CancelToken.h"
#include "ConvertPreset.h"
#include "Engines.h"
#include "FileConverter.h"
#include "RunPreset.h"
#include "TestEnvironment.h"
#include "ZipFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

using namespace qb;

namespace {

ConvertOptions installed()
{
    return test::installedTools();
}

ConvertOutcome run(const QString &presetId, const QStringList &paths)
{
    return test::runPreset(presetId, paths);
}

// Lists everything below a folder as relative paths, hidden items included, so that leftover junk
// such as .DS_Store would show up in a comparison. The iterator promises no order, hence the sort.
QStringList archiveTree(const QString &root)
{
    QStringList items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(QDir(root).relativeFilePath(it.next()));
    items.sort();
    return items;
}

// Reads the names with the bsdtar program, which handles both the ZIP and the tar.gz results. They
// are sorted so that the order of packing does not matter.
QStringList listing(const QString &archive)
{
    QProcess bsdtar;
    bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive});
    bsdtar.waitForFinished(30000);
    QStringList names = QString::fromUtf8(bsdtar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// Gives the first failure's message, or an empty string when nothing failed. A test can therefore
// print it on an unexpected failure or compare it with an empty expectation.
QString failureText(const ConvertOutcome &outcome)
{
    return outcome.failures.isEmpty() ? QString() : outcome.failures.first().message.text();
}

} // namespace

class ArchiveRoutesTest : public QObject
{
    Q_OBJECT
private slots:
    void singleTopFolderIsHoisted()
    {
        test::TestEnvironment env;
        const QString zip = env.path(QStringLiteral("in/Ảnh.zip"));
        // writeZip creates no folders, so the parent has to exist first.
        QDir().mkpath(env.path(QStringLiteral("in")));
        // Photos is the one real item at the top, and the __MACOSX and .DS_Store entries must not
        // count as further ones. The result is then in/Photos, not a folder named after the
        // archive with Photos inside it.
        QVERIFY(test::writeZip(zip,
                               {{QStringLiteral("Photos/"), {}},
                                {QStringLiteral("Photos/a.jpg"), "a"},
                                {QStringLiteral("Photos/sub/b.jpg"), "b"},
                                {QStringLiteral("__MACOSX/Photos/._a.jpg"), "junk"},
                                {QStringLiteral(".DS_Store"), "junk"}}));
        const ConvertOutcome outcome = run(QStringLiteral("ar.extract"), {zip});
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(failureText(outcome)));
        QCOMPARE(outcome.outputs, QStringList({env.path(QStringLiteral("in/Photos"))}));
        QCOMPARE(archiveTree(outcome.outputs.first()),
                 QStringList({QStringLiteral("a.jpg"), QStringLiteral("sub"), QStringLiteral("sub/b.jpg")}));
    }

    void severalItemsKeepTheArchivesName_data()
    {
        QTest::addColumn<QList<test::ZipEntry>>("entries");
        QTest::addColumn<QStringList>("expected");
        // A lone file is not hoisted as a lone folder is: notes.txt ends up as Bundle/notes.txt.
        QTest::newRow("one file") << QList<test::ZipEntry>{{QStringLiteral("notes.txt"), "x"}}
                                  << QStringList{QStringLiteral("notes.txt")};
        // The archive has no entry for the Photos folder itself, yet the folder is expected on
        // disk because a file lies in it.
        QTest::newRow("folder and file") << QList<test::ZipEntry>{{QStringLiteral("Photos/a.jpg"), "a"},
                                                                  {QStringLiteral("readme.txt"), "r"}}
                                         << QStringList{QStringLiteral("Photos"), QStringLiteral("Photos/a.jpg"),
                                                        QStringLiteral("readme.txt")};
    }

    void severalItemsKeepTheArchivesName()
    {
        QFETCH(QList<test::ZipEntry>, entries);
        QFETCH(QStringList, expected);
        test::TestEnvironment env;
        const QString zip = env.path(QStringLiteral("Bundle.zip"));
        QVERIFY(test::writeZip(zip, entries));
        const ConvertOutcome outcome = run(QStringLiteral("ar.extract"), {zip});
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(failureText(outcome)));
        QCOMPARE(outcome.outputs, QStringList({env.path(QStringLiteral("Bundle"))}));
        QCOMPARE(archiveTree(outcome.outputs.first()), expected);
    }

    void junkOnlyArchiveIsEmpty()
    {
        test::TestEnvironment env;
        const QString zip = env.path(QStringLiteral("junk.zip"));
        QVERIFY(test::writeZip(
            zip,
            {{QStringLiteral("__MACOSX/._x"), "j"}, {QStringLiteral(".DS_Store"), "j"}, {QStringLiteral("._y"), "j"}}));
        const ConvertOutcome outcome = run(QStringLiteral("ar.extract"), {zip});
        QCOMPARE(outcome.okCount, 0);
        QCOMPARE(failureText(outcome), QStringLiteral("File nén rỗng"));
        // Filtering for "junk" leaves just the archive itself, which shows that no empty folder
        // named after it was left behind.
        QCOMPARE(archiveTree(env.root()).filter(QStringLiteral("junk")), QStringList({QStringLiteral("junk.zip")}));
    }

    void encryptedArchiveAsksForItsPassword_data()
    {
        QTest::addColumn<QStringList>("answers"); // "<cancel>" cancels
        QTest::addColumn<QString>("message"); // empty: extracted
        QTest::addColumn<int>("questions");
        QTest::newRow("cancelled") << QStringList{"<cancel>"} << "Đã huỷ giải nén" << 1;
        // Four answers are on offer but three questions are expected, so a fourth attempt would
        // show up as a wrong count.
        QTest::newRow("wrong three times") << QStringList{"a", "b", "c", "d"} << "Mật khẩu không đúng" << 3;
        // The first answer fails and the second is the real password, which gives two questions
        // and an empty message.
        QTest::newRow("wrong, then right") << QStringList{"a", "bí mật"} << "" << 2;
    }

    void encryptedArchiveAsksForItsPassword()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        QFETCH(int, questions);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("src/Hồ sơ/a.txt")), "secret"));
        QDir().mkpath(env.path(QStringLiteral("out")));
        ArchiveCompressor::Options options;
        options.format = ArchiveFormat::sevenZip;
        options.password = QStringLiteral("bí mật");
        // The encrypted archive is made by the program's own compressor, since writeZip has no
        // password support. Its single top folder has a different name from the archive, so the
        // extracted folder can be told from the archive by name.
        const auto made = ArchiveCompressor::create({env.path(QStringLiteral("src/Hồ sơ"))}, QStringLiteral("Kín"),
                                                    env.path(QStringLiteral("out")), options, installed().engines);
        QVERIFY(made.ok());

        int asked = 0;
        // The asker captures local variables by reference, so it must be removed again before this
        // test returns. Returning nullopt means the user cancelled, whereas an empty string would
        // be an answer.
        setArchivePasswordAsker([&](const QString &, bool) -> std::optional<QString> {
            // value() gives an empty string past the end of the list, so a surplus question is
            // counted rather than stopping the test with an assertion.
            const QString answer = answers.value(asked++);
            if (answer == QLatin1String("<cancel>"))
                return std::nullopt;
            return answer;
        });
        const ConvertOutcome outcome = run(QStringLiteral("ar.extract"), {made.value().first()});
        setArchivePasswordAsker({});
        QCOMPARE(asked, questions);
        QCOMPARE(failureText(outcome), message);
        // On success the folder appears beside the archive under its own name. In the other rows
        // the archive must be the one item in the output folder, so a refused password leaves no
        // half-extracted files.
        if (message.isEmpty())
            QCOMPARE(archiveTree(env.path(QStringLiteral("out/Hồ sơ"))), QStringList({QStringLiteral("a.txt")}));
        else
            QCOMPARE(QDir(env.path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList({QStringLiteral("Kín.7z")}));
    }

    // What extraction leaves out or changes reaches the run's outcome, for the result panel.
    void extractionNotesReachTheOutcome()
    {
        test::TestEnvironment env;
        const QString source = env.path(QStringLiteral("src"));
        QVERIFY(test::writeFile(source + QStringLiteral("/Dự án/tool"), "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(source + QStringLiteral("/Dự án/tool"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Qt's permission flags have no set-uid bit, so chmod sets it.
        QCOMPARE(
            QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("u+s"), source + QStringLiteral("/Dự án/tool")}),
            0);
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {source + QStringLiteral("/Dự án/pipe")}), 0);
        const QString tar = env.path(QStringLiteral("Dự án.tar"));
        // With -C the entry names start at "Dự án" and not at the path of the temporary folder.
        QCOMPARE(QProcess::execute(QStringLiteral("bsdtar"),
                                   {QStringLiteral("-cf"), tar, QStringLiteral("-C"), source, QStringLiteral("Dự án")}),
                 0);
        const ConvertOutcome outcome = run(QStringLiteral("ar.extract"), {tar});
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(failureText(outcome)));
        // The comparison depends on order: the skipped pipe is expected before the changed
        // permission. Both paths are relative to the archive's root.
        QCOMPARE(textsOf(outcome.notes),
                 QStringList({QStringLiteral("Đã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): Dự án/pipe"),
                              QStringLiteral("Đã bỏ quyền set-uid/set-gid của tệp: Dự án/tool")}));
        // Losing the set-uid bit must not cost the file itself, while the pipe must be absent.
        const QFileInfo tool(env.path(QStringLiteral("Dự án/tool")));
        QVERIFY(tool.exists());
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("Dự án/pipe"))));
    }

    // A cancelled run stops: the archive tool does not run on, the next file is not started.
    void cancelledRunStops()
    {
        test::TestEnvironment env;
        QStringList zips;
        for (const QString &name : {QStringLiteral("a.zip"), QStringLiteral("b.zip")}) {
            zips.append(env.path(name));
            QVERIFY(test::writeZip(zips.last(), {{QStringLiteral("x.txt"), "x"}}));
        }
        ConvertOptions options = installed();
        // The token is cancelled before the run starts, so the result does not depend on timing.
        options.cancel = std::make_shared<CancelToken>();
        options.cancel->cancel();
        const ConvertOutcome outcome = test::runPreset(QStringLiteral("ar.extract"), zips, options);
        QCOMPARE(outcome.okCount, 0);
        QVERIFY(outcome.outputs.isEmpty());
        // Two archives go in but one failure comes out, because the run ends at the first and does
        // not report a cancellation for each remaining file.
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(outcome.failures.first().message.text(), QStringLiteral("Đã huỷ"));
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("a"))));
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("b"))));
        // The search looks for hidden working folders, which a cancelled run must have removed.
        // The Hidden flag is needed because their names start with a dot.
        QCOMPARE(QDir(env.root()).entryList({QStringLiteral(".Quillbrook-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    void packing_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("entries");
        // The entry lists are in sorted order, where capitals come before small letters, so
        // "Project/" stands before "notes.txt". A folder's own entry ends in a slash.
        QTest::newRow("folder to zip") << "fo.zip" << QStringList{"Project"} << "Project.zip"
                                       << QStringList{"Project/", "Project/main.c"};
        QTest::newRow("file to zip") << "mx.zipEach" << QStringList{"notes.txt"} << "notes.zip"
                                     << QStringList{"notes.txt"};
        QTest::newRow("folder to tar.gz")
            << "fo.tgz" << QStringList{"Project"} << "Project.tar.gz" << QStringList{"Project/", "Project/main.c"};
        // Several sources share a general archive name, whereas the next row gives the same preset
        // a single file and expects the archive to take that file's name.
        QTest::newRow("two files to one zip") << "mx.zip" << QStringList{"notes.txt", "Project"} << "Lưu trữ.zip"
                                              << QStringList{"Project/", "Project/main.c", "notes.txt"};
        QTest::newRow("one file to one zip")
            << "mx.zip" << QStringList{"notes.txt"} << "notes.zip" << QStringList{"notes.txt"};
    }

    void packing()
    {
        QFETCH(QString, presetId);
        QFETCH(QStringList, sources);
        QFETCH(QString, archive);
        QFETCH(QStringList, entries);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("notes.txt")), "ghi chú"));
        QVERIFY(test::writeFile(env.path(QStringLiteral("Project/main.c")), "int main(){}"));
        QStringList paths;
        for (const QString &source : sources)
            paths.append(env.path(source));
        const ConvertOutcome outcome = run(presetId, paths);
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(failureText(outcome)));
        // The count is of sources, not archives: notes.txt and Project packed together give an
        // okCount of 2 but one output.
        QCOMPARE(outcome.okCount, sources.size());
        QCOMPARE(outcome.outputs, QStringList({env.path(archive)}));
        QStringList listed = listing(env.path(archive));
        // Some archives list their entries from the current folder, so "./Project/main.c" is cut
        // to "Project/main.c" before comparing.
        for (QString &name : listed)
            if (name.startsWith(QLatin1String("./")))
                name.remove(0, 2);
        QCOMPARE(listed, entries);
    }
};

// This macro creates the application object whose events runPreset processes while it waits. The
// moc include after it is needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ArchiveRoutesTest)
#include "tst_ArchiveRoutes.moc"
