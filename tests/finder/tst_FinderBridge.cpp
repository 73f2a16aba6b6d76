/*
 * Checks how a file manager's windows become one flat list of entries, how those entries are
 * grouped back into windows and matched to a title or frame, and how failures and time-outs are
 * reported. Most tests hand made-up windows or entries straight to the static functions of
 * FinderBridge, often one data row per case. The error test lists through a simulated file manager
 * and simulated permissions. The last test goes through FinderListing with a bridge that blocks,
 * under manual time. Permissions and language are shared by the whole process, so the test that
 * changes them sets them again before it ends.
 */
#include "DesktopPermissions.h"
#include "FileManagerBridge.h"
#include "FinderBridge.h"
#include "FinderListing.h"
#include "Loc.h"
#include "ManualTime.h"
#include "SimDesktop.h"
#include "SimFileManager.h"
#include "TestEnvironment.h"

#include <QSemaphore>
#include <QTest>

using namespace qb;

// Lets an optional frame be the type of a data column, so that a row can say there is no frame.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// The title is the same for every window made here: an entry named anything else took its name
// from a folder or a tab.
FileManagerWindow window(const QRect &frame, const QString &folder, const QList<FileManagerTab> &tabs = {})
{
    return FileManagerWindow{QStringLiteral("title"), frame, folder, tabs};
}

// Leaves the tab fields at their defaults; a test that expects a selected tab sets that itself.
FinderEntry entry(int index, const QString &name, const QString &path, std::optional<QRect> frame = std::nullopt)
{
    FinderEntry e;
    e.index = index;
    e.name = name;
    e.path = path;
    e.frame = frame;
    return e;
}

// A file manager that does not answer until the test lets it.
class StuckFileManager final : public FileManagerBridge
{
public:
    // Counts permits: each release lets one call of windows() through, and a release made
    // beforehand is kept for the next call.
    QSemaphore answer;
    QString unavailableReason() const override { return {}; }
    std::optional<QString> currentFolder() override { return std::nullopt; }
    QStringList selection() override { return {}; }
    bool selectItem(const QString &) override { return false; }
    bool goToFolder(const QString &) override { return false; }
    DesktopResult<QList<FileManagerWindow>> windows() override
    {
        // Blocks the calling thread until a permit is there, so the call has to come from a
        // worker; on the test's own thread it would never return.
        answer.acquire();
        return QList<FileManagerWindow>{window(QRect(0, 0, 800, 600), QStringLiteral("/late"))};
    }
};

} // namespace

// The file manager's windows as entries, grouped back into windows and matched to titles.
class FinderBridgeTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_environment;

