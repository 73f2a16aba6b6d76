/*
 * Drives the shelf controller through its public calls, with simulated input, a clock moved by
 * hand and files in a test folder. Covered are opening, placing and closing shelves, the shake
 * gesture, the cache folder, thumbnails, the context menu, drags out and showing files in a file
 * manager. Settings are shared by the whole program, so init puts the ones used here back to known
 * values before each test. Work on other threads has to be settled before its results are read and
 * before the controller is deleted.
 */
#include "AppSettings.h"
#include "DropShelfController.h"
#include "Loc.h"
#include "ManualTime.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "ShelfCache.h"
#include "ShelfGeometry.h"
#include "ShelfModel.h"
#include "ShelfReveal.h"
#include "ShelfThumbnails.h"
#include "SimFileManager.h"
#include "SimInput.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>

using namespace qb;
using Key = AppSettings::Key;

namespace {

// Separators become dashes, so one list comparison checks the rows, their order and their
// grouping.
QStringList titles(const QList<ShelfMenuEntry> &menu)
{
    QStringList out;
    for (const ShelfMenuEntry &entry : menu)
        out.append(entry.isSeparator() ? QString("—") : entry.title);
    return out;
}

// The document is complete only on return: the painter, declared last, is destroyed first and ends
// the page, then the writer closes the file.
void writePdf(const QString &path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 2000, 2000), Qt::blue);
}

} // namespace

