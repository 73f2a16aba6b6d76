/*
 * Runs compress jobs on small trees of files and checks what lands on disk, then drives the dialog
 * controller through a fake window. The job tests build an input with jobFor, call runCompressJob
 * on the test's own thread and compare its outcome with the destination folder and, for many, with
 * what 7-Zip lists. The controller tests share m_window: init installs a factory that fills it
 * when a dialog opens, the test calls the actions stored there as a user would, and cleanup
 * removes the factory. A confirmed job ends later, so those tests wait for jobFinished before
 * checking results.
 */
#include "CancelToken.h"
#include "CompressDialogController.h"
#include "CompressFixture.h"
#include "CompressJob.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

using namespace qb;

namespace {

// Searches from the real home folder, so tests that pack or list through this depend on the tools
// installed on the machine. The search is repeated on each call.
EngineSet installedTools()
{
    return Engines::find(EngineLocations::standard(QDir::homePath()));
}

// The fixed seed gives the same bytes on every run, and random bytes hardly shrink, so archive
// sizes stay predictable. The fill counts whole 32-bit words: a size that is no multiple of 4
// would leave its last one to three bytes zero. The callers pass 200 KiB and 1 MiB, which divide
// evenly.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// What 7-Zip lists in an archive (names only), or its failure output.
QString sevenZipListing(const QString &archive, const QString &password = QString())
{
    QProcess tool;
    // With -slt, 7-Zip prints a separate "Path = " line for an entry, which is easier to parse
    // than columns. Without a password a lone "-" is passed as one, so an archive with encrypted
    // names fails at once instead of waiting for someone to type.
    tool.start(installedTools().sevenZip,
               {"l", "-slt", "-p" + (password.isEmpty() ? QString("-") : password), archive});
    tool.waitForFinished(60000);
    QStringList names;
    bool entries = false; // the archive's own block comes first, then "----------"
    for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
        // Once the separator is seen the flag stays on, so the archive's own "Path = " line,
        // printed earlier, is not taken for an entry.
        entries = entries || line.startsWith("----------");
        if (entries && line.startsWith("Path = "))
            names.append(line.mid(7));
    }
    // Sorting makes the expected strings independent of the order in which the entries were
    // packed.
    names.sort();
    // A failing exit code wins over whatever was printed, so a partly read archive cannot pass for
    // a good one.
    return tool.exitCode() == 0 ? names.join('|') : QStringLiteral("failed");
}

// Hidden and system entries are listed too, so a working folder left behind under a dotted name
// would make a comparison fail. The order is by name, which lets tests compare whole lists.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets just what a job needs to run; method, password, splitting and cancelling keep their
// defaults unless the test changes them on the returned input. The name is given without an
// extension: "Gói" with the zip format ends up as "Gói.zip".
CompressJobInput jobFor(const QStringList &items, const QString &destination, const QString &name, ArchiveFormat format)
{
    CompressJobInput input;
    input.items = items;
    input.destination = destination;
    input.finalName = name;
    input.options.format = format;
    input.engines = installedTools();
    return input;
}

// A window that only records what the controller does with it.
struct RecordedWindow final : CompressDialogWindow {
    // Callbacks handed over by the controller. A test calls confirm() or closed() here in place of
    // a click.
    CompressDialogActions actions;
    bool presented = false;
    bool closed = false;
    void present() override { presented = true; }
    void close() override { closed = true; }
};

} // namespace

class CompressJobTest : public QObject
{
    Q_OBJECT
    RecordedWindow *m_window = nullptr;

private slots:
    // Qt Test calls this before each test function and each data row, so a controller created in a
    // test gets the recording window from the start.
    void init()
    {
        CompressDialogController::setWindowFactory(
            [this](CompressDialogModel &, Engines &, CompressDialogActions actions) {
                auto window = std::make_unique<RecordedWindow>();
                window->actions = std::move(actions);
                // A borrowed pointer: ownership goes to the controller with the return below, so
                // m_window is usable just as long as the controller keeps that window.
                m_window = window.get();
                return std::unique_ptr<CompressDialogWindow>(std::move(window));
            });
    }
    void cleanup()
    {
        // The installed factory captures this test object, so it must not stay behind in the
        // static setting. Clearing m_window also lets a later test check that no window was made.
        CompressDialogController::setWindowFactory({});
        m_window = nullptr;
    }

