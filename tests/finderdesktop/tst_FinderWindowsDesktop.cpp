#include "AppSettings.h"
#include "AtspiElements.h"
#include "BrisknavState.h"
#include "ContentViewFileManager.h"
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

// Which file manager's window the dialog goes to when windows lie over each other or a window
// is too narrow for its tabs: always the window the user sees at the pointer, read from that
// window's own part of the file managers' trees.
class FinderWindowsDesktopTest : public QObject, test::FinderDesktopFixture
{
    Q_OBJECT
    static test::SessionFileManager fileManagerNamed(const QString &name)
    {
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            if (fileManager.name == name)
                return fileManager;
        return {};
    }

    bool xdotool(const QStringList &arguments) const
    {
        return m_session->run(QStringLiteral("xdotool"), arguments).succeeded();
    }

    // A window of `fileManager` showing each folder in a tab of its own.
    qint64 startWithTabs(const test::SessionFileManager &fileManager, const QStringList &folders)
    {
        return m_session->start(QStringLiteral("env"), QStringList{QStringLiteral("GSETTINGS_BACKEND=keyfile"),
                                                                   fileManager.command}
                                                           + fileManager.options + QStringList{QStringLiteral("--tabs")}
                                                           + folders);
    }

    // The entries listed for the window that has a tab on `path`.
    QList<FinderEntry> windowWithTab(const QString &path) const
    {
        FinderListing listing(m_fileManagers.get());
        std::optional<FinderListOutcome> answer;
        listing.list([&](const FinderListOutcome &outcome) { answer = outcome; });
        if (!test::waitUntil([&] { return answer.has_value(); }) || !*answer)
            return {};
        for (const FinderGroup &group : FinderBridge::groupByFrame((*answer)->entries))
            for (const FinderEntry &entry : group)
                if (entry.path == path)
                    return group;
        return {};
    }

    static QString windowsText()
    {
        QString text;
        for (const DesktopWindow &window : windowList().windows())
            text += QStringLiteral("%1 %2 %3,%4 %5x%6\n")
                        .arg(window.id)
                        .arg(window.program)
                        .arg(window.frame.x())
                        .arg(window.frame.y())
                        .arg(window.frame.width())
                        .arg(window.frame.height());
        return text;
    }

    static std::optional<DesktopWindow> windowOf(qint64 pid)
    {
        for (const DesktopWindow &window : windowList().freshWindows())
            if (window.pid == pid && FinderBridge::isFileManager(window.program))
                return window;
        return std::nullopt;
    }

    // Puts a window at `frame` (its client area) and waits until the window list has it there (or
    // as small as the program lets it be).
    bool place(DesktopWindowId window, const QRect &frame) const
    {
        const QString id = QString::number(window);
        if (!xdotool({QStringLiteral("windowsize"), id, QString::number(frame.width()), QString::number(frame.height())})
            || !xdotool({QStringLiteral("windowmove"), id, QString::number(frame.x()), QString::number(frame.y())}))
            return false;
        return test::waitUntil([&] {
            const std::optional<DesktopWindow> listed = windowList().windowWithId(window);
            return listed && listed->frame.width() > frame.width() - 40 && qAbs(listed->frame.left() - frame.left()) < 40;
        });
    }

