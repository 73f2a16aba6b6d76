// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AppSettings.h"
#include "AtspiCall.h"
#include "AtspiElement.h"
#include "AtspiElements.h"
#include "BrisknavState.h"
#include "ContentViewFileManager.h"
#include "NautilusFileManager.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "DialogMoveProbes.h"
#include "FinderDesktopFixture.h"
#include "FileDialogs.h"
#include "FileManagerBridge.h"
#include "FileManagerRouter.h"
#include "FinderBridge.h"
#include "FinderListing.h"
#include "InputMonitor.h"
#include "PlatformDesktop.h"
#include "SessionPermissions.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "WindowList.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// Dialog navigation against real programs in a headless session: each file manager's windows are
// listed from its tree, a GTK chooser (zenity) is tracked when in front, and navigating moves it
// to the folder a file manager's window shows; a Save chooser keeps the name typed in it.
class FinderDesktopTest : public QObject, test::FinderDesktopFixture
{
    Q_OBJECT
    std::optional<FinderEntry> listedEntry(const QString &path)
    {
        return test::listedEntry(m_fileManagers.get(), path);
    }

    // The desktop's windows front to back and which one is active, for a failure message.
    static QString windowsText()
    {
        QString text = QStringLiteral("active %1\n").arg(windowList().activeWindow());
        for (const DesktopWindow &window : windowList().windows())
            text += QStringLiteral("%1 %2 pid %3 \"%4\"%5\n")
                        .arg(window.id)
                        .arg(window.program)
                        .arg(window.pid)
                        .arg(window.title, window.minimized ? QStringLiteral(" minimized") : QString());
        return text;
    }

    static bool tracks(BrisknavState &state, qint64 pid) { return test::tracksDialogOf(state, pid); }

    // The chooser lays its path bar out again after a move (and once a typed name is back); on a
    // loaded machine a read in that moment finds no pressed button, so the folder is read until
    // it answers.
    bool showsFolder(const BrisknavState &state, const QString &name, QString *shown) const
    {
        std::optional<QString> folder;
        const bool ok = test::waitUntil(
            [&] { return (folder = fileDialogFolder(state.activeDialog()->dialog)) == home(name); }, 5s);
        *shown = folder.value_or(QStringLiteral("(no folder)"));
        return ok;
    }