class ShelfControllerTest final : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    test::ManualTime *m_time = nullptr;
    // Made anew for each test, so that one which declares the input unavailable leaves nothing
    // behind for the next.
    SimInput *m_input = nullptr;
    DropShelfController *m_controller = nullptr;

    QString file(const QString &name, const QByteArray &bytes = "data")
    {
        test::writeFile(m_env.path("files/" + name), bytes);
        return m_env.path("files/" + name);
    }
    // Names run from f0.txt upwards, so a later call in the same test names the same files again.
    QList<QUrl> files(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.append(QUrl::fromLocalFile(file(QString("f%1.txt").arg(i))));
        return urls;
    }
    // Two waits are needed: the workers finish on their own threads, but the controller's count of
    // jobs falls only when this thread's event loop runs, which the retry sees to.
    void settle()
    {
        waitForBackgroundWork();
        QTRY_COMPARE(m_controller->runningJobs(), 0);
    }

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        for (Key key : {Key::dsEnabled, Key::dsShakeEnabled, Key::dsCloseWhenEmpty})
            AppSettings::shared().setValue(key, true);
        // Off by default here: a test that wants one of these turns it on itself, and switching a
        // shelf to advanced mode stores that choice too.
        for (Key key : {Key::dsRemoveAfterDragOut, Key::dsAdvancedMode, Key::dsMoveMode})
            AppSettings::shared().setValue(key, false);
        // Medium: three turns with runs of at least 30, which the shaking drag below relies on.
        AppSettings::shared().setValue(Key::dsShakeSensitivity, qint64(1));
        m_time = new test::ManualTime;
        m_input = new SimInput;
        m_controller = new DropShelfController(*m_input, *m_input);
        m_controller->start();
    }

    void cleanup()
    {
        settle();
        // A test may have shut the controller down already, so this call has to do no harm when
        // repeated.
        m_controller->shutdown();
        delete m_controller;
        delete m_input;
        delete m_time;
    }

    // The fitted frame keeps 6 points from the edges of the usable area. At the bottom right that
    // gives x = 1000 - 6 - 340 = 654 and y = 800 - 6 - 480 = 314; under the panel the top is 30 +
    // 6 = 36.
    void framesStayOnTheScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("fitted");
        // One screen 1000 × 800 whose top 30 points are a panel.
        QTest::newRow("inside stays") << QRect(100, 100, 340, 480) << QRect(100, 100, 340, 480);
        QTest::newRow("bottom-right corner") << QRect(900, 700, 340, 480) << QRect(654, 314, 340, 480);
        QTest::newRow("top-left, under the panel") << QRect(-50, 0, 340, 480) << QRect(6, 36, 340, 480);
        // 900 points do not fit into 770, so one margin has to give way: the top one is kept and
        // the bottom runs off the screen.
        QTest::newRow("too tall keeps the top margin") << QRect(100, 0, 340, 900) << QRect(100, 36, 340, 900);
        // Here x = 1000 - 6 - 1200 = -206: the left side runs off the screen.
        QTest::newRow("too wide keeps the right margin") << QRect(0, 100, 1200, 480) << QRect(-206, 100, 1200, 480);
        // Only x has to change; a y that already fits is kept.
        QTest::newRow("off every screen goes to the first") << QRect(3000, 100, 340, 480) << QRect(654, 100, 340, 480);
    }

    void framesStayOnTheScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, fitted);
        // The first rectangle is the whole screen, the second the part the panel leaves free.
        const QList<ShelfGeometry::Screen> screens{{QRect(0, 0, 1000, 800), QRect(0, 30, 1000, 770)}};
        QCOMPARE(ShelfGeometry::fitOnScreen(frame, screens), fitted);
        // Without any screen there is nothing to fit to, and the frame comes back unchanged.
        QCOMPARE(ShelfGeometry::fitOnScreen(frame, {}), frame);
    }

    void shelvesOpenCentredAndAreCounted()
    {
        QSignalSpy counts(m_controller, &DropShelfController::openCountChanged);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        ShelfModel *first = m_controller->openShelf(screen.center());
        // 170 and 240 are half of the default size, 340 × 480.
        QCOMPARE(*m_controller->frameOf(first), QRect(screen.center() - QPoint(170, 240), QSize(340, 480)));
        // Moves the simulated pointer to the corner, where the next shelf opens because no point
        // is given.
        m_input->send({InputEvent::Type::motion, 0, Qt::Key(0), screen.bottomRight(), {}, {}});
        ShelfModel *second = m_controller->openShelf(); // at the pointer, pushed inside
        QCOMPARE(m_controller->frameOf(second)->bottomRight(), screen.bottomRight() - QPoint(6, 6));
        QCOMPARE(m_controller->openCount(), 2);
        m_controller->closeShelf(first);
        QCOMPARE(m_controller->openCount(), 1);
        m_controller->closeShelf(first); // already closed: nothing
        QCOMPARE(m_controller->openCount(), 1);
        m_controller->closeAllShelves();
        QCOMPARE(m_controller->openCount(), 0);
        // Two openings and two closings; the repeated close sends no signal.
        QCOMPARE(counts.size(), 4);
    }

    void emptiedShelvesCloseUnlessPinnedOrKept_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("closeWhenEmpty");
        QTest::addColumn<bool>("closes");
        QTest::newRow("unpinned") << false << true << true;
        QTest::newRow("pinned") << true << true << false;
        QTest::newRow("setting off") << false << false << false;
    }

    void emptiedShelvesCloseUnlessPinnedOrKept()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, closeWhenEmpty);
        QFETCH(bool, closes);
        AppSettings::shared().setValue(Key::dsCloseWhenEmpty, closeWhenEmpty);
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), files(2));
        model->setPinned(pinned);
        // Removing nothing does not count as emptying the shelf.
        m_controller->removeItems({}, model);
        QCOMPARE(m_controller->openCount(), 1);
        // Ids, not positions, name what is removed, so position 0 is read again for the second
        // removal.
        m_controller->removeItems({model->items()[0].id}, model);
        QCOMPARE(m_controller->openCount(), 1);
        m_controller->removeItems({model->items()[0].id}, model);
        QCOMPARE(m_controller->openCount(), closes ? 0 : 1);
    }

    void switchingModesRestoresTheDefaultSize()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        const QRect before = *m_controller->frameOf(model);
        m_controller->setAdvanced(false, model); // the mode it has: nothing
        QCOMPARE(*m_controller->frameOf(model), before);
        m_controller->setAdvanced(true, model);
        QVERIFY(model->advanced());
        // The size changes with the mode, but the shelf stays anchored at its top left corner.
        QCOMPARE(m_controller->frameOf(model)->topLeft(), before.topLeft());
        // The choice made on one shelf is also stored as a setting.
        QVERIFY(AppSettings::shared().value<bool>(Key::dsAdvancedMode));
    }

    // Higher sensitivity asks for fewer turns and shorter runs. The last three rows show that the
    // limits are set all the same when the detector may not run.
    void theShakeFollowsSettingsAndTheDesktop_data()
    {
        QTest::addColumn<qint64>("sensitivity");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shake");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("reversals");
        QTest::addColumn<int>("segment");
        QTest::addColumn<bool>("active");
        QTest::newRow("low") << qint64(0) << true << true << true << 4 << 45 << true;
        QTest::newRow("medium") << qint64(1) << true << true << true << 3 << 30 << true;
        QTest::newRow("high") << qint64(2) << true << true << true << 2 << 20 << true;
        // A stored value outside 0 to 2 falls back to medium instead of being used as it is.
        QTest::newRow("stored 7 reads as medium") << qint64(7) << true << true << true << 3 << 30 << true;
        QTest::newRow("gesture off") << qint64(1) << true << false << true << 3 << 30 << false;
        QTest::newRow("shelf off") << qint64(1) << false << true << true << 3 << 30 << false;
        QTest::newRow("no input monitor") << qint64(1) << true << true << false << 3 << 30 << false;
    }

    void theShakeFollowsSettingsAndTheDesktop()
    {
        QFETCH(qint64, sensitivity);
        QFETCH(bool, enabled);
        QFETCH(bool, shake);
        QFETCH(bool, available);
        QFETCH(int, reversals);
        QFETCH(int, segment);
        QFETCH(bool, active);
        AppSettings::shared().setValue(Key::dsShakeSensitivity, sensitivity);
        AppSettings::shared().setValue(Key::dsEnabled, enabled);
        AppSettings::shared().setValue(Key::dsShakeEnabled, shake);
        if (!available)
            m_input->setUnavailable("Wayland");
        // The detector has been running since init, so the rows that expect it inactive also check
        // that applying the settings stops it.
        m_controller->applyShakeSettings();
        QCOMPARE(m_controller->shakeDetector().reversalsNeeded, reversals);
        QCOMPARE(m_controller->shakeDetector().minSegment, segment);
        QCOMPARE(m_controller->shakeActive(), active);
    }

    void aShakingFileDragOpensAShelfUnderThePointer()
    {
        QCOMPARE(m_controller->shakeActive(), true);
        m_input->send({InputEvent::Type::buttonPress, 1, Qt::Key(0), {500, 300}, {}, Qt::LeftButton});
        m_input->beginDrag({QUrl::fromLocalFile(file("a.txt"))});
        // Turns at the second, third and fourth position, 0.1 s from first to last: enough at
        // medium sensitivity.
        for (int x : {540, 460, 540, 460}) {
            m_time->advance(50ms);
            m_input->send({InputEvent::Type::motion, 0, Qt::Key(0), {x, 300}, {}, Qt::LeftButton});
        }
        QCOMPARE(m_controller->openCount(), 1);
        QCOMPARE(m_controller->frameOf(m_controller->shelves().first())->x(), 460 - 170); // centred on the last turn

        // With the Drop Shelf switched off a shake opens nothing.
        AppSettings::shared().setValue(Key::dsEnabled, false);
        // Called directly, past the detector: the setting is looked at again when a shake arrives,
        // so a late report cannot open a shelf.
        m_controller->handleShake(QPoint(400, 300));
        QCOMPARE(m_controller->openCount(), 1);
    }

    // Every controller has a folder below the cache root and a lock file beside it with the same
    // name plus .lock. Whether the lock can be taken tells a live owner from one that has ended.
    void theCacheFolderIsOursAndOthersAreKeptWhileTheyRun()
    {
        const QString ours = m_controller->temporaryFolder();
        QVERIFY(ours.startsWith(ShelfCache::root() + "/"));
        test::writeFile(ours + "/x.txt", "x");
        // A program that ended left its folder and lock; a running one holds its lock.
        test::writeFile(ShelfCache::root() + "/1-ended/old.txt", "x");
        test::writeFile(ShelfCache::root() + "/1-ended.lock", "");
        test::writeFile(ShelfCache::root() + "/2-running/live.txt", "x");
        test::writeFile(ShelfCache::root() + "/2-running.lock", "");
        // An flock lock belongs to the open file, not to the process. Held through this
        // descriptor, it therefore turns away the second controller although both run in this same
        // program.
        const int held = ::open(QFile::encodeName(ShelfCache::root() + "/2-running.lock").constData(), O_RDWR);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        SimInput input;
        DropShelfController other(input, input);
        // Starting is what clears away the folders left by programs that have ended.
        other.start();
        QVERIFY(!QFile::exists(ShelfCache::root() + "/1-ended"));
        QVERIFY(!QFile::exists(ShelfCache::root() + "/1-ended.lock"));
        QVERIFY(QFile::exists(ShelfCache::root() + "/2-running/live.txt"));
        QVERIFY(QFile::exists(ours + "/x.txt")); // ours is live too
        other.shutdown();
        // A controller that shuts down removes its own folder only.
        QVERIFY(QFile::exists(ours + "/x.txt"));
        ::close(held);
        m_controller->shutdown();
        QVERIFY(!QFile::exists(ours));
        // The lock goes with the folder, so nothing is left for a later start to clear away.
        QVERIFY(!QFile::exists(ours + ".lock"));
        m_controller->start();
    }

    void thumbnailRequestsFollowPlaces()
    {
        // Remembers across calls which side was asked for each item; requests fills it in, so a
        // repeated call returns only what is new.
        QHash<QUuid, int> requested;
        QList<ShelfItem> items;
        for (const QUrl &url : files(50))
            items.append(ShelfItem::make(url, false));
        auto sides = [](const QList<ShelfThumbnails::Request> &requests) {
            QList<int> out;
            for (const auto &request : requests)
                out.append(request.side);
            return out;
        };
        // The first 3 places get 112 and the next 37 get 72; the last 10 of the 50 items are past
        // the fortieth place and get no request.
        QList<int> expected(3, 112);
        expected += QList<int>(37, 72);
        QCOMPARE(sides(ShelfThumbnails::requests(items, requested)), expected);
        QVERIFY(ShelfThumbnails::requests(items, requested).isEmpty()); // asked already
        items.removeFirst(); // the fourth moves into the third place
        const QList<ShelfThumbnails::Request> again = ShelfThumbnails::requests(items, requested);
        QCOMPARE(again.size(), 2); // the new third at 112, the new fortieth at 72
        // This item was asked at 72 while it was fourth; being asked already does not hold it
        // back, because its new place needs a larger picture.
        QCOMPARE(again[0].id, items[2].id);
        QCOMPARE(again[0].side, 112);
        // It was the forty-first before the removal and had not been asked at all.
        QCOMPARE(again[1].id, items[39].id);
        QCOMPARE(again[1].side, 72);
    }

    void thumbnailsAreDrawnForImagesAndPdfsOnly()
    {
        QImage photo(400, 200, QImage::Format_RGB32);
        photo.fill(Qt::green);
        photo.save(m_env.path("files/photo.png"));
        // The suffix is in capitals on purpose: the kind of file must be recognised whatever the
        // case.
        writePdf(m_env.path("files/doc.PDF"));
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300),
                                                    {QUrl::fromLocalFile(m_env.path("files/photo.png")),
                                                     QUrl::fromLocalFile(m_env.path("files/doc.PDF")),
                                                     QUrl::fromLocalFile(file("notes.txt"))});
        settle();
        const ShelfItem photoItem = model->items()[0];
        // The text file gets none.
        QCOMPARE(model->thumbs().size(), 2);
        const QImage thumb = model->thumbs().value(photoItem.id);
        const int side = qRound(112 * ShelfThumbnails::scale());
        // The longer side is fitted and the proportions are kept: 400 × 200 becomes twice as wide
        // as high. The scale turns points into pixels.
        QCOMPARE(thumb.size(), QSize(side, side / 2));
        QVERIFY(!model->thumbs().value(model->items()[1].id).isNull());
        // Switching modes asks nothing new.
        m_controller->setAdvanced(true, model);
        QCOMPARE(m_controller->runningJobs(), 0);
    }

    // A PDF whose first page would draw for ever gets no thumbnail (the view shows its icon), and
    // closing the shelves ends the drawing instead of waiting for its time limit.
    void closingEndsAThumbnailBeingDrawn()
    {
        // Long enough that ending by the time limit cannot be mistaken for ending by the shutdown.
        PdfPageDrawer::setPageTimeLimit(std::chrono::minutes(10));
        // The limit is shared by the whole program; the guard puts it back even when a failed
        // check leaves the test early.
        const auto restore = qScopeGuard([] { PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit); });
        QVERIFY(test::writeFile(m_env.path("files/endless.pdf"), test::endlessPage()));
        ShelfModel *model
            = m_controller->openShelf(QPoint(300, 300), {QUrl::fromLocalFile(m_env.path("files/endless.pdf"))});
        // Opening the shelf has already started the drawing, so the shutdown really meets a job at
        // work.
        QCOMPARE(m_controller->runningJobs(), 1);
        m_controller->shutdown();
        settle(); // not ten minutes
        QVERIFY(!model || model->thumbs().isEmpty());
    }

    // A row whose service is not set is left out, and so is a separator that would then stand
    // beside another one.
    void theContextMenuListsWhatCanRun()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        m_controller->addURLs({QUrl::fromLocalFile(file("a.pdf")), QUrl::fromLocalFile(file("b.PDF")),
                               QUrl::fromLocalFile(file("c.txt"))},
                              model, false);
        const QList<ShelfItem> items = model->items();
        QStringList merged;
        ShelfServices services;
        services.preview = [](const QString &) {};
        services.mergePDFs = [&](const QStringList &paths) { merged = paths; };
        // This one callback brings two rows, for copying to and for moving to a folder.
        services.chooseFolder = [](const QString &, const QString &, std::function<void(std::optional<QString>)>) {};
        m_controller->setServices(services);
        const QList<ShelfMenuEntry> menu = m_controller->contextMenu(items, model);
        // The merge row counts 2 of the 3 items: a.pdf and b.PDF, whatever the case of the suffix.
        QCOMPARE(titles(menu),
                 (QStringList{"Mở 3 mục", "Hiện trong trình quản lý file", "Xem nhanh", "—", "Sao chép tới…",
                              "Di chuyển tới…", "Nén thành ZIP", "Hợp nhất 2 PDF…", "—", "Sao chép đường dẫn", "—",
                              "Bỏ 3 mục khỏi kệ"}));
        // Position 7 counts the separator at 3 as well. Only the PDFs are handed over, in shelf
        // order.
        menu[7].action();
        QCOMPARE(merged, (QStringList{items[0].path(), items[1].path()}));
        // One plain file, no preview, merge or folder chooser: those rows are not shown.
        m_controller->setServices({});
        QCOMPARE(titles(m_controller->contextMenu({items[2]}, model)),
                 (QStringList{"Mở", "Hiện trong trình quản lý file", "—", "Nén thành ZIP", "—", "Sao chép đường dẫn",
                              "—", "Bỏ khỏi kệ"}));
        // With no items there is no menu, not even separators.
        QVERIFY(m_controller->contextMenu({}, model).isEmpty());
        m_controller->contextMenu(items, model).last().action();
        QCOMPARE(m_controller->openCount(), 0); // the last entries left: the shelf closed
    }

    void previewsTheFirstTwenty()
    {
        QStringList previewed;
        ShelfServices services;
        services.preview = [&](const QString &path) { previewed.append(path); };
        m_controller->setServices(services);
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), files(25));
        m_controller->previewItems(model->items());
        // Five of the 25 are left out: previewing stops at a fixed number however many are
        // selected.
        QCOMPARE(previewed.size(), 20);
        QCOMPARE(previewed.first(), model->items().first().path());
    }

    void copiedPathsFlashForTwoAndAHalfSeconds()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300));
        m_controller->addURLs({QUrl::fromLocalFile(file("x.txt")), QUrl::fromLocalFile(file("y.png"))}, model, false);
        m_controller->copyPaths(model->items(), model);
        // One path a line, with no line break after the last.
        QCOMPARE(QGuiApplication::clipboard()->text(), model->items()[0].path() + "\n" + model->items()[1].path());
        QCOMPARE(model->busyText(), std::optional<QString>("Đã sao chép 2 đường dẫn"));
        m_time->advance(2s);
        m_controller->copyPaths(model->items(), model); // the same text again: its own 2.5 s
        m_time->advance(1s);
        // At 3 s the first flash would have ended, at 2.5 s. Its end must not clear the text of
        // the second, even though both texts are equal.
        QCOMPARE(model->busyText(), std::optional<QString>("Đã sao chép 2 đường dẫn"));
        // Now at 4.5 s, which is 2 s plus the second flash's own 2.5 s.
        m_time->advance(1.5s);
        QVERIFY(!model->busyText());
    }

    // Two of the three entries are dragged. When dragging out removes them 1 is left; otherwise
    // only an entry whose file is gone leaves, and 2 are left.
    void dragsOutRemoveWhatLeft_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("removeAfterDrag");
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<int>("left");
        QTest::newRow("copy keeps them") << int(Qt::CopyAction) << false << false << false << 3;
        QTest::newRow("copy with the setting removes") << int(Qt::CopyAction) << false << true << false << 1;
        QTest::newRow("a performed move removes") << int(Qt::MoveAction) << true << false << false << 1;
        // A cancelled drag removes nothing, even with both the move and the setting on.
        QTest::newRow("cancelled keeps them") << int(Qt::IgnoreAction) << true << true << false << 3;
        // The file is gone from disk, so its entry goes too, whatever the drag came to.
        QTest::newRow("cancelled, a file vanished") << int(Qt::IgnoreAction) << false << true << true << 2;
        QTest::newRow("copy, a file vanished") << int(Qt::CopyAction) << false << false << true << 2;
    }

    void dragsOutRemoveWhatLeft()
    {
        QFETCH(int, action);
        QFETCH(bool, move);
        QFETCH(bool, removeAfterDrag);
        QFETCH(bool, deleteFirst);
        QFETCH(int, left);
        AppSettings::shared().setValue(Key::dsRemoveAfterDragOut, removeAfterDrag);
        ShelfModel *model = m_controller->openShelf(QPoint(300, 300), files(3));
        model->setPinned(true);
        const QSet<QUuid> dragged{model->items()[0].id, model->items()[1].id};
        if (deleteFirst)
            QFile::remove(model->items()[0].path());
        m_controller->dragEnded(Qt::DropAction(action), dragged, move, model);
        QCOMPARE(model->items().size(), left);
    }
    // Thunar may take long to list a big folder: its window is waited for up to the patience,
    // then all the folder's items are selected there. A window that never comes is left, and the
    // next folder is shown once the patience has run out.
    void revealWaitsForEachFolderUpToItsPatience_data()
    {
        QTest::addColumn<double>("listedAfter"); // seconds after the request; below 0: never
        QTest::newRow("listed at once") << 0.0;
        QTest::newRow("listed just under the patience") << 14.8;
        QTest::newRow("never listed") << -1.0;
    }

    void revealWaitsForEachFolderUpToItsPatience()
    {
        QFETCH(double, listedAfter);
        const QString many = m_env.path("files/Gom lại");
        const QString other = m_env.path("files/Đứng riêng");
        const auto url
            = [](const QString &folder, const QString &name) { return QUrl::fromLocalFile(folder + '/' + name); };
        SimFileManager thunar;
        thunar.addFolder(many, {"một.txt", "hai.txt", "ba.txt"});
        thunar.addFolder(other, {"bốn.txt", "năm.txt"});
        QList<QList<QUrl>> asked;
        QList<Seconds> askedAfter;
        // Read from the program's clock, which moves only when the test advances it, so the
        // waiting below takes no real time.
        const Uptime start = qb::clock().uptime();
        // The callback stands for asking the file manager to show files; each call is noted with
        // the time since the start.
        ShelfReveal reveal(&thunar, [&](const QList<QUrl> &files) {
            asked << files;
            askedAfter << qb::clock().uptime() - start;
        });
        // The two folders are mixed on purpose: the files must be grouped by folder, in the order
        // the folders first appear, with each folder's files in their given order.
        reveal.reveal({url(many, "một.txt"), url(other, "bốn.txt"), url(many, "hai.txt"), url(other, "năm.txt"),
                       url(many, "ba.txt")});

        bool listed = false;
        // Runs until the second folder is asked for. The limit of one second past the patience
        // ends the loop when that never happens, and the count below then fails.
        while (asked.size() < 2 && qb::clock().uptime() - start < ShelfReveal::kPatience + 1s) {
            // Thunar shows the folder with the item it was given selected.
            if (!listed && listedAfter >= 0 && qb::clock().uptime() - start >= Seconds(listedAfter)) {
                thunar.show(many);
                QVERIFY(thunar.selectItem("một.txt"));
                listed = true;
            }
            // A look at the file manager runs in the background; it has to be done before the
            // clock moves, or simulated time would run ahead of it.
            reveal.waitForLooks();
            m_time->advance(ShelfReveal::kLookInterval);
        }
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1], (QList<QUrl>{url(other, "bốn.txt"), url(other, "năm.txt")}));
        if (listed) {
            // Only the first file was selected when the folder opened; the others have been added
            // to it, still in order.
            QCOMPARE(thunar.selection(), (QStringList{many + "/một.txt", many + "/hai.txt", many + "/ba.txt"}));
            // Once the folder is listed the next one follows within two looks, without using up
            // the patience.
            QVERIFY(askedAfter[1] < Seconds(listedAfter) + 2 * ShelfReveal::kLookInterval);
        } else {
            QCOMPARE(thunar.selection(), QStringList());
            // Not before the patience has run out, and at most two looks later.
            QVERIFY(askedAfter[1] >= ShelfReveal::kPatience);
            QVERIFY(askedAfter[1] < ShelfReveal::kPatience + 2 * ShelfReveal::kLookInterval);
        }
    }
};

// The clipboard and the screen used above need a GUI application, so the variant without one would
// not do here.
QTEST_MAIN(ShelfControllerTest)
#include "tst_ShelfController.moc"