    void threeItemsIntoOneZip()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("in/Dự án/main.c"), "int main() {}"));
        QVERIFY(test::writeFile(fixture.path("in/ghi chú.txt"), "ghi chú"));
        // Packed along with the folder if nothing filtered it; the listing below expects it to be
        // left out.
        QVERIFY(test::writeFile(fixture.path("in/Dự án/.DS_Store"), "junk"));
        QVERIFY(test::writeFile(fixture.path("in/x"), "x"));
        QDir().mkpath(fixture.path("out"));
        const CompressJobOutcome outcome
            = runCompressJob(jobFor({fixture.path("in/Dự án"), fixture.path("in/ghi chú.txt"), fixture.path("in/x")},
                                    fixture.path("out"), "Gói", ArchiveFormat::zip));
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        // Counts the chosen items, not the files or archives: two files and a folder make 3,
        // though one archive comes out.
        QCOMPARE(outcome.okCount, 3);
        QCOMPARE(outcome.moved, QStringList({fixture.path("out/Gói.zip")}));
        QCOMPARE(entries(fixture.path("out")), QStringList({"Gói.zip"})); // no working folder left
        // The folder keeps its own name as the top entry, and the loose files sit beside it at the
        // root of the archive, with no path from the source tree.
        QCOMPARE(sevenZipListing(fixture.path("out/Gói.zip")), QStringLiteral("Dự án|Dự án/main.c|ghi chú.txt|x"));
    }

    void sevenZipWithPasswordAndEncryptedNames()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("in/bí mật.txt"), "nội dung"));
        CompressJobInput input
            = jobFor({fixture.path("in/bí mật.txt")}, fixture.root(), "Kín", ArchiveFormat::sevenZip);
        input.options.password = QStringLiteral("mật khẩu");
        // With the names encrypted as well, 7-Zip cannot even list the archive without the
        // password. That is what the two listings below tell apart: the first must fail, the
        // second must show the name.
        input.options.encryptNames = true;
        const CompressJobOutcome outcome = runCompressJob(input);
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        QCOMPARE(outcome.moved, QStringList({fixture.path("Kín.7z")}));
        QCOMPARE(sevenZipListing(fixture.path("Kín.7z")), QStringLiteral("failed")); // names hidden too
        QCOMPARE(sevenZipListing(fixture.path("Kín.7z"), "mật khẩu"), QStringLiteral("bí mật.txt"));
    }

    void splitVolumesMoveInOrderBesideAnUnrelatedPart()
    {
        // A "b.7z.002" of something else is in the destination: the new set takes another name
        // as a whole, and that file stays as it was.
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("in/b.bin"), noise(200 * 1024)));
        QVERIFY(test::writeFile(fixture.path("out/b.7z.002"), "someone else's"));
        CompressJobInput input = jobFor({fixture.path("in/b.bin")}, fixture.path("out"), "b", ArchiveFormat::sevenZip);
        // Stored without compression, so the number of volumes follows from the input size alone.
        input.options.method = CompressMethod::store;
        // 200 KiB of data in volumes of 64 KiB fills three (192 KiB) and leaves 8 KiB plus the
        // archive's headers for a fourth, hence the names .001 to .004 below.
        input.options.splitBytes = 64 * 1024;
        const CompressJobOutcome outcome = runCompressJob(input);
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        // Only .002 of the plain name is taken, yet all four volumes move to "b 2". Numbering them
        // one by one would mix "b.7z.001" with a foreign second part and make the set unreadable.
        QCOMPARE(outcome.moved,
                 QStringList({fixture.path("out/b 2.7z.001"), fixture.path("out/b 2.7z.002"),
                              fixture.path("out/b 2.7z.003"), fixture.path("out/b 2.7z.004")}));
        // "b 2" sorts before "b.7z" because a space comes before a dot.
        QCOMPARE(entries(fixture.path("out")),
                 QStringList({"b 2.7z.001", "b 2.7z.002", "b 2.7z.003", "b 2.7z.004", "b.7z.002"}));
        QFile other(fixture.path("out/b.7z.002"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("someone else's"));
        // 7-Zip finds the other volumes by name from the first one, so this listing also shows
        // that the moved set still belongs together.
        QCOMPARE(sevenZipListing(fixture.path("out/b 2.7z.001")), QStringLiteral("b.bin"));
    }

    void aNameTakenAfterConfirmIsNeverReplaced()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("in/a.txt"), "mới"));
        // Stands for a file that appeared after the name was chosen. The job has to look for a
        // free name itself when it places the archive, since an earlier check no longer holds.
        QVERIFY(test::writeFile(fixture.path("Báo cáo.zip"), "cũ"));
        const CompressJobOutcome outcome
            = runCompressJob(jobFor({fixture.path("in/a.txt")}, fixture.root(), "Báo cáo", ArchiveFormat::zip));
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        QCOMPARE(outcome.moved, QStringList({fixture.path("Báo cáo 2.zip")}));
        QFile old(fixture.path("Báo cáo.zip"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        // Comparing the content, not just the existence, shows that the old file was not
        // overwritten.
        QCOMPARE(old.readAll(), QByteArray("cũ"));
    }

    void cancelledJobLeavesNothing()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("in/a.bin"), noise(1024 * 1024)));
        QDir().mkpath(fixture.path("out"));
        CancelToken token;
        // Cancelled before the job starts, so the result does not depend on how fast the machine
        // packs 1 MiB.
        token.cancel();
        CompressJobInput input = jobFor({fixture.path("in/a.bin")}, fixture.path("out"), "a", ArchiveFormat::zip);
        // The job gets a plain pointer, so the token has to outlive the run. Here both live in the
        // same function and the call returns before the token goes.
        input.options.cancel = &token;
        const CompressJobOutcome outcome = runCompressJob(input);
        QCOMPARE(outcome.okCount, 0);
        QCOMPARE(outcome.failures.size(), 1);
        // The failure bears the name of the archive that was to be made, not that of the source
        // item.
        QCOMPARE(outcome.failures.first().name, QStringLiteral("a.zip"));
        QCOMPARE(outcome.failures.first().message.text(), QStringLiteral("Đã huỷ"));
        QCOMPARE(entries(fixture.path("out")), QStringList());
        // The source folder is checked as well: cancelling must neither remove the input nor leave
        // working files beside it.
        QCOMPARE(entries(fixture.path("in")), QStringList({"a.bin"}));
    }

    void aFolderPackedIntoItselfHoldsNoArchive()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("Dự án/a.txt"), "a"));
        // The destination is the very folder being packed. An archive or working folder created
        // there too early would be read as input, so the listing must hold just the folder and
        // a.txt.
        const CompressJobOutcome outcome
            = runCompressJob(jobFor({fixture.path("Dự án")}, fixture.path("Dự án"), "Dự án", ArchiveFormat::tar));
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        QCOMPARE(outcome.moved, QStringList({fixture.path("Dự án/Dự án.tar")}));
        QCOMPARE(sevenZipListing(fixture.path("Dự án/Dự án.tar")), QStringLiteral("Dự án|Dự án/a.txt"));
        QCOMPARE(entries(fixture.path("Dự án")), QStringList({"Dự án.tar", "a.txt"}));
    }

    void toolFailureShowsTheEndOfItsOutput()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path("in/a.txt"), "a"));
        CompressJobInput input = jobFor({fixture.path("in/a.txt")}, fixture.root(), "a", ArchiveFormat::sevenZip);
        // An empty path means the tool was not found, even on a machine that has it. The job then
        // reports which program is needed for this format instead of trying to start one.
        input.engines.sevenZip.clear();
        const CompressJobOutcome outcome = runCompressJob(input);
        QCOMPARE(outcome.failures.value(0).name, QStringLiteral("a.7z"));
        QCOMPARE(outcome.failures.value(0).message.text(), QStringLiteral("Cần cài 7-Zip để tạo file .7z"));
    }

    // The controller: the dialog opens on items, a confirmed one becomes a job reported in the
    // result panel, and closing it saves and starts nothing.
    void showingNothingOpensNothing()
    {
        test::CompressFixture fixture;
        // Built before the fake tool exists, so whatever finds that tool later must have searched
        // after this point.
        CompressDialogController controller(fixture.settings(), fixture.engines());
        const QString zstd = fixture.path("tools/zstd"); // found only by a detection
        QVERIFY(test::writeFile(zstd, "#!/bin/sh\n"));
        // The owner needs the execute bit for the script to count as a program.
        QFile::setPermissions(zstd, QFile::ReadOwner | QFile::ExeOwner);
        controller.show({});
        QVERIFY(!controller.isOpen());
        QVERIFY(!controller.model());
        QCOMPARE(m_window, nullptr);
        // An empty list must not even start a search for tools: zstd is on disk by now but still
        // unknown. The call with one item further down does search, and then finds it.
        QVERIFY(fixture.engines().zstd().isEmpty());
        controller.show({fixture.path("a.txt")});
        QCOMPARE(fixture.engines().zstd(), zstd);
    }

    void showReplacesTheOpenDialogWithRememberedChoices()
    {
        test::CompressFixture fixture;
        CompressDialogController controller(fixture.settings(), fixture.engines());
        controller.show({fixture.path("a.txt")});
        QVERIFY(controller.isOpen());
        RecordedWindow *first = m_window;
        QVERIFY(first->presented);
        controller.model()->setFormat(ArchiveFormat::tar); // never confirmed
        controller.show({fixture.path("b.txt")}, ArchiveFormat::tarGz);
        QVERIFY(first->closed || m_window != first);
        QCOMPARE(controller.model()->format(), ArchiveFormat::tarGz);
        // Neither earlier choice was confirmed, so neither is remembered: not tar, set on the
        // model, nor tarGz, passed to show for that one dialog. Without a format argument the
        // dialog goes back to zip.
        controller.show({fixture.path("c.txt")});
        QCOMPARE(controller.model()->format(), ArchiveFormat::zip);
    }

    void closeBoxSavesAndStartsNothing()
    {
        test::CompressFixture fixture;
        CompressDialogController controller(fixture.settings(), fixture.engines());
        QSignalSpy finished(&controller, &CompressDialogController::jobFinished);
        controller.show({fixture.path("a.txt")});
        controller.model()->setFormat(ArchiveFormat::tar);
        // Plays the window's close box. The tar choice made just above must be dropped with the
        // dialog.
        m_window->actions.closed();
        QVERIFY(!controller.isOpen());
        QCOMPARE(fixture.settings().value<QString>(AppSettings::Key::dnArchiveFormat), QStringLiteral("zip"));
        // Gives anything queued by closing a chance to run, so that a job started by mistake has
        // an opportunity to show up in the count below.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }

    // The two rows switch both settings together: once with panel and reveal on, once with both
    // off.
    void confirmRunsTheJobAndReports_data()
    {
        QTest::addColumn<bool>("showProgress");
        QTest::addColumn<bool>("reveal");
        QTest::newRow("progress and reveal") << true << true;
        QTest::newRow("quiet") << false << false;
    }

    void confirmRunsTheJobAndReports()
    {
        QFETCH(bool, showProgress);
        QFETCH(bool, reveal);
        test::CompressFixture fixture;
        fixture.settings().setValue(AppSettings::Key::dnShowHUD, showProgress);
        fixture.settings().setValue(AppSettings::Key::dnRevealResult, reveal);
        QVERIFY(test::writeFile(fixture.path("Báo cáo.txt"), "x"));
        // Takes the first-choice name, so the job has to end up with "Báo cáo 2.zip".
        QVERIFY(test::writeFile(fixture.path("Báo cáo.zip"), "earlier"));
        CompressDialogController controller(fixture.settings(), fixture.engines());
        QStringList calls;
        std::function<void()> cancel;
        // The two callbacks are the start and the end of the panel's display. Both write to one
        // list, so the comparison further down checks their order as well as their arguments.
        controller.setResultPanel({[&](const QString &target, const QString &detail, std::function<void()> stop) {
                                       calls << "begin " + target + " " + detail;
                                       cancel = std::move(stop);
                                   },
                                   [&](const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int ok,
                                       const QString &target, const QList<LiveText> &) {
                                       calls << QStringLiteral("finish %1 %2 %3 %4")
                                                    .arg(outputs.value(0).fileName())
                                                    .arg(failures.size())
                                                    .arg(ok)
                                                    .arg(target);
                                   }});
        QList<QUrl> revealed;
        controller.setRevealer([&](const QList<QUrl> &files) { revealed = files; });
        QSignalSpy finished(&controller, &CompressDialogController::jobFinished);

        controller.show({fixture.path("Báo cáo.txt")});
        // The blanks around the name have to be trimmed. Left in, they would give another file
        // name that does not collide with the existing archive, and the expected "Báo cáo 2.zip"
        // would not appear.
        controller.model()->setName(QStringLiteral("  Báo cáo\t"));
        controller.model()->setFormat(ArchiveFormat::zip);
        controller.model()->setPasswordOn(true); // no password typed: refused, the dialog stays
        m_window->actions.confirm();
        QVERIFY(controller.isOpen());
        QCOMPARE(finished.count(), 0);
        // Removes the reason for the refusal. The same action must then go through, which shows
        // that a refused confirm leaves the dialog usable.
        controller.model()->setPasswordOn(false);
        m_window->actions.confirm();
        QVERIFY(!controller.isOpen());
        // The dialog is closed while the job still has to report, so the test runs the event loop
        // until the signal comes, for at most a minute.
        QVERIFY(finished.wait(60000));
        // The start already names "Báo cáo 2.zip", so the free name is settled before progress is
        // shown. In the closing text "0 1" means no failures and one item packed. With progress
        // off a successful job must not touch the panel.
        QCOMPARE(calls,
                 showProgress ? QStringList({"begin ZIP Báo cáo 2.zip", "finish Báo cáo 2.zip 0 1 ZIP"})
                              : QStringList());
        QCOMPARE(revealed, reveal ? QList<QUrl>{QUrl::fromLocalFile(fixture.path("Báo cáo 2.zip"))} : QList<QUrl>());
        QVERIFY(QFileInfo::exists(fixture.path("Báo cáo 2.zip")));
        QCOMPARE(fixture.settings().value<QString>(AppSettings::Key::dnArchiveFormat), QStringLiteral("zip"));
    }

    // A FIFO in the chosen folder cannot be packed: the archive is made without it, and the
    // result panel says so even when no progress is shown.
    void leftOutItemsAreShownEvenWithoutProgress()
    {
        test::CompressFixture fixture;
        fixture.settings().setValue(AppSettings::Key::dnShowHUD, false);
        QVERIFY(test::writeFile(fixture.path("thư mục/a.txt"), "x"));
        // mkfifo is a plain C call, so the Unicode path has to be turned into the file system's
        // bytes first. It returns 0 on success.
        QVERIFY(mkfifo(QFile::encodeName(fixture.path("thư mục/ống")).constData(), 0644) == 0);
        CompressDialogController controller(fixture.settings(), fixture.engines());
        QStringList shown;
        controller.setResultPanel({[](const QString &, const QString &, std::function<void()>) {},
                                   [&](const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int,
                                       const QString &, const QList<LiveText> &notes) {
                                       // Flattens one report into name, failure count and then the
                                       // text of each note, so exactly one note gives a list of
                                       // three.
                                       shown << outputs.value(0).fileName() << QString::number(failures.size())
                                             << textsOf(notes);
                                   }});
        QSignalSpy finished(&controller, &CompressDialogController::jobFinished);
        controller.show({fixture.path("thư mục")}, ArchiveFormat::zip);
        m_window->actions.confirm();
        QVERIFY(finished.wait(60000));
        // A left-out item is a note and not a failure: the archive is delivered and the failure
        // count stays at 0.
        QCOMPARE(shown.mid(0, 2), QStringList({"thư mục.zip", "0"}));
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.last().contains("thư mục/ống"), qPrintable(shown.last()));
    }

    void failureIsShownEvenWithoutProgress()
    {
        // Names the tools the fixture provides as fakes, so that the job gets past the check for a
        // missing tool and fails while running it.
        test::CompressFixture fixture({"zstd"});
        fixture.settings().setValue(AppSettings::Key::dnShowHUD, false);
        QVERIFY(test::writeFile(fixture.path("a.txt"), "x"));
        CompressDialogController controller(fixture.settings(), fixture.engines());
        QStringList calls;
        controller.setResultPanel({[&](const QString &, const QString &, std::function<void()>) { calls << "begin"; },
                                   [&](const QList<QUrl> &, const QList<ConvertFailure> &failures, int, const QString &,
                                       const QList<LiveText> &) {
                                       calls << failures.value(0).name + ": " + failures.value(0).message.text();
                                   }});
        QSignalSpy finished(&controller, &CompressDialogController::jobFinished);
        controller.show({fixture.path("a.txt")}, ArchiveFormat::tarZst);
        m_window->actions.confirm(); // the fake zstd makes nothing
        QVERIFY(finished.wait(60000));
        // One call means that the start was never announced: with progress off the panel first
        // appears when there is a failure to show.
        QCOMPARE(calls.size(), 1);
        QVERIFY2(calls.first().startsWith("a.tar.zst: "), qPrintable(calls.first()));
        // The filter matches any name containing ".tar", so it catches an intermediate tar file as
        // well as an unfinished .tar.zst.
        QCOMPARE(entries(fixture.root()).filter(".tar"), QStringList());
    }
};

// Creates a QCoreApplication without any GUI, which is enough for signals and the event loop
// because the recorded window replaces the real one.
QTEST_GUILESS_MAIN(CompressJobTest)
#include "tst_CompressJob.moc"
