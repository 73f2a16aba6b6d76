#include "AppSettings.h"
#include "AtspiElements.h"
#include "ContentViewFileManager.h"
#include "NautilusFileManager.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "FileManagerRouter.h"
#include "FinderContext.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "Loc.h"
#include "ManualTime.h"
#include "PlatformDesktop.h"
#include "WindowList.h"
#include "SearchController.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The file managers behind one bridge, as the program has them.
struct FileManagers {
    explicit FileManagers(AtspiElements &elements)
        : thunar(elements)
        , nemo(ContentViewFileManager::nemo(), elements)
        , caja(ContentViewFileManager::caja(), elements)
        , nautilus(elements)
        , router({{QStringLiteral("Thunar"), &thunar},
                  {QStringLiteral("Nemo"), &nemo},
                  {QStringLiteral("Caja"), &caja},
                  {QStringLiteral("org.gnome.Nautilus"), &nautilus}})
    { }
    ThunarFileManager thunar;
    ContentViewFileManager nemo;
    ContentViewFileManager caja;
    NautilusFileManager nautilus;
    FileManagerRouter router;
};

} // namespace

// Quick search and real file managers in a private headless session: the panel starts in the
// folder the file manager shows, and a result chosen elsewhere takes the file manager there with
// it selected; with two file managers running, the one used last is followed.
class SearchDesktopTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DesktopSession> m_session;

    QString home(const QString &relative) const { return QDir(m_session->home()).filePath(relative); }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        for (const char *file : {"A/first.txt", "A/second.txt", "B/target.txt", "C/one.txt", "C/two.txt", "D/d.txt"})
            QVERIFY(test::writeFile(home(QString::fromLatin1(file)), "x"));
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            QVERIFY2(m_session->useListView(fileManager), qPrintable(fileManager.name));
    }
    void cleanupTestCase() { m_session.reset(); }

    // Thunar's windows, front first, as the window list has them.
    static QList<DesktopWindow> thunarWindows()
    {
        QList<DesktopWindow> found;
        for (const DesktopWindow &window : windowList().windows())
            if (window.program == QLatin1String("Thunar"))
                found << window;
        return found;
    }

    // With two Thunar windows and another program in front, the panel reads and drives the
    // Thunar window the user had in front last; following and selecting never open a window.
    void twoWindowsFollowTheLastUsed()
    {
        const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
        QVERIFY(desktop->isX11());
        AtspiElements elements;
        ThunarFileManager thunar(elements);
        const qint64 pid = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("C"))});
        QVERIFY2(test::waitUntil([&] { return thunar.currentFolder() == home(QStringLiteral("C")); }),
                 qPrintable(m_session->log(pid)));
        const qint64 second = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("D"))});
        QVERIFY2(test::waitUntil([&] { return thunarWindows().size() == 2; }), qPrintable(m_session->log(second)));
        const auto windowShowing = [&](const QString &folder) -> DesktopWindowId {
            const auto listed = thunar.windows();
            for (const FileManagerWindow &window : listed.ok() ? *listed : QList<FileManagerWindow>())
                if (window.folder == folder)
                    for (const DesktopWindow &x11 : thunarWindows())
                        if (x11.title == window.title)
                            return x11.id;
            return 0;
        };
        DesktopWindowId windowC = 0, windowD = 0;
        QVERIFY(test::waitUntil([&] {
            windowC = windowShowing(home(QStringLiteral("C")));
            windowD = windowShowing(home(QStringLiteral("D")));
            return windowC && windowD && windowC != windowD;
        }));
        const qint64 other = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--info"), QStringLiteral("--text=x")});
        const auto otherInFront = [&] {
            const auto active = windowList().windowWithId(windowList().activeWindow());
            return active && active->pid == other;
        };
        // The user worked in each window in turn, then another program came in front.
        for (const auto &[used, folder] : {std::pair{windowD, QStringLiteral("D")}, std::pair{windowC, QStringLiteral("C")},
                                           std::pair{windowD, QStringLiteral("D")}}) {
            QVERIFY(windowList().activate(used).ok());
            QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == used; }));
            QVERIFY(test::waitUntil([&] {
                for (const DesktopWindow &window : windowList().windows())
                    if (window.pid == other)
                        return windowList().activate(window.id).ok() && otherInFront();
                return false;
            }));
            QVERIFY2(test::waitUntil([&] { return thunar.currentFolder() == home(folder); }, 10s),
                     qPrintable(QStringLiteral("%1 instead of %2").arg(thunar.currentFolder().value_or(QString()), folder)));
        }

        // The panel opens on that window's folder; moving its selection selects there and in no
        // other window, and no window is added.
        test::ManualTime time;
        DefaultsStore store(home(QStringLiteral("settings/two.plist")));
        IndexSettings folders(store);
        AppSettings settings(store);
        IndexManager index(folders, settings, store);
        FinderContext finder(&thunar);
        SearchController controller(settings, index, finder);
        const auto settle = [&] {
            controller.waitForLoads();
            finder.drain();
            QCoreApplication::sendPostedEvents();
        };
        controller.show(false);
        QVERIFY(test::waitUntil([&] {
            settle();
            return !controller.isLoading() && controller.currentFolder();
        }));
        QCOMPARE(controller.currentFolder(), home(QStringLiteral("D")));
        for (const QString &folder : {QStringLiteral("A"), QStringLiteral("B")}) {
            controller.loadFolder(home(folder), true, true);
            QVERIFY(test::waitUntil([&] {
                settle();
                return !controller.isLoading();
            }));
            controller.moveSelection(1);
            time.advance(SearchController::kRevealDelay);
            settle();
            time.advance(FinderContext::kRetargetDelay);
            const QString expected = controller.selectedPath().value_or(QString());
            QVERIFY2(test::waitUntil([&] {
                settle();
                return thunar.selection() == QStringList{expected};
            }),
                     qPrintable(thunar.selection().join(u',') + QStringLiteral(" instead of ") + expected));
        }
        QVERIFY(otherInFront());
        QCOMPARE(thunarWindows().size(), 2);
        controller.hide();
        m_session->end(other);
        m_session->end(second);
        m_session->end(pid);
    }

    void panelAndFileManagerFollowEachOther_data()
    {
        QTest::addColumn<test::SessionFileManager>("fileManager");
        QTest::addColumn<QString>("view"); // "" for the list view
        QTest::addColumn<bool>("locationEntry"); // shown, or the path bar of buttons instead
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers()) {
            QTest::newRow(qPrintable(fileManager.name)) << fileManager << QString() << true;
            // Thunar's other views expose no items; the others' views offer their selection.
            for (const QString &view : fileManager.otherViews)
                QTest::newRow(qPrintable(fileManager.name + QLatin1Char(' ') + view)) << fileManager << view << true;
            // The folder named by the path bar's buttons, and a move through the entry the
            // program keeps for typing.
            if (fileManager.readsPathBar)
                QTest::newRow(qPrintable(fileManager.name + QStringLiteral(" path bar"))) << fileManager << QString()
                                                                                         << false;
        }
    }
    void panelAndFileManagerFollowEachOther()
    {
        QFETCH(test::SessionFileManager, fileManager);
        QFETCH(QString, view);
        QFETCH(bool, locationEntry);
        QVERIFY(m_session->useView(fileManager, view.isEmpty() ? QStringLiteral("list-view") : view, locationEntry)
                || !fileManager.keyFileSettings);
        const auto listAgain = qScopeGuard([&] { m_session->useListView(fileManager); });
        const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
        AtspiElements elements;
        FileManagers fileManagers(elements);
        FileManagerBridge &thunar = fileManagers.router;
        const qint64 pid = m_session->startFileManager(fileManager, home(QStringLiteral("A")));
        const auto endFileManager = qScopeGuard([&] { m_session->end(pid); });
        QVERIFY2(test::waitUntil([&] { return thunar.currentFolder() == home(QStringLiteral("A")); }),
                 qPrintable(m_session->log(pid)));

        test::ManualTime time;
        DefaultsStore store(home(QStringLiteral("settings/%1%2%3.plist").arg(fileManager.name, view).arg(locationEntry)));
        IndexSettings folders(store);
        AppSettings settings(store);
        IndexManager index(folders, settings, store);
        QVERIFY(folders.add(home(QStringLiteral("B"))));
        bool indexed = false;
        index.sync(folders.rootURLs());
        index.whenIdle([&indexed] { indexed = true; });
        QVERIFY(test::waitUntil([&] { return indexed; }));

        FinderContext finder(&thunar);
        SearchController controller(settings, index, finder);
        const auto settle = [&] {
            controller.waitForLoads();
            finder.drain();
            QCoreApplication::sendPostedEvents();
        };
        // The start location is the file manager's folder (the default).
        controller.show(false);
        QVERIFY(test::waitUntil([&] {
            settle();
            return !controller.isLoading() && controller.currentFolder();
        }));
        QCOMPARE(controller.currentFolder(), home(QStringLiteral("A")));
        QVERIFY(!controller.notice());
        QCOMPARE(controller.results().size(), 2);

        // A result of the global search in B: the file manager goes to B with the file selected
        // (where it can select; elsewhere it goes to B and nothing is said to be selected).
        // Nautilus behind its path bar does not go there: its entry takes a typed folder but the
        // window stays, and the folder read from it is still the one its window shows.
        const bool moves = fileManager.command != QLatin1String("nautilus");
        const QString shownTitle = [&] {
            for (const DesktopWindow &window : windowList().windows())
                if (window.pid == pid)
                    return window.title;
            return QString();
        }();
        controller.toggleScope();
        controller.typeText(QStringLiteral("target"));
        time.advance(SearchController::kSearchDelay);
        QVERIFY(test::waitUntil([&] {
            settle();
            return !controller.isLoading();
        }));
        QCOMPARE(controller.selectedPath(), home(QStringLiteral("B/target.txt")));
        time.advance(SearchController::kRevealDelay);
        settle();
        time.advance(FinderContext::kRetargetDelay);
        settle();
        const QStringList selected = fileManager.readsItems ? QStringList{home(QStringLiteral("B/target.txt"))} : QStringList();
        if (moves) {
            std::optional<QString> shown;
            QStringList shownSelection;
            const bool arrived = test::waitUntil([&] {
                settle();
                shown = thunar.currentFolder();
                shownSelection = thunar.selection();
                return shown == home(QStringLiteral("B")) && shownSelection == selected;
            });
            QVERIFY2(arrived, qPrintable(QStringLiteral("the file manager shows %1 with %2 selected")
                                             .arg(shown.value_or(QStringLiteral("no folder")),
                                                  shownSelection.join(QStringLiteral(", ")))));
        } else {
            finder.drain();
            QCOMPARE(thunar.currentFolder(), home(QStringLiteral("A")));
            for (const DesktopWindow &window : windowList().windows())
                if (window.pid == pid)
                    QCOMPARE(window.title, shownTitle);
        }
        if (!locationEntry) {
            // The folder came from the path bar: the window shows no location entry, before the
            // move or after it.
            const AXElementRef application = elements.applicationNamed(fileManager.command, 2s);
            QVERIFY(application);
            QVERIFY(!axFind(
                application,
                [](const AXElementRef &e) {
                    return axString(e, ax::roleName) == QLatin1String("text") && axBool(e, ax::showing).value_or(false)
                        && axString(e, ax::value).value_or(QString()).startsWith(QLatin1Char('/'));
                },
                16, 5000));
        }
        controller.hide();
    }

    // A window showing the Trash names no folder: each program's bridge says so, rather than
    // asking for its location entry, which shows the Trash's address. Thunar opens no window
    // when started on the Trash in this session: it is taken there through its entry.
    void aPlaceThatIsNoFolderIsSaidSo_data()
    {
        QTest::addColumn<test::SessionFileManager>("fileManager");
        QTest::addColumn<bool>("typed"); // taken there through the location entry, or started there
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            QTest::newRow(qPrintable(fileManager.name)) << fileManager << (fileManager.command == QLatin1String("thunar"));
    }
    void aPlaceThatIsNoFolderIsSaidSo()
    {
        QFETCH(test::SessionFileManager, fileManager);
        QFETCH(bool, typed);
        const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
        AtspiElements elements;
        FileManagers fileManagers(elements);
        FileManagerBridge &bridge = fileManagers.router;
        const QString trash = QStringLiteral("trash:///");
        const qint64 pid = m_session->startFileManager(fileManager, typed ? home(QStringLiteral("A")) : trash);
        const auto endFileManager = qScopeGuard([&] { m_session->end(pid); });
        if (typed) {
            QVERIFY2(test::waitUntil([&] { return bridge.currentFolder() == home(QStringLiteral("A")); }),
                     qPrintable(m_session->log(pid)));
            for (const QStringList &keys : {QStringList{QStringLiteral("key"), QStringLiteral("ctrl+l")},
                                            QStringList{QStringLiteral("type"), trash},
                                            QStringList{QStringLiteral("key"), QStringLiteral("Return")}})
                QVERIFY(m_session->run(QStringLiteral("xdotool"), keys).succeeded());
        }
        const QString expected = localizedFormat(
            QStringLiteral("%@ đang hiện một nơi không phải thư mục trên máy này (như Thùng rác hay một vị trí mạng)."),
            {fileManager.name});
        QVERIFY2(test::waitUntil([&] { return bridge.unavailableReason() == expected; }),
                 qPrintable(bridge.unavailableReason() + QLatin1Char('\n') + m_session->log(pid)));
        QCOMPARE(bridge.currentFolder(), std::nullopt);
    }

    // Thunar and Nemo side by side: the front folder, the selection and moves follow whichever
    // the user had in front last, and both programs' windows are listed.
    void twoFileManagersFollowTheOneUsedLast()
    {
        const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
        AtspiElements elements;
        FileManagers fileManagers(elements);
        FileManagerRouter &router = fileManagers.router;
        const QList<test::SessionFileManager> programs = test::sessionFileManagers();
        const qint64 thunar = m_session->startFileManager(programs.at(0), home(QStringLiteral("C")));
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(test::waitUntil([&] { return fileManagers.thunar.currentFolder() == home(QStringLiteral("C")); }),
                 qPrintable(m_session->log(thunar)));
        const qint64 nemo = m_session->startFileManager(programs.at(1), home(QStringLiteral("D")));
        const auto endNemo = qScopeGuard([&] { m_session->end(nemo); });
        QVERIFY2(test::waitUntil([&] { return fileManagers.nemo.currentFolder() == home(QStringLiteral("D")); }),
                 qPrintable(m_session->log(nemo)));
        const auto windowOf = [&](const QString &windowClass) -> DesktopWindowId {
            for (const DesktopWindow &window : windowList().windows())
                if (window.program == windowClass)
                    return window.id;
            return 0;
        };
        for (const auto &[windowClass, folder, item] :
             {std::tuple{QStringLiteral("Thunar"), QStringLiteral("C"), QStringLiteral("two.txt")},
              std::tuple{QStringLiteral("Nemo"), QStringLiteral("D"), QStringLiteral("d.txt")},
              std::tuple{QStringLiteral("Thunar"), QStringLiteral("C"), QStringLiteral("one.txt")}}) {
            const DesktopWindowId window = windowOf(windowClass);
            QVERIFY2(window && windowList().activate(window).ok(), qPrintable(windowClass));
            QVERIFY2(test::waitUntil([&] { return router.currentFolder() == home(folder); }, 10s),
                     qPrintable(router.currentFolder().value_or(QStringLiteral("none")) + QStringLiteral(" in ")
                                + windowClass));
            QCOMPARE(router.frontProgram()->name, windowClass);
            QVERIFY(router.unavailableReason().isEmpty());
            QVERIFY(test::waitUntil([&] { return router.selectItem(item); }));
            QCOMPARE(router.selection(), QStringList{home(folder + QLatin1Char('/') + item)});
        }
        const auto listed = router.windows();
        QVERIFY(listed.ok());
        QStringList folders;
        for (const FileManagerWindow &window : *listed)
            folders << window.folder;
        folders.sort();
        QCOMPARE(folders, (QStringList{home(QStringLiteral("C")), home(QStringLiteral("D"))}));
    }
};

QTEST_GUILESS_MAIN(SearchDesktopTest)
#include "tst_SearchDesktop.moc"
