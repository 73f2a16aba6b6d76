#include "FileManagerRouter.h"
#include "SimFileManager.h"
#include "SimWindows.h"

#include <QTest>

using namespace qb;

namespace {

struct Shown {
    QString windowClass;
    bool minimized = false;
};

} // namespace

Q_DECLARE_METATYPE(QList<Shown>)

// The file managers behind one bridge: calls go to the one whose window the user had in front
// last, and a file manager without a back end is named.
class FileManagerRouterTest : public QObject
{
    Q_OBJECT
private slots:
    void followsTheFrontFileManager_data()
    {
        QTest::addColumn<QList<Shown>>("windows"); // front first
        QTest::addColumn<bool>("listAvailable");
        QTest::addColumn<QString>("folder"); // "" for none
        QTest::addColumn<QString>("unsupported"); // the name the reason gives, "" for none
        const Shown editor{QStringLiteral("Gedit")};
        const Shown thunar{QStringLiteral("Thunar")};
        const Shown nemo{QStringLiteral("Nemo")};
        QTest::newRow("Thunar in front") << QList<Shown>{editor, thunar, nemo} << true << "/t" << "";
        QTest::newRow("Nemo in front") << QList<Shown>{nemo, thunar} << true << "/n" << "";
        QTest::newRow("class in another case") << QList<Shown>{{QStringLiteral("nemo")}, thunar} << true << "/n" << "";
        QTest::newRow("minimized Nemo") << QList<Shown>{{QStringLiteral("Nemo"), true}, thunar} << true << "/t" << "";
        QTest::newRow("only minimized") << QList<Shown>{{QStringLiteral("Nemo"), true}} << true << "/n" << "";
        QTest::newRow("Dolphin in front") << QList<Shown>{{QStringLiteral("dolphin")}, thunar} << true << "" << "Dolphin";
        QTest::newRow("Nautilus without its back end")
            << QList<Shown>{{QStringLiteral("org.gnome.Nautilus")}, thunar} << true << "" << "Nautilus";
        QTest::newRow("PCManFM behind Nemo") << QList<Shown>{nemo, {QStringLiteral("Pcmanfm")}} << true << "/n" << "";
        QTest::newRow("no file manager window") << QList<Shown>{editor} << true << "/t" << "";
        QTest::newRow("no window list") << QList<Shown>{nemo} << false << "/t" << "";
    }
    void followsTheFrontFileManager()
    {
        QFETCH(QList<Shown>, windows);
        QFETCH(bool, listAvailable);
        QFETCH(QString, folder);
        QFETCH(QString, unsupported);
        SimWindows list;
        DesktopWindowId id = 100;
        for (auto shown = windows.crbegin(); shown != windows.crend(); ++shown) {
            DesktopWindow window;
            window.id = ++id;
            window.pid = id;
            window.program = shown->windowClass;
            window.title = shown->windowClass;
            window.frame = QRect(0, 0, 400, 300);
            list.open(window);
            if (shown->minimized)
                QVERIFY(list.minimize(window.id).ok());
        }
        if (!listAvailable)
            list.setUnavailable(QStringLiteral("Wayland"));
        SimFileManager thunar, nemo;
        thunar.addFolder(QStringLiteral("/t"), {QStringLiteral("a")});
        thunar.show(QStringLiteral("/t"));
        nemo.addFolder(QStringLiteral("/n"), {QStringLiteral("a")});
        nemo.show(QStringLiteral("/n"));
        FileManagerRouter router({{QStringLiteral("Thunar"), &thunar}, {QStringLiteral("Nemo"), &nemo}}, &list);

        QCOMPARE(router.currentFolder().value_or(QString()), folder);
        QCOMPARE(router.selectItem(QStringLiteral("a")), !folder.isEmpty());
        QCOMPARE(thunar.selection().size() + nemo.selection().size(), folder.isEmpty() ? 0 : 1);
        // Each back end knows only its own folder: a move succeeds only where the call went.
        QCOMPARE(router.goToFolder(folder.isEmpty() ? QStringLiteral("/t") : folder), !folder.isEmpty());
        QVERIFY2(router.unsupportedReason().contains(unsupported), qPrintable(router.unsupportedReason()));
        QCOMPARE(router.unsupportedReason().isEmpty(), unsupported.isEmpty());
        QCOMPARE(router.unavailableReason().isEmpty(), unsupported.isEmpty());
    }