private slots:
    // Absolute paths and file URLs give a path without trailing slashes; whatever is not an
    // absolute local path gives an empty text, which the callers read as no folder.
    void normalizedPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("trailing slashes") << "/home/a/Documents//"
                                          << "/home/a/Documents";
        QTest::newRow("root stays") << "/"
                                    << "/";
        // The URL's escapes are decoded as well as its last slash dropped: My%20Folder becomes "My
        // Folder".
        QTest::newRow("file url, escaped space") << "file:///home/a/My%20Folder/"
                                                 << "/home/a/My Folder";
        QTest::newRow("other scheme") << "smb://server/share"
                                      << "";
        QTest::newRow("trash") << "trash:///"
                               << "";
        QTest::newRow("relative") << "home/a"
                                  << "";
        QTest::newRow("tilde") << "~/Documents"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
        // A name may end in a blank or a line feed: nothing is trimmed from a path.
        QTest::newRow("name ending in a blank") << "/home/a/x "
                                                << "/home/a/x ";
        // Only the slash at the end goes; the tab and the line feed are legal in a file name and
        // stay.
        QTest::newRow("tab and line feed") << "/home/a/a\tb\nc/"
                                           << "/home/a/a\tb\nc";
    }
    void normalizedPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(FinderBridge::normalizedPath(text), path);
    }

    // One entry per tab, or per window without tabs; a tab that names no folder of its own is the
    // window's folder when it is the shown one, and no folder otherwise.
    void entriesFromWindowsAndTabs()
    {
        // A folder name with a tab and a line feed, which would fall apart if entries were ever
        // passed on as separated text.
        const QString hostile = QStringLiteral("/home/a/x\ty\nz");
        const QRect first(0, 25, 800, 575);
        const QList<FileManagerWindow> windows{
            window(first, QStringLiteral("/home/a/Documents/"),
                   {{QStringLiteral("Documents"), {}, true, {}},
                    {QStringLiteral("x\ty\nz"), QRect(120, 30, 100, 24), false, hostile},
                    {QStringLiteral("Mạng"), {}, false, QStringLiteral("network:///")}}),
            window(QRect(900, 25, 300, 300), QStringLiteral("/")),
            window(QRect(), QString()),
        };
        const FinderListResult result = FinderBridge::entriesFrom(windows);
        // Three tabs, then one entry for each of the two windows without tabs: 3 + 1 + 1 = 5.
        QCOMPARE(result.reportedCount, 5);
        QCOMPARE(result.entries.size(), 5);
        // The first tab names no folder but is the shown one, so it takes the window's folder,
        // with the trailing slash removed.
        FinderEntry shown = entry(1, QStringLiteral("Documents"), QStringLiteral("/home/a/Documents"), first);
        shown.selectedTab = true;
        QCOMPARE(result.entries[0], shown);
        QCOMPARE(result.entries[1].name, QStringLiteral("x\ty\nz"));
        QCOMPARE(result.entries[1].tabFrame, QRect(120, 30, 100, 24)); // where the hover overlay highlights it
        QVERIFY(!result.entries[1].selectedTab);
        QCOMPARE(result.entries[1].path, hostile);
        QCOMPARE(result.entries[2].path, QString()); // not a path: refused
        // Indices run on across windows, so the second window's entry is 4. The root has no last
        // path component, so its name is the slash itself and not the window's title.
        QCOMPARE(result.entries[3], entry(4, QStringLiteral("/"), QStringLiteral("/"), QRect(900, 25, 300, 300)));
        // Without a folder the window's title is the name, and the null rectangle becomes no frame
        // at all.
        QCOMPARE(result.entries[4], entry(5, QStringLiteral("title"), QString()));

        const QList<FinderGroup> groups = FinderBridge::groupByFrame(result.entries);
        QCOMPARE(groups.size(), 3);
        // The three tabs carry their window's frame, which brings them together again; the second
        // tab's own rectangle plays no part.
        QCOMPARE(groups[0].size(), 3);
        QCOMPARE(groups[2], FinderGroup{result.entries[4]}); // no frame: a group of its own
    }

    // An offset of 29 pixels still counts as the same window, one of 30 does not.
    void groupByFrameTolerance()
    {
        const QList<FinderEntry> entries{
            entry(1, QStringLiteral("a"), QStringLiteral("/a"), QRect(0, 25, 800, 575)),
            entry(2, QStringLiteral("b"), QStringLiteral("/b"), QRect(29, 25, 800, 575)),
            entry(3, QStringLiteral("c"), QStringLiteral("/c"), QRect(30, 25, 800, 575)),
            entry(4, QStringLiteral("d"), QStringLiteral("/d")),
            entry(5, QStringLiteral("e"), QStringLiteral("/e")),
        };
        const QList<FinderGroup> groups = FinderBridge::groupByFrame(entries);
        // The groups are a with b, then c, d and e alone. c lies 1 pixel from b but 30 from a, so
        // a frame is measured against the group's first entry, not its latest. d and e have no
        // frame and are not put together.
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups[0].size(), 2);
        QCOMPARE(groups[1].first().name, QStringLiteral("c"));
    }

    void entryForTitle_data()
    {
        QTest::addColumn<QList<FinderEntry>>("entries");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QRect>>("frame");
        QTest::addColumn<int>("index"); // 0: none

        const QRect left(0, 0, 800, 600);
        const QRect right(900, 0, 800, 600);
        const QList<FinderEntry> twoDownloads{entry(1, QStringLiteral("Downloads"), QString()),
                                              entry(2, QStringLiteral("Downloads"), QStringLiteral("/d"))};
        // Both names match; the second entry is taken because it has a path to go to.
        QTest::newRow("path wins") << twoDownloads << "Downloads" << std::optional<QRect>() << 2;
        QTest::newRow("empty title, one entry")
            << QList<FinderEntry>{twoDownloads[0]} << "" << std::optional<QRect>() << 1;
        // An empty title fits either entry, so nothing is chosen; with a single entry, as in the
        // row above, there is no doubt.
        QTest::newRow("empty title, two entries") << twoDownloads << "" << std::optional<QRect>() << 0;
        QTest::newRow("no such title") << QList<FinderEntry>{twoDownloads[1]} << "Music" << std::optional<QRect>() << 0;
        QTest::newRow("case matters") << QList<FinderEntry>{twoDownloads[1]} << "downloads" << std::optional<QRect>()
                                      << 0;
        const QList<FinderEntry> twoWindows{entry(1, QStringLiteral("src"), QStringLiteral("/a/src"), left),
                                            entry(2, QStringLiteral("src"), QStringLiteral("/b/src"), right)};
        // The frame sought is 10 and 5 pixels off the right window's and about 900 off the left
        // one's, so small differences between two sources of frames do no harm.
        QTest::newRow("frame decides") << twoWindows << "src" << std::optional<QRect>(right.translated(10, 5)) << 2;
        QTest::newRow("no frame matches: first")
            << twoWindows << "src" << std::optional<QRect>(QRect(400, 400, 100, 100)) << 1;
        QTest::newRow("tab and line feed")
            << QList<FinderEntry>{entry(1, QStringLiteral("a\tb\nc"), QStringLiteral("/x"))} << "a\tb\nc"
            << std::optional<QRect>() << 1;
    }
    void entryForTitle()
    {
        QFETCH(QList<FinderEntry>, entries);
        QFETCH(QString, title);
        QFETCH(std::optional<QRect>, frame);
        QFETCH(int, index);
        const std::optional<FinderEntry> found = FinderBridge::entryForTitle(title, entries, frame);
        // Entry indices start at 1, which leaves 0 free to mean that nothing was found.
        QCOMPARE(found ? found->index : 0, index);
    }

    // A Nemo window on Alpha lying over a smaller Caja window of two tabs (Beta shown), and the
    // window list's frames of each (with the decorations).
    void entryForWindow_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("index"); // 0: none

        const QRect nemo(600, 40, 670, 640);
        // Lies wholly inside the Nemo frame (680 to 1120 within 600 to 1270, 120 to 440 within 40
        // to 680), so a test of overlap or containment alone could not tell the two apart.
        const QRect caja(680, 120, 440, 320);
        QTest::newRow("front window") << "Nemo" << "Alpha" << nemo << 1;
        // The frame and program settle it: a title that lags behind a change of folder must not
        // lose the window.
        QTest::newRow("front window, its title not yet its folder's") << "Nemo" << "Old" << nemo << 1;
        QTest::newRow("front window, program not said") << "" << "Alpha" << nemo << 1;
        QTest::newRow("window under it") << "Caja" << "Beta" << caja << 2;
        QTest::newRow("window under it, its title not yet its folder's") << "Caja" << "Old" << caja << 2;
        QTest::newRow("title of the other program's window") << "Nemo" << "Beta" << nemo << 1;
        // This frame touches neither window, so the title decides, among the entries of the named
        // program only.
        QTest::newRow("elsewhere, by title among its program's") << "Caja" << "Beta" << QRect(0, 0, 300, 300) << 2;
        QTest::newRow("elsewhere, the title begins with its name")
            << "Caja" << "Beta - File Manager" << QRect(0, 0, 300, 300) << 2;
        // Beta exists, but in Caja: a title is not looked for in another program's windows.
        QTest::newRow("elsewhere, no such title") << "Nemo" << "Beta" << QRect(0, 0, 300, 300) << 0;
    }
    void entryForWindow()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QFETCH(QRect, frame);
        QFETCH(int, index);
        // The file manager's own frames leave out the title bar: Nemo's starts at 62 instead of 40
        // and is 618 high instead of 640, so both end at 680. Matching has to bear those 22
        // pixels. The entries are Alpha 1, Beta 2 and Gamma 3.
        QList<FileManagerWindow> windows{window(QRect(600, 62, 670, 618), QStringLiteral("/Alpha")),
                                         window(QRect(680, 142, 440, 298), QStringLiteral("/Beta"),
                                                {{QStringLiteral("Beta"), QRect(690, 150, 150, 24), true, {}, {}},
                                                 {QStringLiteral("Gamma"), QRect(850, 150, 150, 24), false, {}, {}}})};
        windows[0].windowClass = QStringLiteral("Nemo");
        windows[1].windowClass = QStringLiteral("Caja");
        const QList<FinderEntry> entries = FinderBridge::entriesFrom(windows).entries;
        const std::optional<FinderEntry> found = FinderBridge::entryForWindow(title, frame, entries, program);
        QCOMPARE(found ? found->index : 0, index);
    }

    void errorsAndTheirTexts()
    {
        SimDesktop desktop;
        setDesktopPermissions(&desktop);
        SimFileManager fileManager;
        fileManager.setUnavailableReason(QStringLiteral("bus gone"));
        FinderListOutcome outcome = FinderBridge::listWindows(fileManager);
        QVERIFY(!outcome);
        // The reason set above is not reported yet: the missing permission is found first.
        QCOMPARE(outcome.error(), FinderBridgeError::notAuthorized());

        desktop.setAccessibilityTrusted(true);
        outcome = FinderBridge::listWindows(fileManager);
        QCOMPARE(outcome.error(), FinderBridgeError::scriptFailed(QStringLiteral("bus gone")));
        QCOMPARE(outcome.error().message(), QStringLiteral("Lỗi trợ năng trình quản lý file: bus gone"));

        fileManager.setUnavailableReason({});
        outcome = FinderBridge::listWindows(fileManager); // not running: empty, no error
        QVERIFY(outcome);
        QCOMPARE(outcome->entries.size(), 0);
        // The simulated desktop is a local of this test, so the shared pointer to it is withdrawn
        // before it goes out of scope.
        setDesktopPermissions(nullptr);

        Loc::shared().setLanguage(AppLanguage::en);
        QCOMPARE(FinderBridgeError::notFolder(QStringLiteral("Recent")).message(),
                 QStringLiteral("“Recent” is not a real folder (e.g. Recents, Trash, Network)."));
        QVERIFY(FinderBridgeError::notAuthorized().message().startsWith(QStringLiteral("Can’t read the file manager")));
        // The other texts here are expected in Vietnamese, and the language outlives this test.
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    // A listing runs off the GUI thread; one the file manager does not answer is reported as
    // timed out, and its late answer is dropped.
    void listingTimesOut()
    {
        test::ManualTime time;
        StuckFileManager stuck;
        FinderListing listing(&stuck);
        QList<FinderListOutcome> answers;
        listing.list([&](const FinderListOutcome &outcome) { answers << outcome; });
        // Stops 10 ms short of the limit; the next step of 20 ms passes it by 10 ms.
        time.advance(FinderListing::kTimeout - 10ms);
        QVERIFY(answers.isEmpty());
        time.advance(20ms);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].error(), FinderBridgeError::timedOut());
        // Frees the worker still waiting in windows(); without this, drain() would wait for a call
        // that cannot end.
        stuck.answer.release();
        listing.drain();
        // Answers come back to this thread as posted events, so a late one would be delivered here
        // and raise the count.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(answers.size(), 1);

        // Released before the listing starts, so this time windows() finds its permit and answers
        // without waiting.
        stuck.answer.release();
        listing.list([&](const FinderListOutcome &outcome) { answers << outcome; });
        listing.drain();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(answers.size(), 2);
        QVERIFY(answers[1]);
        QCOMPARE(answers[1]->entries.first().path, QStringLiteral("/late"));
        time.advance(FinderListing::kTimeout);
        QCOMPARE(answers.size(), 2); // its time-out was called off
    }
};

// A plain QCoreApplication is enough: no window is opened, and posted events need no more than
// that.
QTEST_GUILESS_MAIN(FinderBridgeTest)
#include "tst_FinderBridge.moc"
