/*
 * Exercises the listing, focusing and picturing of other programs' windows against a simulated
 * desktop. A test opens windows on the dock, asks `WindowManager` or a `WindowLoader` for a
 * program's records, and compares titles, ids and tab elements with what it opened. The desktop is
 * not passed to those calls, so the dock from `init` has to exist before they run and outlive the
 * loaders that the tests create. Loader results arrive through callbacks and are read after
 * `drain()`. A window with several tabs becomes several records that share `ownerWindow`, while
 * only the selected tab's record carries `windowID`.
 */
#include "CurrentLanguage.h"
#include "DesktopServices.h"
#include "SimDock.h"
#include "WindowLoader.h"
#include "WindowManager.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

constexpr qint64 kThunarPid = 4100;
const QString kThunar = QStringLiteral("Thunar");

// The element comes without a press handler. A test that presses it has to add one with
// `onAction`, as the focus test does.
std::shared_ptr<SimElement> role(const QString &axRole, const QString &title = {})
{
    auto element = SimElement::make(axRole, title);
    element->set(ax::role, axRole);
    return element;
}

// A file manager window as its back end reads it: one tab per title, `selected` the index of the
// selected tab, each tab with an element to press.
FileManagerWindow fileManagerWindow(const QString &title, const QStringList &tabs, int selected, QPoint position)
{
    FileManagerWindow window;
    window.title = title;
    // The size is fixed, so the frames of two windows with the same title differ by position
    // alone. The decoy in the one-record-per-tab test depends on that.
    window.frame = QRect(position, QSize(400, 300));
    for (int i = 0; i < tabs.size(); ++i) {
        FileManagerTab tab;
        tab.title = tabs.at(i);
        // At most one tab is selected. An index outside `tabs` is not rejected and leaves the
        // window without a selected tab.
        tab.selected = i == selected;
        tab.element = role(QStringLiteral("AXRadioButton"), tabs.at(i));
        window.tabs << tab;
    }
    return window;
}

// Keeps the order of the records, so comparing the result with a list checks front-to-back or tab
// order as well as the titles.
QStringList titles(const QList<WindowFields> &records)
{
    QStringList result;
    for (const WindowFields &record : records)
        result << record.title;
    return result;
}

// The program name fills both name fields, while the frame stays empty and the window is 0. A
// lookup through this item can therefore use only the pid and the program name, and with the
// default argument only the pid.
DockItemInfo itemOf(qint64 pid, const QString &program = {})
{
    return DockItemInfo{program, program, pid, QRect(), 0};
}

} // namespace