    // The hover overlay laid at `point`, as the pointer moved there by the user leaves it.
    bool hoverShows(BrisknavState &state, QPoint point, const QString &path, QString *shown) const
    {
        const bool ok = test::waitUntil(
            [&] {
                m_session->run(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QString::number(point.x() - 1), QString::number(point.y())});
                // Absolute moves made with XTest are not seen by the input monitor; a relative one is.
                m_session->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                                                           QStringLiteral("1"), QStringLiteral("0")});
                QCoreApplication::processEvents();
                return state.hover().isShown() && state.hover().model().path() == path;
            },
            15s);
        *shown = state.hover().isShown() ? state.hover().model().name() + QStringLiteral(" ")
                + state.hover().model().path()
                                          : QStringLiteral("(no overlay)");
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startSession(), qPrintable(m_session->error()));
        for (const char *file : {"Alpha/a.txt", "Beta/b.txt", "Gamma/g.txt", "A long folder name for the first tab/1.txt",
                                 "A long folder name for the second tab/2.txt", "A long folder name for the third tab/3.txt"})
            QVERIFY(test::writeFile(home(QString::fromLatin1(file)), "x"));
        for (const QString &name : {QStringLiteral("Nemo"), QStringLiteral("Caja")})
            QVERIFY(m_session->useListView(fileManagerNamed(name)));
        QVERIFY(installDesktop(Bridge::router));
    }
    void cleanupTestCase() { uninstallDesktop(); }

    // Two file managers of different kinds, the one in front wider than the one behind (a
    // window of two tabs) and lying over all of it: wherever the pointer is on the front window,
    // even over the place of the window behind and its tab buttons, the overlay names the front
    // window's folder and a click moves the chooser there.
    void theWindowInFrontNamesTheFolder_data()
    {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("behind");
        QTest::newRow("Nemo over Caja") << QStringLiteral("Nemo") << QStringLiteral("Caja");
        QTest::newRow("Caja over Nemo") << QStringLiteral("Caja") << QStringLiteral("Nemo");
    }
    void theWindowInFrontNamesTheFolder()
    {
        QFETCH(QString, front);
        QFETCH(QString, behind);
        const qint64 below
            = startWithTabs(fileManagerNamed(behind), {home(QStringLiteral("Beta")), home(QStringLiteral("Gamma"))});
        const auto endBelow = qScopeGuard([&] { m_session->end(below); });
        const qint64 above = m_session->startFileManager(fileManagerNamed(front), home(QStringLiteral("Alpha")));
        const auto endAbove = qScopeGuard([&] { m_session->end(above); });
        std::optional<DesktopWindow> lower, upper;
        QVERIFY2(test::waitUntil([&] { return (lower = windowOf(below)) && (upper = windowOf(above)); }),
                 qPrintable(m_session->log(below) + m_session->log(above)));
        QVERIFY(test::waitUntil(
            [&] { return test::listedEntry(m_fileManagers.get(), home(QStringLiteral("Alpha"))).has_value(); }));
        QVERIFY(place(lower->id, QRect(680, 120, 440, 320)));
        QVERIFY(place(upper->id, QRect(600, 40, 670, 640)));
        QVERIFY2(windowList().windowWithId(upper->id)->frame.contains(windowList().windowWithId(lower->id)->frame),
                 qPrintable(windowsText()));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(upper->id)}));
        QVERIFY(test::waitUntil([&] {
            const QList<DesktopWindow> windows = windowList().freshWindows();
            const auto at = [&](DesktopWindowId id) {
                return std::find_if(windows.begin(), windows.end(), [&](const DesktopWindow &w) { return w.id == id; });
            };
            return at(upper->id) < at(lower->id);
        }));

        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/over-%1.plist").arg(front)));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(test::chooserAtTheLeft(*m_session, state, zenity),
                 qPrintable(m_session->log(zenity) + state.clickProblem()
                            + QStringLiteral(" tap %1 frame %2").arg(state.tapActive()).arg(state.dialogFrame() ? state.dialogFrame()->right() : -1)));
        QVERIFY(inputMonitor().isRunning());

        // The buttons of the tabs behind, where the window behind has them now.
        QList<QPoint> points{QPoint(840, 270), QPoint(1180, 600)};
        QList<FinderEntry> tabs;
        QVERIFY(test::waitUntil([&] {
            tabs = windowWithTab(home(QStringLiteral("Beta")));
            return tabs.size() == 2 && tabs.first().frame && tabs.first().frame->left() >= 650;
        }));
        for (const FinderEntry &tab : std::as_const(tabs)) {
            QVERIFY2(tab.tabFrame, qPrintable(tab.name));
            points << tab.tabFrame->center();
        }
        const QString alpha = home(QStringLiteral("Alpha"));
        QString shown;
        for (const QPoint point : std::as_const(points))
            QVERIFY2(hoverShows(state, point, alpha, &shown),
                     qPrintable(QStringLiteral("at %1,%2: ").arg(point.x()).arg(point.y()) + shown));
        QVERIFY(test::clickAt(*m_session, QPoint(840, 270)));
        QString why;
        QVERIFY2(test::reportsMove(state, alpha, &why), qPrintable(why));
        QVERIFY(test::waitUntil([&] { return fileDialogFolder(state.activeDialog()->dialog) == alpha; }, 10s));
    }

    // Nemo with three tabs in a window too narrow to show their buttons: a tab scrolled out of
    // the bar lies nowhere, so over the window the overlay names the shown tab's folder, and a
    // click there moves the chooser to it.
    void aTabScrolledOutOfItsBarLiesNowhere()
    {
        const QStringList folders{home(QStringLiteral("A long folder name for the first tab")),
                                  home(QStringLiteral("A long folder name for the second tab")),
                                  home(QStringLiteral("A long folder name for the third tab"))};
        const qint64 nemo = startWithTabs(fileManagerNamed(QStringLiteral("Nemo")), folders);
        const auto endNemo = qScopeGuard([&] { m_session->end(nemo); });
        std::optional<DesktopWindow> window;
        QVERIFY2(test::waitUntil([&] { return (window = windowOf(nemo)).has_value(); }), qPrintable(m_session->log(nemo)));
        QVERIFY(place(window->id, QRect(640, 60, 330, 500)));
        window = windowList().windowWithId(window->id);
        QList<FinderEntry> tabs;
        QVERIFY(test::waitUntil([&] {
            tabs = windowWithTab(folders.first());
            return tabs.size() == 3 && tabs.first().frame && tabs.first().frame->left() >= 600
                && std::any_of(tabs.begin(), tabs.end(), [](const FinderEntry &e) { return e.selectedTab; });
        }));
        const FinderEntry shownTab
            = *std::find_if(tabs.begin(), tabs.end(), [](const FinderEntry &e) { return e.selectedTab; });
        QString frames;
        for (const FinderEntry &tab : std::as_const(tabs))
            frames += QStringLiteral("%1 %2 %3,%4 %5x%6\n")
                          .arg(tab.name)
                          .arg(tab.selectedTab)
                          .arg(tab.tabFrame ? tab.tabFrame->x() : -1)
                          .arg(tab.tabFrame ? tab.tabFrame->y() : -1)
                          .arg(tab.tabFrame ? tab.tabFrame->width() : -1)
                          .arg(tab.tabFrame ? tab.tabFrame->height() : -1);
        QVERIFY2(!shownTab.path.isEmpty(), qPrintable(frames));

        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/narrow.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(test::chooserAtTheLeft(*m_session, state, zenity), qPrintable(m_session->log(zenity) + state.clickProblem()));
        const QPoint middle = window->frame.center();
        QString shown;
        for (const QPoint point : {middle, QPoint(window->frame.left() + 40, window->frame.bottom() - 40)})
            QVERIFY2(hoverShows(state, point, shownTab.path, &shown),
                     qPrintable(QStringLiteral("at %1,%2: ").arg(point.x()).arg(point.y()) + shown + QLatin1Char('\n')
                                + frames));
        QVERIFY(test::clickAt(*m_session, middle));
        QString why;
        QVERIFY2(test::reportsMove(state, shownTab.path, &why), qPrintable(why));
        QVERIFY(test::waitUntil([&] { return fileDialogFolder(state.activeDialog()->dialog) == shownTab.path; }, 10s));
    }
};

QTEST_GUILESS_MAIN(FinderWindowsDesktopTest)
#include "tst_FinderWindowsDesktop.moc"
