/*
 * Runs copies, moves and zips of shelf entries against real files and checks what is left on disk
 * and in the model. Some checks call ShelfJobs directly and read its result; the others start a
 * job through the controller, look at the busy text, wait in settle() and only then compare. The
 * controller and its manual clock are rebuilt for each test, while the environment and its root
 * last for the whole class, so cleanup() removes the folders that the tests write to. Expected
 * messages are Vietnamese literals and depend on the language set in init().
 */
#include "AppPaths.h"
#include "DropShelfController.h"
#include "Loc.h"
#include "ManualTime.h"
#include "ShelfJobs.h"
#include "ShelfModel.h"
#include "SimInput.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTest>

using namespace qb;

namespace {

// Hidden entries are listed as well, so a leftover dot file would fail a comparison. The name
// order puts "report 2.txt" before "report.txt", because a space sorts before a dot. A folder that
// does not exist gives an empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The names inside a ZIP, as bsdtar lists them.
QStringList zipListing(const QString &archive)
{
    QProcess tool;
    // The arguments go to the tool as a list, without a shell, so the space in "report 2.zip"
    // needs no quoting.
    tool.start("/usr/bin/bsdtar", {"-tf", archive});
    // If the tool cannot start, there is no output and the list comes back empty, which the
    // comparisons in the tests reject.
    tool.waitForFinished(60000);
    QStringList names = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Folder entries end in a slash, which is cut off: "Lưu trữ/" becomes "Lưu trữ".
    for (QString &name : names) {
        if (name.endsWith('/'))
            name.chop(1);
    }
    // Sorting makes the result independent of the order in which entries were written to the
    // archive.
    names.sort();
    return names;
}

} // namespace