// Records of other programs' windows: what the window manager lists for a hovered button, the
// file manager's tabs, and the thumbnails loaded into the records.
class DockWindowsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SimDock> m_dock;

    // Takes the whole list in one call, so a test that needs two windows at once passes both
    // together.
    void addThunar(const QList<FileManagerWindow> &windows) { m_dock->fileManager.setWindows(windows); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so windows and
    // call counts do not carry over from row to row. The language is stored because some expected
    // titles are Vietnamese texts supplied by the program.
    void init()
    {
        detail::storeCurrentLanguage(AppLanguage::vi);
        m_dock = std::make_unique<test::SimDock>();
    }
    // Runs after a failed test too. Loaders are locals of the test functions and are already
    // destroyed by then, so none outlives the dock.
    void cleanup() { m_dock.reset(); }

    void dockItemsAreEqualByPidWindowAndFrame_data()
    {
        QTest::addColumn<DockItemInfo>("a");
        QTest::addColumn<DockItemInfo>("b");
        QTest::addColumn<bool>("equal");
        const DockItemInfo base{QStringLiteral("Thunar"), QStringLiteral("Thunar"), 7, QRect(10, 570, 150, 26), 31};
        DockItemInfo renamed = base;
        renamed.appName = QStringLiteral("Tệp");
        renamed.bundleIdentifier.clear();
        DockItemInfo moved = base;
        // Moves x from 10 to 11 and leaves the size alone, so a comparison that looked only at the
        // frame's size would miss it.
        moved.iconFrame.translate(1, 0);
        DockItemInfo otherWindow = base;
        otherWindow.window = 32;
        DockItemInfo otherPid = base;
        otherPid.pid = 8;
        QTest::newRow("names take no part") << base << renamed << true;
        QTest::newRow("frame moved by a pixel") << base << moved << false;
        QTest::newRow("another window of the program") << base << otherWindow << false;
        QTest::newRow("another process") << base << otherPid << false;
    }
    void dockItemsAreEqualByPidWindowAndFrame()
    {
        QFETCH(DockItemInfo, a);
        QFETCH(DockItemInfo, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
    }

    void fileManagerWindowsGiveOneRecordPerTab_data()
    {
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expectedTitles");
        QTest::addColumn<QList<bool>>("carriesWindow");
        // With a single tab there is nothing to choose between: the record takes the window's
        // title instead of the tab's and gets no tab element.
        QTest::newRow("one tab: the window alone")
            << QStringList{QStringLiteral("Tài liệu")} << 0 << QStringList{QStringLiteral("Tài liệu - Thunar")}
            << QList<bool>{true};
        // Only the selected tab is what the window currently shows, so only its record may carry
        // the window's id. Here the ids are 0, 21 and 0, while `ownerWindow` is 21 in all three.
        QTest::newRow("three tabs, the second selected")
            << QStringList{QStringLiteral("Tài liệu"), QStringLiteral("Ảnh"), QStringLiteral("Nhạc")} << 1
            << QStringList{QStringLiteral("Tài liệu"), QStringLiteral("Ảnh"), QStringLiteral("Nhạc")}
            << QList<bool>{false, true, false};
        QTest::newRow("a tab without a title takes the window's")
            << QStringList{QString(), QStringLiteral("Ảnh")} << 0
            << QStringList{QStringLiteral("Tài liệu - Thunar"), QStringLiteral("Ảnh")} << QList<bool>{true, false};
    }
    void fileManagerWindowsGiveOneRecordPerTab()
    {
        QFETCH(QStringList, tabs);
        QFETCH(int, selected);
        QFETCH(QStringList, expectedTitles);
        QFETCH(QList<bool>, carriesWindow);
        const DesktopWindow window
            = m_dock->open(21, kThunarPid, kThunar, QStringLiteral("Tài liệu - Thunar"));
        // A second window of the same title elsewhere: the back end's window at the window's place
        // wins.
        auto decoy = fileManagerWindow(window.title, {QStringLiteral("x"), QStringLiteral("y")}, 0, {700, 500});
        auto element = fileManagerWindow(window.title, tabs, selected, window.frame.topLeft());
        // The decoy stands first in the list. A lookup that took the first window with a matching
        // title would return `x` and `y` and fail the title check.
        addThunar({decoy, element});

        const WindowManager::Listing listing = WindowManager::windowsForApp(itemOf(kThunarPid));
        QVERIFY(listing.ok());
        QCOMPARE(titles(*listing), expectedTitles);
        // The title comparison above returns from the test on a mismatch, so the two lists have
        // equal length here and `carriesWindow.at(i)` stays in range.
        for (int i = 0; i < listing->size(); ++i) {
            const WindowFields &record = listing->at(i);
            QCOMPARE(record.windowID, carriesWindow.at(i) ? window.id : DesktopWindowId(0));
            QCOMPARE(record.ownerWindow, window.id);
            // The element must be the very one the back end supplied for that tab, in the same
            // order, because focusing the record later presses it.
            QCOMPARE(record.tabElement, tabs.size() > 1 ? element.tabs.at(i).element : AXElementRef());
            QVERIFY(!record.isMinimized);
        }
    }

    void aMinimizedFileManagerWindowIsNotSearchedForTabs()
    {
        const DesktopWindow window
            = m_dock->open(21, kThunarPid, kThunar, QStringLiteral("Ảnh - Thunar"), {}, true);
        // Two tabs are on offer under the window's own title, so a search that found them would
        // give two records where the test expects one.
        addThunar({fileManagerWindow(window.title, {QStringLiteral("a"), QStringLiteral("b")}, 0, {40, 40})});
        const WindowManager::Listing listing = WindowManager::windowsForApp(itemOf(kThunarPid));
        QVERIFY(listing.ok());
        QCOMPARE(listing->size(), 1);
        QVERIFY(listing->first().isMinimized);
        QVERIFY(!listing->first().tabElement);
        QCOMPARE(listing->first().windowID, window.id);
    }

    // Tabs are read only for the file managers the program reads, through their back end: a
    // window of another program (or of an unreadable file manager) is one record, and the back
    // end is not asked.
    void tabsAreReadForReadableFileManagersOnly_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("records");
        QTest::newRow("Thunar") << kThunar << 2;
        QTest::newRow("Nemo") << QStringLiteral("Nemo") << 2;
        QTest::newRow("Caja") << QStringLiteral("Caja") << 2;
        QTest::newRow("an editor") << QStringLiteral("Mousepad") << 1;
        QTest::newRow("PCManFM") << QStringLiteral("Pcmanfm") << 1;
    }
    void tabsAreReadForReadableFileManagersOnly()
    {
        QFETCH(QString, program);
        QFETCH(int, records);
        // The pid is the same in every row, so the program name alone decides whether tabs are
        // read.
        const qint64 pid = 5200;
        const DesktopWindow window = m_dock->open(22, pid, program, QStringLiteral("a"));
        // The back end gets two tabs in the rows for Mousepad and Pcmanfm as well. Their single
        // record thus comes from the program's name and not from a lack of tabs.
        addThunar({fileManagerWindow(window.title, {QStringLiteral("a"), QStringLiteral("b")}, 0, window.frame.topLeft())});
        const WindowManager::Listing listing = WindowManager::windowsForApp(itemOf(pid));
        QVERIFY(listing.ok());
        QCOMPARE(listing->size(), records);
        // Two records must cost exactly one query of the back end, and one record none. The count
        // starts afresh in each row because `init` builds a new dock.
        QCOMPARE(m_dock->fileManager.windowListings(), records > 1 ? 1 : 0);
    }

    void listingKeepsTheProgramsWindowsFrontToBack()
    {
        // A window opened later lies nearer the front. Windows 1 and 3 share pid 300, so 3 is
        // listed before 1, and window 2 between them belongs to pid 301 and drops out.
        m_dock->open(1, 300, QStringLiteral("Mousepad"), QStringLiteral("b.txt"));
        m_dock->open(2, 301, QStringLiteral("Firefox"), QStringLiteral("Web"));
        m_dock->open(3, 300, QStringLiteral("Mousepad"), QString());
        m_dock->open(4, QCoreApplication::applicationPid(), QStringLiteral("Quillbrook"), QStringLiteral("Cài đặt"));
        // Both windows have pid 0, which identifies no process, so the program name in the item is
        // what finds them.
        m_dock->open(5, 0, QStringLiteral("xterm"), QStringLiteral("xterm"));
        m_dock->open(6, 0, QStringLiteral("xterm"), QStringLiteral("xterm 2"));

        WindowManager::Listing listing = WindowManager::windowsForApp(itemOf(300, QStringLiteral("Mousepad")));
        QVERIFY(listing.ok());
        // An untitled window says so; front first.
        QCOMPARE(titles(*listing), (QStringList{QStringLiteral("Không tiêu đề"), QStringLiteral("b.txt")}));
        // A window naming no process: its program is its class.
        listing = WindowManager::windowsForApp(itemOf(0, QStringLiteral("xterm")));
        QCOMPARE(titles(*listing), (QStringList{QStringLiteral("xterm 2"), QStringLiteral("xterm")}));
        // This program's own windows are never listed.
        listing = WindowManager::windowsForApp(itemOf(QCoreApplication::applicationPid()));
        // The program's own pid is a valid question with no windows as its answer: the result is a
        // success that holds an empty list, not an error.
        QVERIFY(listing.ok());
        QVERIFY(listing->isEmpty());
    }

    void anUnreadableWindowListIsNotAnEmptyOne()
    {
        m_dock->open(1, 300, QStringLiteral("Mousepad"), QStringLiteral("b.txt"));
        // Window 1 is open, so an empty list would be a wrong answer here. The failure has to
        // reach the caller together with its message.
        m_dock->windows.setUnavailable(QStringLiteral("Máy chủ X đã ngắt"));
        const WindowManager::Listing listing = WindowManager::windowsForApp(itemOf(300));
        QVERIFY(!listing.ok());
        QCOMPARE(listing.error().message, QStringLiteral("Máy chủ X đã ngắt"));
        m_dock->windows.setUnavailable({});
        // Once the list can be read again, a pid that owns no window still gives `ok()`, which is
        // how a caller tells "no windows" from "could not look".
        QVERIFY(WindowManager::windowsForApp(itemOf(999)).ok());
    }

    // The file manager's tabs are read through the program, which may be slow: its windows are
    // delivered from the window list first, then again with their tabs.
    void fileManagerWindowsComeFirstAndTheirTabsAfter()
    {
        const DesktopWindow window
            = m_dock->open(21, kThunarPid, kThunar, QStringLiteral("Tài liệu - Thunar"));
        addThunar(
            {fileManagerWindow(window.title, {QStringLiteral("a"), QStringLiteral("b")}, 1, window.frame.topLeft())});
        WindowLoader loader;
        QList<QStringList> deliveries;
        // One `list` call may run its callback more than once. For this window it runs twice:
        // first with the window's own title, then with `a` and `b`.
        loader.list(itemOf(kThunarPid), [&](const DesktopResult<WindowRecords> &result) {
            QStringList titles;
            for (const auto &record : result.value())
                titles << record->title();
            deliveries << titles;
        });
        loader.drain();
        QCOMPARE(
            deliveries,
            (QList<QStringList>{{QStringLiteral("Tài liệu - Thunar")}, {QStringLiteral("a"), QStringLiteral("b")}}));

        // The cards shown at once ask for their pictures: the tabs do not wait for them.
        QStringList order;
        WindowRecords pictured;
        loader.list(itemOf(kThunarPid), [&](const DesktopResult<WindowRecords> &result) {
            order << QString::number(result.value().size());
            // The second delivery stops here, so pictures are requested once, for the record of
            // the first delivery. `pictured` also keeps that record alive until its signal has
            // come.
            if (!pictured.isEmpty())
                return;
            pictured = result.value();
            connect(pictured.first().get(), &WindowInfo::imageChanged, this,
                    [&] { order << QStringLiteral("picture"); });
            loader.loadThumbnails(pictured, WindowManager::thumbnailSide(TLThumbSize::small));
        });
        loader.drain();
        // Delivers events still queued on this thread, so that a picture signal waiting in the
        // queue is counted before the order is compared.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("picture")}));

        // Another program's windows come once.
        m_dock->open(5, 300, QStringLiteral("Mousepad"), QStringLiteral("b.txt"));
        // Drops the two deliveries of the first request, so the size checked below counts only the
        // editor's.
        deliveries.clear();
        loader.list(itemOf(300), [&](const DesktopResult<WindowRecords> &result) {
            deliveries << QStringList{QString::number(result.value().size())};
        });
        loader.drain();
        QCOMPARE(deliveries.size(), 1);
    }

    void thumbnailsReachEveryViewOfTheRecord()
    {
        // Opened first, this window lies at the back, which makes its record the last one, index
        // 2, after the two tabs of window 21.
        m_dock->open(22, kThunarPid, kThunar, QStringLiteral("Ẩn"), {}, true);
        const DesktopWindow window
            = m_dock->open(21, kThunarPid, kThunar, QStringLiteral("Tài liệu - Thunar"));
        addThunar(
            {fileManagerWindow(window.title, {QStringLiteral("a"), QStringLiteral("b")}, 1, window.frame.topLeft())});
        WindowLoader loader;
        // The optional tells "never called" from "called with an error". Each delivery overwrites
        // the one before, so after the drain it holds the later one, with the tabs.
        std::optional<DesktopResult<WindowRecords>> listed;
        loader.list(itemOf(kThunarPid), [&](const DesktopResult<WindowRecords> &result) { listed = result; });
        loader.drain();
        QVERIFY(listed && listed->ok());
        const WindowRecords records = listed->value();
        QCOMPARE(records.size(), 3); // two tabs and the minimized window
        // Three records lead to one capture: the unselected tab has no window id of its own, and
        // the minimized window is passed over.
        QCOMPARE(WindowManager::thumbnailWindows(records), QList<DesktopWindowId>{window.id});

        // The spy must be attached before the load starts, or the signal could be missed. The
        // picture lands in the shared record itself, so whoever holds that record sees it.
        QSignalSpy changed(records.at(1).get(), &WindowInfo::imageChanged);
        loader.loadThumbnails(records, WindowManager::thumbnailSide(TLThumbSize::small));
        loader.drain();
        QCOMPARE(changed.size(), 1);
        // The small setting stands for a side of 320, which here becomes the width, the longer of
        // the two.
        QCOMPARE(records.at(1)->image().size(), QSize(320, 240));
        // The unselected tab and the minimized window get none.
        QVERIFY(records.at(0)->image().isNull());
        QVERIFY(records.at(2)->image().isNull());
        // Both tabs belong to window 21, so the window cannot tell them apart; each record needs
        // an identity of its own.
        QVERIFY(records.at(0)->id() != records.at(1)->id());
    }

    void noCaptureNoThumbnails()
    {
        m_dock->open(1, 300, QStringLiteral("Mousepad"), QStringLiteral("b.txt"));
        // Takes the capture service away by passing null in its place, while the window list and
        // the input stay. Listing therefore still gives one record.
        installDesktopServices({&m_dock->windows, nullptr, &m_dock->windows, &m_dock->input});
        WindowLoader loader;
        WindowRecords records;
        loader.list(itemOf(300), [&](const DesktopResult<WindowRecords> &result) { records = result.value(); });
        loader.drain();
        QCOMPARE(records.size(), 1);
        // The request is made all the same: without capture the load must finish and leave the
        // image null.
        loader.loadThumbnails(records, 420);
        loader.drain();
        QVERIFY(records.first()->image().isNull());
    }

    void thumbnailSidesFollowTheSetting_data()
    {
        QTest::addColumn<TLThumbSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("small") << TLThumbSize::small << 320;
        QTest::newRow("medium") << TLThumbSize::medium << 420;
        QTest::newRow("large") << TLThumbSize::large << 560;
    }
    void thumbnailSidesFollowTheSetting()
    {
        QFETCH(TLThumbSize, size);
        QFETCH(int, side);
        QCOMPARE(WindowManager::thumbnailSide(size), side);
    }

    void focusingATabBringsItsWindowAndPressesTheTab()
    {
        const DesktopWindow window = m_dock->open(21, kThunarPid, kThunar,
                                                  QStringLiteral("Tài liệu - Thunar"), {}, true);
        // Opened later, so it lies in front of window 21. Window 21 can become the active one only
        // through `focus`.
        m_dock->open(30, 300, QStringLiteral("Mousepad"), QStringLiteral("b.txt"));
        auto tab = role(QStringLiteral("AXRadioButton"), QStringLiteral("Ảnh"));
        int presses = 0;
        tab->onAction(AXAction::press, [&] { return ++presses > 0; });
        // `windowID` is not set, as in the record of an unselected tab, so `focus` has to find the
        // window through `ownerWindow`.
        WindowFields record;
        record.ownerWindow = window.id;
        record.tabElement = tab;
        QVERIFY(WindowManager::focus(record).ok());
        QCOMPARE(m_dock->windows.activeWindow(), window.id);
        QCOMPARE(presses, 1);

        // Peeking at a minimized window leaves everything as it is.
        QVERIFY(m_dock->windows.activate(30).ok());
        record.isMinimized = true;
        record.tabElement.reset();
        // Leaving a minimized window alone counts as success, so callers get no error to handle.
        QVERIFY(WindowManager::raiseWindow(record).ok());
        QCOMPARE(m_dock->windows.activeWindow(), DesktopWindowId(30));
    }
};

// The `.moc` include below is required because the `Q_OBJECT` class is defined in a source file;
// without it the program does not link.
QTEST_MAIN(DockWindowsTest)
#include "tst_DockWindows.moc"