    // The windows of every back end whose program shows a window are listed together; with
    // none readable and a file manager without a back end in front, the listing says which one
    // it is.
    void listsTheWindowsOfEveryBackEnd()
    {
        SimWindows list;
        list.open({1, 1, QStringLiteral("Thunar"), QStringLiteral("c - Thunar"), QRect(0, 0, 400, 300)});
        list.open({2, 2, QStringLiteral("nemo"), QStringLiteral("d"), QRect(0, 0, 400, 300)});
        SimFileManager thunar, nemo;
        FileManagerWindow c, d;
        c.folder = QStringLiteral("/c");
        d.folder = QStringLiteral("/d");
        thunar.setWindows({c});
        nemo.setWindows({d});
        FileManagerRouter router({{QStringLiteral("Thunar"), &thunar}, {QStringLiteral("Nemo"), &nemo}}, &list);
        const auto both = router.windows();
        QVERIFY(both.ok());
        QCOMPARE(both->size(), 2);
        QCOMPARE(both->at(1).folder, QStringLiteral("/d"));
        // One file manager's windows alone.
        const auto nemos = router.windowsOf(QStringLiteral("Nemo"));
        QVERIFY(nemos.ok());
        QCOMPARE(nemos->size(), 1);
        QCOMPARE(nemos->first().folder, QStringLiteral("/d"));
        QVERIFY(router.windowsOf(QStringLiteral("Pcmanfm"))->isEmpty());

        thunar.setWindows({});
        nemo.setWindows({});
        QVERIFY(list.close(1).ok());
        QVERIFY(list.close(2).ok());
        list.open({7, 7, QStringLiteral("dolphin"), QStringLiteral("Home — Dolphin"), QRect(0, 0, 400, 300)});
        const auto none = router.windows();
        QVERIFY(!none.ok());
        QVERIFY2(none.error().message.contains(QStringLiteral("Dolphin")), qPrintable(none.error().message));
        QVERIFY(none.error().message.contains(QStringLiteral("Thunar, Nemo, Caja, Nautilus")));
    }

    // A file manager with no window in the window list is not asked for its windows (asking
    // walks the accessibility bus); without a window list every one is.
    void asksOnlyTheFileManagersShowingAWindow()
    {
        SimWindows list;
        list.open({1, 1, QStringLiteral("Thunar"), QStringLiteral("c - Thunar"), QRect(0, 0, 400, 300), true});
        list.open({2, 2, QStringLiteral("Gedit"), QStringLiteral("Nemo"), QRect(0, 0, 400, 300)});
        SimFileManager thunar, nemo;
        FileManagerWindow c;
        c.folder = QStringLiteral("/c");
        thunar.setWindows({c});
        FileManagerRouter router({{QStringLiteral("Thunar"), &thunar}, {QStringLiteral("Nemo"), &nemo}}, &list);
        const auto listed = router.windows();
        QVERIFY(listed.ok());
        QCOMPARE(listed->size(), 1);
        QCOMPARE(thunar.windowListings(), 1);
        QCOMPARE(nemo.windowListings(), 0);

        list.setUnavailable(QStringLiteral("Wayland"));
        QVERIFY(router.windows().ok());
        QCOMPARE(thunar.windowListings(), 2);
        QCOMPARE(nemo.windowListings(), 1);
    }
};

QTEST_GUILESS_MAIN(FileManagerRouterTest)
#include "tst_FileManagerRouter.moc"