    bool clickAt(QPoint point)
    {
        return m_session
            ->run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                   QStringLiteral("click"), QStringLiteral("1")})
            .succeeded();
    }

    // Waits until the controller reports the chooser moved to `folder` and the navigation ended;
    // `why` says what it reported otherwise.
    static bool reportsMove(BrisknavState &state, const QString &folder, QString *why)
    {
        const QString moved = QStringLiteral("Đã chuyển %1 tới: %2").arg(state.dialogAppName(), folder);
        const bool ok = test::waitUntil([&] {
            QCoreApplication::processEvents();
            state.navigator().drain();
            QCoreApplication::processEvents();
            return state.lastMessage() == moved && !state.isNavigating();
        });
        *why = state.lastDownReason() + QLatin1Char('\n') + state.lastClickInfo() + QLatin1Char('\n') + state.lastMessage();
        return ok;
    }

    bool navigate(BrisknavState &state, const FinderEntry &entry)
    {
        state.switchDialog(entry);
        return test::waitUntil([&] {
            state.navigator().drain();
            QCoreApplication::sendPostedEvents();
            return !state.isNavigating();
        });
    }

    // Puts the tracked chooser to the left and Thunar to the right, and gives a point of Thunar's
    // window clear of the chooser; waits until the controller has the chooser's new frame.
    std::optional<QPoint> sideBySide(BrisknavState &state)
    {
        const QString chooser = QString::number(state.activeDialog()->window);
        QString thunarWindow;
        for (const DesktopWindow &window : windowList().windows())
            if (FinderBridge::isFileManager(window.program))
                thunarWindow = QString::number(window.id);
        if (thunarWindow.isEmpty() || chooser == QStringLiteral("0"))
            return std::nullopt;
        const auto xdotool = [&](const QStringList &arguments) {
            return m_session->run(QStringLiteral("xdotool"), arguments).succeeded();
        };
        if (!xdotool({QStringLiteral("windowsize"), chooser, QStringLiteral("500"), QStringLiteral("400")})
            || !xdotool({QStringLiteral("windowmove"), chooser, QStringLiteral("0"), QStringLiteral("0")})
            || !xdotool({QStringLiteral("windowmove"), thunarWindow, QStringLiteral("620"), QStringLiteral("40")}))
            return std::nullopt;
        const bool moved = test::waitUntil([&] {
            state.tick();
            state.drainDetection();
            QCoreApplication::sendPostedEvents();
            return state.dialogFrame() && state.dialogFrame()->right() < 600;
        });
        if (!moved)
            return std::nullopt;
        const QRect dialog = state.dialogFrame()->adjusted(-10, -10, 10, 10);
        for (const DesktopWindow &window : windowList().windows())
            if (FinderBridge::isFileManager(window.program))
                for (int y = window.frame.top() + 60; y < window.frame.bottom() - 10; y += 20)
                    for (int x = window.frame.left() + 20; x < window.frame.right() - 10; x += 20)
                        if (!dialog.contains(QPoint(x, y)))
                            return QPoint(x, y);
        return std::nullopt;
    }

    // A folder of thousands of empty files, made once for the tests that share it.
    bool bigFolder(const QString &name) const
    {
        constexpr int kFiles = 3000;
        const QDir folder(home(name));
        if (folder.exists() && folder.count() >= kFiles)
            return true;
        for (int i = 0; i < kFiles; ++i)
            if (!test::writeFile(folder.filePath(QStringLiteral("file %1.txt").arg(i)), {}))
                return false;
        return true;
    }

    static std::optional<DesktopWindow> fileManagerWindowOn(const QString &folderName)
    {
        for (const DesktopWindow &window : windowList().freshWindows())
            if (FinderBridge::isFileManager(window.program) && window.title.startsWith(folderName + QLatin1Char(' ')))
                return window;
        return std::nullopt;
    }

    // How many rows the chooser's file list holds, asked of the chooser itself; -1 without an answer.
    static int chooserRows(const FileDialog &dialog)
    {
        const AXElementRef list = axFindControl(dialog.window, [](const AXElementRef &e) {
            const std::optional<QString> role = axString(e, ax::roleName);
            return (role == QStringLiteral("table") || role == QStringLiteral("tree table"))
                && axBool(e, ax::showing).value_or(false);
        });
        const auto *element = dynamic_cast<const AtspiElement *>(list.get());
        if (!element)
            return -1;
        AtspiCall call(std::chrono::seconds(1));
        AtspiTable *table = atspi_accessible_get_table_iface(element->handle());
        if (!table)
            return -1;
        GError *error = nullptr;
        const int rows = atspi_table_get_n_rows(table, &error);
        g_clear_error(&error);
        g_object_unref(table);
        return rows;
    }

    static void fileManagerRows()
    {
        QTest::addColumn<test::SessionFileManager>("fileManager");
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            QTest::newRow(qPrintable(fileManager.name)) << fileManager;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startSession(), qPrintable(m_session->error()));
        for (const char *file : {"A/a.txt", "C/c.txt", "D/d.txt"})
            QVERIFY(test::writeFile(home(QString::fromLatin1(file)), "x"));
        QVERIFY(m_session->useThunarListView(true)); // a second folder opens as a tab
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            if (fileManager.command != QLatin1String("thunar"))
                QVERIFY2(m_session->useListView(fileManager), qPrintable(fileManager.name));
        QVERIFY(installDesktop(Bridge::none));
    }
    void cleanupTestCase() { uninstallDesktop(); }

    void chooserMovesToTheFolderTheFileManagerShows_data() { fileManagerRows(); }
    void chooserMovesToTheFolderTheFileManagerShows()
    {
        QFETCH(test::SessionFileManager, fileManager);
        const qint64 thunar = m_session->startFileManager(fileManager, home(QStringLiteral("C")));
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        std::optional<FinderEntry> entry;
        QVERIFY2(test::waitUntil([&] { return (entry = listedEntry(home(QStringLiteral("C")))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        QCOMPARE(entry->name, QStringLiteral("C"));
        QVERIFY(entry->frame);

        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/defaults.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        QCOMPARE(state.activeDialog()->dialog.kind, FileDialog::Kind::gtk);
        QVERIFY(state.dialogFrame());

        QVERIFY(navigate(state, *entry));
        QCOMPARE(state.lastMessage(), QStringLiteral("Đã chuyển %1 tới: %2").arg(state.dialogAppName(), entry->path));
        QString shown;
        QVERIFY2(showsFolder(state, QStringLiteral("C"), &shown), qPrintable(shown));
    }

    // With the chooser in front, a click on the file manager's window showing C is held from the
    // file manager and moves the chooser to C.
    void aClickOnTheFileManagerMovesTheChooser_data() { fileManagerRows(); }
    void aClickOnTheFileManagerMovesTheChooser()
    {
        QFETCH(test::SessionFileManager, fileManager);
        const qint64 thunar = m_session->startFileManager(fileManager, home(QStringLiteral("C")));
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(test::waitUntil([&] { return listedEntry(home(QStringLiteral("C"))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        setFileManagerBridge(m_fileManagers.get()); // the controller lists the windows it clicks through it
        const auto unbridge = qScopeGuard([] { setFileManagerBridge(nullptr); });
        DefaultsStore store(home(QStringLiteral("config/click.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        const std::optional<QPoint> point = sideBySide(state);
        QVERIFY(point);
        state.tick();
        QVERIFY2(state.tapActive(), qPrintable(state.clickProblem()));
        QVERIFY2(state.clickProblem().isEmpty(), qPrintable(state.clickProblem()));
        QVERIFY(clickAt(*point));
        QString why;
        QVERIFY2(reportsMove(state, home(QStringLiteral("C")), &why), qPrintable(why));
        QString shown;
        QVERIFY2(showsFolder(state, QStringLiteral("C"), &shown), qPrintable(shown));
    }

    // A tab Thunar does not show names no folder. Over its button the overlay says so; a click
    // there goes on to Thunar, which shows the tab, and the chooser moves to its folder and
    // comes forward again.
    void aClickOnAHiddenTabShowsItAndMovesTheChooserThere()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("C"))});
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(test::waitUntil([&] { return listedEntry(home(QStringLiteral("C"))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        const qint64 second = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("D"))});
        const auto endSecond = qScopeGuard([&] { m_session->end(second); });
        QVERIFY2(test::waitUntil([&] {
                     const std::optional<FinderEntry> d = listedEntry(home(QStringLiteral("D")));
                     return d && d->selectedTab;
                 }),
                 qPrintable(m_session->log(second)));
        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        setFileManagerBridge(m_thunar.get());
        const auto unbridge = qScopeGuard([] { setFileManagerBridge(nullptr); });
        DefaultsStore store(home(QStringLiteral("config/hidden.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        QVERIFY(sideBySide(state));
        state.tick();
        // The hidden tab's button where the window lies now.
        std::optional<QRect> button;
        QVERIFY(test::waitUntil([&] {
            FinderListing listing(m_thunar.get());
            std::optional<FinderListOutcome> answer;
            listing.list([&](const FinderListOutcome &outcome) { answer = outcome; });
            if (!test::waitUntil([&] { return answer.has_value(); }) || !*answer)
                return false;
            for (const FinderEntry &entry : (*answer)->entries)
                if (entry.name == QStringLiteral("C") && entry.isHiddenTab() && entry.frame
                    && entry.frame->left() >= 600)
                    button = entry.tabFrame;
            return button.has_value();
        }));
        const QPoint point = button->center();
        QVERIFY2(test::waitUntil([&] {
                     m_session->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()),
                                                                QString::number(point.y())});
                     m_session->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"),
                                                                QStringLiteral("--"), QStringLiteral("1"),
                                                                QStringLiteral("0")});
                     QCoreApplication::processEvents();
                     return state.hover().isShown() && state.hover().model().isHiddenTab();
                 }),
                 qPrintable(state.hover().model().name()));
        QCOMPARE(state.hover().model().name(), QStringLiteral("C"));

        QVERIFY(clickAt(point));
        QString why;
        QVERIFY2(reportsMove(state, home(QStringLiteral("C")), &why), qPrintable(why));
        const std::optional<FinderEntry> shown = listedEntry(home(QStringLiteral("C")));
        QVERIFY(shown && shown->selectedTab);
        QCOMPARE(windowList().activeWindow(), state.activeDialog()->window);
        QString shownFolder;
        QVERIFY2(showsFolder(state, QStringLiteral("C"), &shownFolder), qPrintable(shownFolder));
    }

    // A window with two tabs: both are listed in one window, the front one (the tab opened last)
    // as the shown tab with its folder, and the window stands for the front tab's folder.
    void aWindowWithTwoTabsStandsForItsFrontTab()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("C"))});
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(test::waitUntil([&] { return listedEntry(home(QStringLiteral("C"))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        const qint64 second = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("D"))});
        const auto endSecond = qScopeGuard([&] { m_session->end(second); });
        // The window whose shown tab is D (a window another test left open may list more).
        FinderListing listing(m_thunar.get());
        QList<FinderEntry> entries;
        FinderGroup tabs;
        QVERIFY2(test::waitUntil([&] {
                     std::optional<FinderListOutcome> answer;
                     listing.list([&](const FinderListOutcome &outcome) { answer = outcome; });
                     if (!test::waitUntil([&] { return answer.has_value(); }) || !*answer)
                         return false;
                     entries = (*answer)->entries;
                     // Thunar shows the new tab a moment before its location entry follows.
                     for (const FinderGroup &group : FinderBridge::groupByFrame(entries))
                         for (const FinderEntry &entry : group)
                             if (entry.selectedTab && entry.path == home(QStringLiteral("D")))
                                 tabs = group;
                     return tabs.size() >= 2;
                 }),
                 qPrintable(m_session->log(thunar) + m_session->log(second)));
        const FinderEntry front
            = *std::find_if(tabs.begin(), tabs.end(), [](const FinderEntry &e) { return e.selectedTab; });
        QCOMPARE(front.name, QStringLiteral("D"));
        QVERIFY(std::any_of(tabs.begin(), tabs.end(),
                            [](const FinderEntry &e) { return !e.selectedTab && e.name == QStringLiteral("C"); }));
        QVERIFY(front.tabFrame && front.tabFrame->isValid());

        std::optional<DesktopWindow> window;
        for (const DesktopWindow &listed : windowList().windows())
            if (FinderBridge::isFileManager(listed.program) && front.frame
                && !FinderBridge::entriesInWindow(listed.frame, {front}).isEmpty())
                window = listed;
        QVERIFY(window);
        const std::optional<FinderEntry> chosen = FinderBridge::entryForWindow(window->title, window->frame, entries);
        QVERIFY2(chosen, qPrintable(window->title));
        QCOMPARE(chosen->path, home(QStringLiteral("D")));
    }

    // With the chooser in front, the pointer moved onto the file manager's window showing C lays
    // the overlay there, naming C.
    void hoveringTheFileManagerShowsTheOverlay_data() { fileManagerRows(); }
    void hoveringTheFileManagerShowsTheOverlay()
    {
        QFETCH(test::SessionFileManager, fileManager);
        const qint64 thunar = m_session->startFileManager(fileManager, home(QStringLiteral("C")));
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(test::waitUntil([&] { return listedEntry(home(QStringLiteral("C"))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        setFileManagerBridge(m_fileManagers.get());
        const auto unbridge = qScopeGuard([] { setFileManagerBridge(nullptr); });
        DefaultsStore store(home(QStringLiteral("config/hover.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        const std::optional<QPoint> point = sideBySide(state);
        QVERIFY(point);
        state.tick();
        QVERIFY(inputMonitor().isRunning());
        // Absolute moves made with XTest are not seen by the input monitor; a relative one is.
        QVERIFY(m_session
                    ->run(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(point->x()), QString::number(point->y())})
                    .succeeded());
        QVERIFY2(test::waitUntil([&] {
                     m_session->run(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"),
                                     QStringLiteral("0")});
                     QCoreApplication::processEvents();
                     // Nemo and Caja title a window by its folder's name alone: the overlay
                     // names it so before the listing gives its folder.
                     return state.hover().isShown() && state.hover().model().path() == home(QStringLiteral("C"));
                 }),
                 qPrintable(state.hover().model().name()));
        QCOMPARE(state.hover().model().name(), QStringLiteral("C"));
    }

    // Thousands of files in the folder Thunar shows and in the one the chooser shows: Thunar's
    // window is still listed with its folder, the chooser still tracked, and a click moves it.
    void bigFoldersOnBothSidesStillMove()
    {
        for (const QString &folder : {QStringLiteral("Big"), QStringLiteral("Many")})
            QVERIFY(bigFolder(folder));
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("Big"))});
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(test::waitUntil([&] { return listedEntry(home(QStringLiteral("Big"))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        const qint64 zenity = m_session->start(
            QStringLiteral("zenity"),
            {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + home(QStringLiteral("Many/"))});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        setFileManagerBridge(m_fileManagers.get());
        const auto unbridge = qScopeGuard([] { setFileManagerBridge(nullptr); });
        DefaultsStore store(home(QStringLiteral("config/big.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        QVERIFY(test::waitUntil([&] {
            return fileDialogFolder(state.activeDialog()->dialog) == home(QStringLiteral("Many"));
        }));
        const std::optional<QPoint> point = sideBySide(state);
        QVERIFY(point);
        // Busy with its files, Thunar may tell its window's new place late; the click is matched
        // to the window by that place.
        QVERIFY(test::waitUntil([&] {
            const std::optional<FinderEntry> entry = listedEntry(home(QStringLiteral("Big")));
            return entry && entry->frame && entry->frame->contains(*point);
        }));
        state.tick();
        QVERIFY2(state.tapActive(), qPrintable(state.clickProblem()));
        QVERIFY(clickAt(*point));
        QString why;
        QVERIFY2(reportsMove(state, home(QStringLiteral("Big")), &why), qPrintable(why));
        QString shown;
        QVERIFY2(showsFolder(state, QStringLiteral("Big"), &shown), qPrintable(shown));
    }

    // Two Thunar windows on folders of thousands of files, the chooser beside them showing one
    // of these folders: a click on the other window moves the chooser there, and a click back
    // on the first right after moves it again.
    void clicksOnBigFoldersWindowsMoveTheChooserInTurn()
    {
        const QStringList folders{QStringLiteral("Big"), QStringLiteral("Many")};
        for (const QString &folder : folders)
            QVERIFY(bigFolder(folder));
        // Each folder in a window of its own, as Thunar opens them by default.
        const auto asTab = [&](bool tab) {
            return m_session
                ->run(QStringLiteral("xfconf-query"),
                      {QStringLiteral("-c"), QStringLiteral("thunar"), QStringLiteral("-p"),
                       QStringLiteral("/misc-open-new-window-as-tab"), QStringLiteral("-s"),
                       tab ? QStringLiteral("true") : QStringLiteral("false")})
                .succeeded();
        };
        QVERIFY(asTab(false));
        const auto tabsAgain = qScopeGuard([&] { asTab(true); });
        QList<qint64> thunars;
        const auto endThunars = qScopeGuard([&] {
            for (qint64 pid : std::as_const(thunars))
                m_session->end(pid);
        });
        for (const QString &folder : folders) {
            thunars << m_session->start(QStringLiteral("thunar"), {home(folder)});
            QVERIFY2(test::waitUntil([&] {
                         return listedEntry(home(folder)).has_value() && fileManagerWindowOn(folder).has_value();
                     }),
                     qPrintable(m_session->log(thunars.first())));
        }
        // The chooser starts in the folder of the second window, so the first click makes it
        // leave a full list of thousands of files.
        const QString start = home(folders.last() + QLatin1Char('/'));
        const qint64 zenity = m_session->start(
            QStringLiteral("zenity"), {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + start});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        setFileManagerBridge(m_fileManagers.get());
        const auto unbridge = qScopeGuard([] { setFileManagerBridge(nullptr); });
        DefaultsStore store(home(QStringLiteral("config/bigturns.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        int rows = -1;
        QVERIFY2(test::waitUntil([&] { return (rows = chooserRows(state.activeDialog()->dialog)) >= 3000; }),
                 qPrintable(QString::number(rows)));

        // The chooser to the left, the two windows one above the other to the right.
        const auto xdotool = [&](const QStringList &arguments) {
            return m_session->run(QStringLiteral("xdotool"), arguments).succeeded();
        };
        const QString chooser = QString::number(state.activeDialog()->window);
        QVERIFY(xdotool({QStringLiteral("windowsize"), chooser, QStringLiteral("500"), QStringLiteral("400")}));
        QVERIFY(xdotool({QStringLiteral("windowmove"), chooser, QStringLiteral("0"), QStringLiteral("0")}));
        for (int i = 0; i < folders.size(); ++i) {
            const QString window = QString::number(fileManagerWindowOn(folders[i])->id);
            QVERIFY(xdotool({QStringLiteral("windowsize"), window, QStringLiteral("420"), QStringLiteral("300")}));
            QVERIFY(xdotool(
                {QStringLiteral("windowmove"), window, QStringLiteral("640"), QString::number(20 + 380 * i)}));
        }
        QVERIFY(test::waitUntil([&] {
            state.tick();
            state.drainDetection();
            QCoreApplication::sendPostedEvents();
            return state.dialogFrame() && state.dialogFrame()->right() < 600;
        }));
        state.tick();
        QVERIFY2(state.tapActive(), qPrintable(state.clickProblem()));

        for (const QString &folder : folders) {
            std::optional<DesktopWindow> window;
            QVERIFY(test::waitUntil(
                [&] { return (window = fileManagerWindowOn(folder)) && window->frame.left() >= 600; }));
            QVERIFY(clickAt(window->frame.center()));
            QString why;
            QVERIFY2(reportsMove(state, home(folder), &why), qPrintable(folder + QLatin1Char('\n') + why));
        }
    }

    void saveChooserKeepsItsName()
    {
        const qint64 zenity
            = m_session->start(QStringLiteral("zenity"),
                               {QStringLiteral("--file-selection"), QStringLiteral("--save"),
                                QStringLiteral("--filename=%1").arg(home(QStringLiteral("A/report.txt")))});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/save.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity),
                 qPrintable(m_session->log(zenity) + QLatin1Char('\n') + state.lastMessage() + QLatin1Char('\n')
                            + windowsText()));
        FinderEntry entry;
        entry.index = 1;
        entry.name = QStringLiteral("D");
        entry.path = home(QStringLiteral("D"));
        QVERIFY(navigate(state, entry));
        QString shown;
        QVERIFY2(showsFolder(state, QStringLiteral("D"), &shown),
                 qPrintable(shown + QLatin1Char('\n') + state.lastMessage() + QLatin1Char('\n') + state.lastClickInfo()
                            + QStringLiteral("\nrunning %1: ").arg(m_session->isRunning(zenity)) + m_session->log(zenity)
                            + QLatin1Char('\n') + windowsText() + test::treeText(state.activeDialog()->dialog.window)));
        const FileDialog &dialog = state.activeDialog()->dialog;
        QStringList texts;
        axFind(dialog.window, [&](const AXElementRef &e) {
            if (axString(e, ax::roleName) == QStringLiteral("text") && axBool(e, ax::showing).value_or(false))
                texts << axString(e, ax::value).value_or(QStringLiteral("?"));
            return false;
        });
        QVERIFY2(texts.contains(QStringLiteral("report.txt")), qPrintable(texts.join(QLatin1Char('|'))));
        // The move only moved: the chooser is still open, nothing was saved.
        QVERIFY2(m_session->isRunning(zenity), qPrintable(m_session->log(zenity)));
    }
};

QTEST_GUILESS_MAIN(FinderDesktopTest)
#include "tst_FinderDesktop.moc"
