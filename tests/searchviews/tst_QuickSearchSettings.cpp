/*
 * Drives the quick-search settings view and its model over a fixture's settings, index, folder
 * list and store, then reads back what the pane shows and what it wrote. A preset list answers the
 * folder dialog: adding folders takes it into the folder list, the index starts a run when that
 * list changed, and rows, tiles and status text are read from the view. Index runs are
 * asynchronous, so file counts and finished status lines are read after waitIdle(). The interface
 * language and the folder chooser are shared by the whole process, so both are put back after use.
 */
#include "Controls.h"
#include "IndexedFolderListModel.h"
#include "Loc.h"
#include "PanelPlacement.h"
#include "QuickSearchSettingsModel.h"
#include "QuickSearchSettingsView.h"
#include "SearchFixture.h"
#include "SearchPanel.h"
#include "SettingsCard.h"
#include "ToggleRow.h"
#include "UserInput.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QToolTip>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>

using namespace qb;
using namespace qb::test;

namespace {

// Members are built in declaration order after the base, so the model can take the base's
// settings, index, folder list and store, and the view can take the finished model. Moving the
// view above the model would hand it an uninitialised pointer.
struct PaneFixture : test::SearchFixture {
    QuickSearchSettingsModel *model = new QuickSearchSettingsModel(settings, index, folders, store);
    QuickSearchSettingsView view{model};
    QStringList chosen; // what the folder chooser answers

    PaneFixture()
    {
        // The chooser belongs to the class, not to one view, so with several fixtures alive the
        // one built last answers for all of them. It reads the list at the moment of the call,
        // which lets a test fill it after construction.
        QuickSearchSettingsView::setFolderChooser([this](QWidget *) { return chosen; });
    }
    // The chooser holds a pointer to this fixture, so it is cleared here; a later call would
    // otherwise read a destroyed list.
    ~PaneFixture() { QuickSearchSettingsView::setFolderChooser({}); }
    // Waits up to 20 seconds for the index to report that it is idle, with the event loop running
    // meanwhile. A timeout marks the test failed but returns from this helper alone, so the
    // caller's next lines still run.
    void waitIdle()
    {
        bool done = false;
        index.whenIdle([&done] { done = true; });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 20000));
        // Delivers what the finished run left queued, so the pane is up to date when the caller
        // reads it.
        QCoreApplication::sendPostedEvents();
    }
    // Uses the panel's own key and PanelPlacement's text form, so the pane meets the frame as if
    // the panel had stored it.
    void saveFrame(const QRectF &frame) { store.setString(SearchPanel::frameKey, PanelPlacement::rectText(frame)); }
};

QStringList rowPaths(const IndexedFolderListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(IndexedFolderListModel::pathRole).toString();
    return out;
}

} // namespace

class QuickSearchSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No bus listens at this address, so the tests do not reach the services of the desktop
        // session they run in. It is set before the first fixture exists.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        // The system locale is English while the interface starts in Vietnamese, so a text such as
        // "1.200" can only come from the interface language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs after every test and data row, failed ones too, so a test that stops while in English
    // does not change the texts the next one expects.
    void cleanup() { Loc::shared().setLanguage(AppLanguage::vi); }

    // Every chosen folder is offered in order, also after a refused one; the list ends free of
    // nesting and the index takes the new list once.
    void addFolders_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("changed");
        // A/B is listed first and then gives way to A, which contains it: the list goes from A/B
        // to A.
        QTest::newRow("inner then outer") << QStringList{} << QStringList{"A/B", "A"} << QStringList{"A"} << true;
        QTest::newRow("outer then inner") << QStringList{} << QStringList{"A", "A/B"} << QStringList{"A"} << true;
        QTest::newRow("refused then new")
            << QStringList{"A"} << QStringList{"A/B", "C"} << QStringList{"A", "C"} << true;
        // A is already listed and A/B lies inside it, so both are refused and the index must not
        // be started.
        QTest::newRow("only refused") << QStringList{"A"} << QStringList{"A", "A/B"} << QStringList{"A"} << false;
        QTest::newRow("cancelled") << QStringList{"A"} << QStringList{} << QStringList{"A"} << false;
    }
    void addFolders()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, expected);
        QFETCH(bool, changed);
        PaneFixture f;
        f.makeTree({"A/B/", "C/"});
        // These go straight into the folder list, not through the view, so they are in place
        // before the action under test.
        for (const QString &path : listed)
            QVERIFY(f.folders.add(f.home(path)));
        // Attached before the folders are added, so it checks the model's signals and indexes
        // during each change, not just the final rows.
        QAbstractItemModelTester tester(f.model->folders(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString &path : chosen)
            f.chosen << f.home(path);
        // Filling the list directly has not started the watcher. Without this check the later
        // comparison could pass on a watcher that was already there.
        QVERIFY(!f.index.watcher());
        f.view.addFolders();
        QStringList homes;
        for (const QString &path : expected)
            homes << f.home(path);
        QCOMPARE(f.folders.roots(), homes);
        QCOMPARE(rowPaths(*f.model->folders()), homes);
        // The index takes the list only when it changed: the watcher starts with it.
        QCOMPARE(f.index.watcher() != nullptr, changed);
        // Lets a run that addFolders() started come to its end before the fixture is destroyed.
        f.waitIdle();
    }

    void displayPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("home") << "/home/an"
                              << "~";
        QTest::newRow("inside") << "/home/an/Docs/x"
                                << "~/Docs/x";
        // "/home/anna" begins with the characters of "/home/an", but the next one is "n" and not a
        // slash, so it is not inside the home folder and stays whole.
        QTest::newRow("sibling with the prefix") << "/home/anna"
                                                 << "/home/anna";
        QTest::newRow("outside") << "/mnt/data"
                                 << "/mnt/data";
    }
    void displayPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(IndexedFolderListModel::displayPath(path, QStringLiteral("/home/an")), shown);
    }

    void lastScanText_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        // The tag, not the -1, makes this a missing scan time: lastScanText() passes a null date
        // for tags that begin with "never".
        QTest::newRow("never") << qint64(-1) << false << "—";
        QTest::newRow("never en") << qint64(-1) << true << "—";
        QTest::newRow("seconds") << qint64(12) << false << "12 giây trước";
        // 359 seconds are 5 whole minutes and 59 seconds; the rest is dropped, not rounded up to
        // 6.
        QTest::newRow("minutes en") << qint64(5 * 60 + 59) << true << "5 min. ago";
        QTest::newRow("hours") << qint64(3 * 3600) << false << "3 giờ trước";
        QTest::newRow("one day en") << qint64(86400 + 5) << true << "1 day ago";
        QTest::newRow("days en") << qint64(2 * 86400) << true << "2 days ago";
        // 15 days hold two full weeks and one day over, so the text says 2.
        QTest::newRow("weeks") << qint64(15 * 86400) << false << "2 tuần trước";
        QTest::newRow("years en") << qint64(400 * 86400) << true << "1 yr. ago";
        // A negative age puts the scan 120 seconds after the present moment, as happens when the
        // clock is set back.
        QTest::newRow("clock moved back en") << qint64(-120) << true << "in 2 min.";
    }
    void lastScanText()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, english);
        QFETCH(QString, text);
        // A fixed present moment keeps the expected texts independent of when the test runs.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1735689600, Qt::UTC);
        const QDateTime last
            = QString::fromLatin1(QTest::currentDataTag()).startsWith("never") ? QDateTime() : now.addSecs(-secondsAgo);
        QCOMPARE(QuickSearchSettingsModel::lastScanText(last, now, english ? AppLanguage::en : AppLanguage::vi), text);
    }

    // The remembered frame in whole points; a frame below the minimum counts as none; a reset
    // removes it and keeps the button enabled.
    void panelFrame()
    {
        PaneFixture f;
        QVERIFY(!f.view.resetFrameButton()->isEnabled());
        QCOMPARE(f.view.frameSubtitle(), QStringLiteral("Đang dùng mặc định 720 × 520"));

        PaneFixture small;
        // The width of 500 is below the panel's minimum of 520; the height of 600 would be enough.
        // One short side is enough to reject the frame.
        small.saveFrame(QRectF(10, 20, 500, 600));
        // A second view is built after the frame was stored, which tests what a pane reads when it
        // opens. The fixture's own view was built earlier.
        QuickSearchSettingsView tooSmall(
            new QuickSearchSettingsModel(small.settings, small.index, small.folders, small.store));
        QVERIFY(!tooSmall.resetFrameButton()->isEnabled());
        QCOMPARE(tooSmall.frameSubtitle(), QStringLiteral("Đang dùng mặc định 720 × 520"));

        PaneFixture g;
        // Fractions are cut off: 800.7 shows as 800, where rounding would give 801.
        g.saveFrame(QRectF(10, 20, 800.7, 600.2));
        QuickSearchSettingsView remembered(new QuickSearchSettingsModel(g.settings, g.index, g.folders, g.store));
        QCOMPARE(remembered.frameSubtitle(), QStringLiteral("Đang nhớ: 800 × 600"));
        QVERIFY(showWindow(&remembered));
        QVERIFY(click(remembered.resetFrameButton()));
        // The key itself is gone; the default size is not written in its place.
        QVERIFY(!g.store.contains(SearchPanel::frameKey));
        QCOMPARE(remembered.frameSubtitle(),
                 QStringLiteral("Đã khôi phục – lần mở tới sẽ dùng kích thước mặc định 720 × 520"));
        QVERIFY(remembered.resetFrameButton()->isEnabled());
    }

    // A folder row's open button that cannot open the folder says why where it was pressed: here
    // the desktop has no program to open with (no handler, no xdg-open on the path).
    void openFolderFailureIsShown()
    {
        PaneFixture f;
        f.view.show();
        f.makeTree({"Docs/"});
        f.chosen = {f.home("Docs")};
        // A programmatic click runs its handlers before it returns, so the row can be read on the
        // next line without waiting for the index.
        f.view.addButton()->click();
        QCOMPARE(f.view.folderRows().size(), 1);
        auto *open = f.view.folderRows().first()->findChild<QPushButton *>(QStringLiteral("openFolder"));
        QVERIFY(open);
        // Removes a handler registered for file links, since one would take the request before Qt
        // looks for a desktop program.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const QByteArray path = qgetenv("PATH");
        // Points the search path at a folder without programs, so that xdg-open cannot be found
        // there.
        qputenv("PATH", f.env.path(QStringLiteral("no-programs")).toLocal8Bit());
        open->click();
        // Restored before the checks, because a failing check returns at once and would leave the
        // later tests without their search path.
        qputenv("PATH", path);
        QVERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QStringLiteral("xdg-utils")), qPrintable(QToolTip::text()));
        f.waitIdle();
    }

    // A frame the panel remembers while the pane is open shows at once.
    void panelFrameFollowsThePanel()
    {
        PaneFixture f;
        f.view.show();
        QCOMPARE(f.view.frameSubtitle(), QStringLiteral("Đang dùng mặc định 720 × 520"));
        // Stored with the view already open, and no events are run before the next check: the
        // change must reach the subtitle directly.
        f.saveFrame(QRectF(10, 20, 560, 440));
        QCOMPARE(f.view.frameSubtitle(), QStringLiteral("Đang nhớ: 560 × 440"));
    }

    // The start-location picker is wide enough for its longest choice.
    void startPickerShowsItsChoicesWhole()
    {
        PaneFixture f;
        f.view.show();
        auto *picker = f.view.findChild<QComboBox *>(QStringLiteral("startLocation"));
        QVERIFY(picker);
        for (int i = 0; i < picker->count(); ++i) {
            QStyleOptionComboBox option;
            option.initFrom(picker);
            // The style gives the part of the box left for text, without frame and arrow.
            // Comparing with the full width of the picker would let a cut-off choice pass.
            const QRect text = picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
            QVERIFY2(picker->fontMetrics().horizontalAdvance(picker->itemText(i)) <= text.width(),
                     qPrintable(picker->itemText(i)));
        }
    }

    // No folders: the empty line, sync and rebuild disabled, add enabled, a folder count of 0.
    // With one, they enable; removing the last brings the empty line back.
    void folderListAndActions()
    {
        PaneFixture f;
        QVERIFY(!f.view.emptyFoldersText().isEmpty());
        QVERIFY(!f.view.syncButton()->isEnabled());
        QVERIFY(!f.view.rebuildButton()->isEnabled());
        QVERIFY(f.view.addButton()->isEnabled());
        // Tile 0 counts files, tile 1 folders, and tile 3 tells when the last scan was. value()
        // gives an empty string for a missing tile, so the comparison fails instead of reading out
        // of range.
        QCOMPARE(f.view.statValues().value(1), QStringLiteral("0"));
        QCOMPARE(f.view.statValues().value(3), QStringLiteral("—"));

        f.makeTree({"Docs/", "Docs/a.txt", "Docs/b.txt"});
        f.chosen = {f.home("Docs")};
        QVERIFY(showWindow(&f.view));
        QVERIFY(click(f.view.addButton()));
        QVERIFY(f.view.emptyFoldersText().isEmpty());
        QCOMPARE(f.view.folderRows().size(), 1);
        QCOMPARE(f.view.statValues().value(1), QStringLiteral("1"));
        // The row and the folder count above are there as soon as the folder is added; the file
        // count and scan time need the finished run.
        f.waitIdle();
        QVERIFY(!f.index.isIndexing());
        QVERIFY(f.view.syncButton()->isEnabled());
        // a.txt and b.txt make 2; the listed folder itself is not counted.
        QCOMPARE(f.view.statValues().value(0), QStringLiteral("2"));
        QVERIFY(f.view.statValues().value(3) != QStringLiteral("—"));
        QVERIFY(!f.view.progressText().isEmpty()); // the finished run's text stays

        auto *remove = f.view.folderRows().first()->findChild<QPushButton *>(QStringLiteral("removeFolder"));
        QVERIFY(remove);
        QVERIFY(click(remove));
        // Delivers what the click posted before the folder list is read.
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.folders.roots().isEmpty());
        QVERIFY(!f.view.emptyFoldersText().isEmpty());
        QVERIFY(!f.view.syncButton()->isEnabled());
        // The file count falls to 0 once the index has dealt with the removal, so it is read after
        // another wait.
        f.waitIdle();
        QCOMPARE(f.view.statValues().value(0), QStringLiteral("0"));
    }

    // The pane writes its counts as the panel does, in the interface language's grouping: the
    // files tile and the finished run's status line, after a sync the user starts.
    void countsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("status");
        QTest::newRow("vi") << int(AppLanguage::vi) << "1.200" << "Đồng bộ xong: 1.200 mục";
        QTest::newRow("en") << int(AppLanguage::en) << "1,200" << "Sync done: 1,200 items";
    }
    void countsInTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, tile);
        QFETCH(QString, status);
        Loc::shared().setLanguage(AppLanguage(language));
        PaneFixture f;
        QVERIFY(QDir().mkpath(f.home("Big")));
        // A count needs four digits before a grouping sign appears.
        for (int i = 0; i < 1200; ++i)
            QVERIFY(writeFile(f.home(QStringLiteral("Big/f%1.txt").arg(i)), "x"));
        f.chosen = {f.home("Big")};
        QVERIFY(showWindow(&f.view));
        QVERIFY(click(f.view.addButton()));
        // The run started by adding the folder must end first, so that the status line read below
        // belongs to the sync the user starts.
        f.waitIdle();
        QVERIFY(click(f.view.syncButton()));
        f.waitIdle();
        QCOMPARE(f.view.statValues().value(0), tile);
        QCOMPARE(f.view.progressText(), status);
    }

    // The finished run's status line follows a switch of the language while the pane shows, and
    // the switch back too.
    void statusLineFollowsTheLanguage()
    {
        PaneFixture f;
        for (int i = 0; i < 3; ++i)
            QVERIFY(writeFile(f.home(QStringLiteral("Few/f%1.txt").arg(i)), "x"));
        f.chosen = {f.home("Few")};
        QVERIFY(showWindow(&f.view));
        QVERIFY(click(f.view.addButton()));
        f.waitIdle();
        QVERIFY(click(f.view.syncButton()));
        f.waitIdle();
        QCOMPARE(f.view.progressText(), QStringLiteral("Đồng bộ xong: 3 mục"));
        // No events are run between the switch and the check, so the status line must be rewritten
        // during the switch itself.
        Loc::shared().setLanguage(AppLanguage::en);
        QCOMPARE(f.view.progressText(), QStringLiteral("Sync done: 3 items"));
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(f.view.progressText(), QStringLiteral("Đồng bộ xong: 3 mục"));
    }

    // The pane names the file managers and views that are read and those that are not.
    void fileManagersReadAreNamed()
    {
        PaneFixture f;
        QVERIFY(showWindow(&f.view));
        QStringList shown;
        for (const QLabel *label : f.view.findChildren<QLabel *>())
            if (label->isVisibleTo(&f.view))
                shown << label->text();
        // Exactly one visible label may hold each name: none means it is missing, and two could
        // mean it is listed both as read and as not read.
        for (const QString &name : {QStringLiteral("Thunar"), QStringLiteral("Nemo"), QStringLiteral("Caja"),
                                    QStringLiteral("Nautilus"), QStringLiteral("Dolphin")})
            QVERIFY2(shown.filter(name).size() == 1, qPrintable(name));
    }

    // The switch and the pickers write their settings; the result limits are never grouped.
    void controlsWriteSettings()
    {
        PaneFixture f;
        // Read rather than assumed, so the test holds whichever way the switch starts.
        const bool was = f.settings.value<bool>(AppSettings::Key::qsTypeInFinder);
        QCOMPARE(f.view.typeInFinderRow()->isOn(), was);
        QVERIFY(showWindow(&f.view));
        QVERIFY(click(f.view.typeInFinderRow()->toggle()));
        QCOMPARE(f.settings.value<bool>(AppSettings::Key::qsTypeInFinder), !was);

        QComboBox *limit = f.view.maxResultsPicker();
        QStringList labels;
        for (int i = 0; i < limit->count(); ++i)
            labels << limit->itemText(i);
        QCOMPARE(labels, (QStringList{"100", "300", "500", "1000", "2000"}));
        QVERIFY(chooseComboItem(limit, QStringLiteral("2000")));
        QCOMPARE(f.settings.qsMaxResults(), 2000);

        QComboBox *rescan = f.view.rescanPicker();
        // The first choice turns the periodic re-sync off and the second means one hour; the steps
        // below rely on these positions.
        QCOMPARE(rescan->count(), 6);
        QVERIFY(chooseComboItem(rescan, rescan->itemText(1)));
        QCOMPARE(f.settings.value<qint64>(AppSettings::Key::qsAutoRescanHours), 1);
        // The index learns of the new setting through a posted event, so its timer is checked
        // after delivery.
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.index.hasPeriodicTimer()); // the periodic re-sync follows at once
        QVERIFY(chooseComboItem(rescan, rescan->itemText(0)));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!f.index.hasPeriodicTimer());
    }

    // When the index may not watch every folder, the pane says so and names the Linux inotify
    // setting that limits it.
    void watchLimitNotice()
    {
        PaneFixture f;
        QVERIFY(f.view.watchNotice().isEmpty());
        f.makeTree({"W/", "W/a/", "W/b/", "W/c/"});
        // W and its three subfolders need four watches, so a limit of 2 leaves some unwatched. It
        // is set before the folder is added because the watches are placed by the run that
        // follows.
        f.index.setWatchLimit(2);
        f.chosen = {f.home("W")};
        f.view.addFolders();
        QVERIFY(QTest::qWaitFor([&f] { return !f.index.unwatchedFolders().isEmpty(); }, 20000));
        f.waitIdle();
        QVERIFY(f.view.watchNotice().contains(QStringLiteral("max_user_watches")));
    }

    void pngs_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("vi") << AppLanguage::vi;
        QTest::newRow("en") << AppLanguage::en;
    }
    // Saves a picture of the pane in each language, with one real folder and one that does not
    // exist in the list.
    void pngs()
    {
        QFETCH(AppLanguage, language);
        Loc::shared().setLanguage(language);
        PaneFixture f;
        f.makeTree({"Projects/", "Projects/x.txt"});
        QVERIFY(f.folders.add(f.home("Projects")));
        QVERIFY(f.folders.add(QStringLiteral("/nonexistent/Archive")));
        QuickSearchSettingsView view(new QuickSearchSettingsModel(f.settings, f.index, f.folders, f.store));
        if (language == AppLanguage::en)
            QCOMPARE(view.rescanPicker()->itemText(5), QStringLiteral("Every day"));
        // The width is fixed and the layout activated before the height is asked for, so the size
        // hint belongs to a pane 640 wide.
        view.setFixedWidth(640);
        view.layout()->activate();
        view.resize(640, view.sizeHint().height());
        const QString name = language == AppLanguage::en ? QStringLiteral("en") : QStringLiteral("vi");
        // grab() renders the widget without its being shown on screen.
        QVERIFY(view.grab().save(test::outputFolder() + QStringLiteral("/quick-search-settings-%1.png").arg(name)));
    }
};

// The pane consists of widgets, so the test needs a full QApplication.
QTEST_MAIN(QuickSearchSettingsTest)
#include "tst_QuickSearchSettings.moc"