class ShelfJobsTest final : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    test::ManualTime *m_time = nullptr;
    // Passed twice to the controller, once for each of its two parameters; as a plain member it
    // outlives every controller made here.
    SimInput m_input;
    DropShelfController *m_controller = nullptr;

    QString file(const QString &relative, const QByteArray &bytes = "data")
    {
        test::writeFile(m_env.path(relative), bytes);
        return m_env.path(relative);
    }
    // The path need not exist; the failure test relies on that.
    ShelfItem item(const QString &path, bool temporary = false)
    {
        return ShelfItem::make(QUrl::fromLocalFile(path), temporary);
    }
    // Waits for the background work first, then keeps processing events until the controller
    // counts no running job, because results still have to reach this thread. On a timeout the
    // macro records a failure and returns from settle() only, so the calling test carries on.
    void settle()
    {
        waitForBackgroundWork();
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->runningJobs(), 0, 60000);
    }

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        // The clock is created before the controller and deleted after it, so it is there for the
        // controller's whole life.
        m_time = new test::ManualTime;
        m_controller = new DropShelfController(m_input, m_input);
        m_controller->start();
        QDir().mkpath(AppPaths::desktop());
    }

    void cleanup()
    {
        // Jobs must end before the controller is deleted and the folders go, or one could still be
        // writing into them.
        settle();
        m_controller->shutdown();
        delete m_controller;
        delete m_time;
        QDir(m_env.path("src")).removeRecursively();
        QDir(m_env.path("dest")).removeRecursively();
        QDir(AppPaths::desktop()).removeRecursively();
    }

    // The middle entry has no file, yet the third is still copied: one failure, two done, and
    // done[1] carries the third id. Both sources are called report.txt, so the second copy becomes
    // "report 2.txt".
    void copiesTakeFreeNamesAndCountFailures()
    {
        const QString a = file("src/one/report.txt", "first");
        const QString b = file("src/two/report.txt", "second");
        const QString missing = m_env.path("src/gone.txt");
        QDir().mkpath(m_env.path("dest"));
        const QUuid ids[3] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
        const ShelfJobs::TransferResult result
            = ShelfJobs::transfer({{ids[0], a}, {ids[1], missing}, {ids[2], b}}, m_env.path("dest"), false);
        QCOMPARE(result.failures, 1);
        QCOMPARE(result.done.size(), 2);
        QCOMPARE(result.done[1].first, ids[2]);
        QCOMPARE(entries(m_env.path("dest")), (QStringList{"report 2.txt", "report.txt"}));
        QVERIFY(QFile::exists(a)); // a copy leaves the source
    }

    // Each pass tries the folder's own child and then the folder itself as destination. All four
    // calls use the same tree, which must come through with nothing added to it.
    void aFolderIsNeverCopiedOrMovedIntoItself()
    {
        file("src/tree/inner/x.txt");
        for (bool move : {false, true}) {
            const ShelfJobs::TransferResult into = ShelfJobs::transfer({{QUuid::createUuid(), m_env.path("src/tree")}},
                                                                       m_env.path("src/tree/inner"), move);
            QCOMPARE(into.failures, 1);
            const ShelfJobs::TransferResult same
                = ShelfJobs::transfer({{QUuid::createUuid(), m_env.path("src/tree")}}, m_env.path("src/tree"), move);
            QCOMPARE(same.failures, 1);
        }
        QCOMPARE(entries(m_env.path("src/tree/inner")), QStringList{"x.txt"});
    }

    void movingATemporaryEntryMakesItAnOrdinaryFile()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        QMimeData text;
        text.setText("note");
        QVERIFY(m_controller->ingest(text, model));
        const QString other = file("src/keep.txt");
        m_controller->addURLs({QUrl::fromLocalFile(other)}, model, false);
        QDir().mkpath(m_env.path("dest"));
        // The chooser below reads this variable by reference, so resetting it later turns the same
        // service into a cancelled dialog.
        std::optional<QString> chosen = m_env.path("dest");
        QString asked;
        ShelfServices services;
        services.chooseFolder
            = [&](const QString &prompt, const QString &message, std::function<void(std::optional<QString>)> done) {
                  asked = prompt + " / " + message;
                  done(chosen);
              };
        m_controller->setServices(services);
        m_controller->chooseFolderAndTransfer(model->items(), true, model);
        QCOMPARE(asked, QString("Di chuyển tới đây / Chọn thư mục để di chuyển 2 mục tới"));
        // No events have been processed since the call, so the progress text is already set when
        // it returns.
        QCOMPARE(model->busyText(), std::optional<QString>("Đang di chuyển…"));
        settle();
        QCOMPARE(model->busyText(), std::optional<QString>("Đã di chuyển 2 mục"));
        for (const ShelfItem &moved : model->items()) {
            QVERIFY(!moved.isTemporary);
            QCOMPARE(QFileInfo(moved.path()).absolutePath(), m_env.path("dest"));
            QVERIFY(QFile::exists(moved.path()));
        }
        // The next launch's clean-up of the cache leaves it alone. Shutting down empties the
        // shelves, so the path is taken first.
        const QString movedPath = model->items()[0].path();
        m_controller->shutdown();
        m_controller->start();
        QVERIFY(QFile::exists(movedPath));
        // Only the manual clock moves, so the test does not wait in real time for the message to
        // go.
        m_time->advance(2.5s);
        QVERIFY(!model->busyText());

        // A cancelled chooser does nothing.
        chosen.reset();
        m_controller->chooseFolderAndTransfer(model->items(), false, model);
        QVERIFY(!model->busyText());
        QCOMPARE(m_controller->runningJobs(), 0);
    }

    void aCopyWithAFailureSaysSo()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        m_controller->addURLs({QUrl::fromLocalFile(file("src/a.txt")), QUrl::fromLocalFile(file("src/b.txt")),
                               QUrl::fromLocalFile(file("src/c.txt"))},
                              model, false);
        // The file goes after its entry was added, so three entries are transferred but only two
        // can be copied.
        QFile::remove(m_env.path("src/b.txt"));
        QDir().mkpath(m_env.path("dest"));
        m_controller->transferItems(model->items(), m_env.path("dest"), false, model);
        settle();
        QCOMPARE(model->busyText(), std::optional<QString>("Đã sao chép 2 mục, lỗi 1"));
        QCOMPARE(model->items()[0].path(), m_env.path("src/a.txt")); // a copy changes no entry
    }

    void zipsGoNextToTheirSourceOrOnTheDesktop()
    {
        const QString desktop = AppPaths::desktop();
        const QString report = file("src/docs/report.pdf", "%PDF-1.4 not really");
        // Occupies the obvious archive name, which is why the zip made below is called "report
        // 2.zip".
        file("src/docs/report.zip", "taken");
        QCOMPARE(ShelfJobs::zipDestination({item(report)}, desktop), m_env.path("src/docs"));
        QCOMPARE(ShelfJobs::zipBaseName({item(report)}), QString("report"));
        const QString other = file("src/elsewhere/notes.txt");
        QCOMPARE(ShelfJobs::zipDestination({item(report), item(other)}, desktop), desktop);
        // A temporary entry goes to the desktop even though it is the only source.
        QCOMPARE(ShelfJobs::zipDestination({item(report, true)}, desktop), desktop);
        QCOMPARE(ShelfJobs::zipBaseName({item(report), item(other)}), QString("Lưu trữ"));
        // A folder keeps its full name, since ".v2" is not treated as an extension, whereas
        // report.pdf gives "report".
        QDir().mkpath(m_env.path("src/album.v2"));
        QCOMPARE(ShelfJobs::zipBaseName({item(m_env.path("src/album.v2"))}), QString("album.v2"));

        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        m_controller->addURLs({QUrl::fromLocalFile(report)}, model, false);
        m_controller->compressToZip(model->items(), model);
        QCOMPARE(model->busyText(), std::optional<QString>("Đang nén…"));
        settle();
        QCOMPARE(model->busyText(), std::optional<QString>("Đã tạo report 2.zip"));
        QCOMPARE(model->items().last().path(), m_env.path("src/docs/report 2.zip"));
        QCOMPARE(zipListing(m_env.path("src/docs/report 2.zip")), QStringList{"report.pdf"});

        // Several sources are packed under one top folder named like the archive, while the single
        // file above sits at the archive's root.
        m_controller->compressToZip({item(report), item(other)}, model);
        settle();
        QCOMPARE(model->busyText(), std::optional<QString>("Đã tạo Lưu trữ.zip"));
        QCOMPARE(zipListing(desktop + "/Lưu trữ.zip"),
                 (QStringList{"Lưu trữ", "Lưu trữ/notes.txt", "Lưu trữ/report.pdf"}));
        QCOMPARE(entries(m_controller->temporaryFolder()), QStringList{}); // staging gone
    }

    void anUnwritableFolderSendsTheZipToTheDesktop()
    {
        const QString report = file("src/locked/report.txt");
        // Without the write bit the report can still be read, but no archive can be created beside
        // it.
        QFile::setPermissions(m_env.path("src/locked"), QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(m_env.path("src/locked")).isWritable())
            QSKIP("running as root: folders cannot be made unwritable");
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        m_controller->compressToZip({item(report)}, model);
        settle();
        // Write access comes back before the comparisons, because a failing one leaves the test at
        // once and cleanup() still has to delete the folder.
        QFile::setPermissions(m_env.path("src/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(model->busyText(), std::optional<QString>("Đã tạo report.zip"));
        QCOMPARE(model->items().last().path(), AppPaths::desktop() + "/report.zip");
    }

    // The source does not exist, so the job must end with the error text and leave neither an
    // archive on the desktop nor anything in the temporary folder.
    void aFailedZipLeavesNothing()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        m_controller->compressToZip({item(m_env.path("src/nothing-here"))}, model);
        settle();
        QCOMPARE(model->busyText(), std::optional<QString>("Không nén được"));
        QCOMPARE(entries(AppPaths::desktop()), QStringList{});
        QCOMPARE(entries(m_controller->temporaryFolder()), QStringList{});
    }
};

QTEST_MAIN(ShelfJobsTest)
#include "tst_ShelfJobs.moc"
