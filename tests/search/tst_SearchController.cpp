#include "Loc.h"
#include "SearchFixture.h"

#include <QClipboard>
#include <QMimeData>
#include <fcntl.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace qb;
using ControllerFixture = test::SearchFixture;
using Key = AppSettings::Key;

class SearchControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Reveals go to the file manager over the session bus; none is reached from here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    // A hidden panel is kept 20 s from the hide, then released with the caches.
    void panelReuse_data()
    {
        QTest::addColumn<double>("hiddenFor");
        QTest::addColumn<int>("panelsBuilt");
        QTest::newRow("19 s: the same panel") << 19.0 << 1;
        QTest::newRow("21 s: a new panel") << 21.0 << 2;
    }
    void panelReuse()
    {
        QFETCH(double, hiddenFor);
        QFETCH(int, panelsBuilt);
        ControllerFixture f;
        f.showAndSettle();
        f.controller.hide();
        f.time.advance(10s);
        f.controller.hide(); // already hidden: the 20 s are not restarted
        f.time.advance(Seconds{hiddenFor} - 10s);
        QCOMPARE(f.controller.panel() == nullptr, panelsBuilt == 2);
        f.showAndSettle();
        QCOMPARE(f.panelsBuilt, panelsBuilt);
        f.time.advance(30s); // shown: nothing is released
        QVERIFY(f.controller.panel());
    }

    void showWhileVisible()
    {
        ControllerFixture f;
        f.makeTree({"a.txt", "b.txt"});
        f.showAndSettle();
        f.controller.setQuery(QStringLiteral("b"));
        f.settle();
        const int focus = f.controller.focusRequest();
        const int keyed = f.panel->madeKey;
        f.controller.show(true); // typing in the file manager while shown: nothing changes
        QCOMPARE(f.controller.focusRequest(), focus);
        QCOMPARE(f.panel->madeKey, keyed);
        f.controller.show(false);
        QCOMPARE(f.controller.focusRequest(), focus + 1);
        QCOMPARE(f.panel->madeKey, keyed + 1);
        QCOMPARE(f.controller.query(), QStringLiteral("b"));
        QCOMPARE(f.names(), QStringList{"b.txt"});
    }

    void startLocations_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("fromFinder");
        QTest::addColumn<QString>("fileManagerAt"); // null: no window
        QTest::addColumn<QString>("listed"); // null: nothing (global scope)
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("keyboard");
        const int global = int(QSStartLocation::global), home = int(QSStartLocation::home),
                  finder = int(QSStartLocation::finder);
        QTest::newRow("global from the tray") << global << false << "A" << QString() << false << true;
        // Typing in the file manager always starts in its folder, and leaves it the keyboard.
        QTest::newRow("global by typing") << global << true << "A"
                                          << "A" << false << false;
        QTest::newRow("global by typing, no window") << global << true << QString() << "" << true << false;
        QTest::newRow("home reads nothing") << home << false << "A"
                                            << "" << false << true;
        QTest::newRow("file manager's folder") << finder << false << "A"
                                               << "A" << false << true;
        QTest::newRow("file manager, no window") << finder << false << QString() << "" << true << true;
    }
    void startLocations()
    {
        QFETCH(int, start);
        QFETCH(bool, fromFinder);
        QFETCH(QString, fileManagerAt);
        QFETCH(QString, listed);
        QFETCH(bool, notice);
        QFETCH(bool, keyboard);
        ControllerFixture f;
        f.makeTree({"one.txt", "A/two.txt"});
        f.listInFileManager(QString());
        f.listInFileManager(QStringLiteral("A"));
        if (!fileManagerAt.isNull())
            f.fileManager.show(f.home(fileManagerAt));
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation(start)));
        f.showAndSettle(fromFinder);
        QCOMPARE(f.controller.scope(), listed.isNull() ? SearchScope::global : SearchScope::currentFolder);
        QCOMPARE(f.controller.currentFolder(), listed.isNull() ? std::nullopt : std::optional(f.home(listed)));
        if (!listed.isNull())
            QCOMPARE(f.names(), (listed.isEmpty() ? QStringList{"A", "one.txt", "two.txt"} : QStringList{"two.txt"}));
        QCOMPARE(f.controller.isLoading(), false);
        QVERIFY(f.controller.isPolling());
        QCOMPARE(f.controller.notice().has_value(), notice);
        QCOMPARE(f.panel->key, keyboard);
        QCOMPARE(f.controller.tapOpenedFromFinder(), fromFinder);
        QVERIFY(f.controller.tapIsVisible());
        f.time.advance(2.39s); // polls of an unmoved file manager change nothing
        f.settle();
        QCOMPARE(f.controller.notice().has_value(), notice);
        QCOMPARE(f.controller.currentFolder(), listed.isNull() ? std::nullopt : std::optional(f.home(listed)));
        f.time.advance(200ms);
        QVERIFY(!f.controller.notice());
    }

    void noticeReplaced()
    {
        ControllerFixture f;
        f.controller.showNotice(QStringLiteral("one"));
        f.time.advance(2s);
        f.controller.showNotice(QStringLiteral("two"));
        f.time.advance(2.4s);
        QCOMPARE(f.controller.notice(), QStringLiteral("two"));
        f.time.advance(200ms);
        QVERIFY(!f.controller.notice());
    }

    void languageChange()
    {
        ControllerFixture f;
        f.showAndSettle();
        emit Loc::shared().appLanguageChanged();
        QVERIFY(f.controller.panel()); // shown: kept
        f.controller.hide();
        emit Loc::shared().appLanguageChanged();
        QVERIFY(!f.controller.panel()); // hidden: released at once
    }

    void filterOrder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("rep") << QStringLiteral("rep") << QStringList{"Reports", "Report.pdf", "prep.txt"};
        QTest::newRow("empty: listing order")
            << QString() << QStringList{"Reports", "Report.pdf", "zeta.txt", "prep.txt"};
        QTest::newRow("nothing") << QStringLiteral("qqq") << QStringList();
        QTest::newRow("tones") << QStringLiteral("ZÊTA") << QStringList{"zeta.txt"};
    }
    void filterOrder()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        ControllerFixture f;
        f.makeTree({"Reports/prep.txt", "Report.pdf", "zeta.txt"});
        f.showAndSettle();
        f.controller.setQuery(query);
        f.settle();
        QCOMPARE(f.names(), expected);
        QCOMPARE(f.controller.selectedIndex(), 0);
        QCOMPARE(f.controller.selectedDetail().isEmpty(), expected.isEmpty());
        QCOMPARE(f.controller.totalInFolder(), 4);
    }

    // Typed before the listing ended, the query filters the first batch and the whole listing,
    // and a row selected meanwhile stays selected.
    void typingWhileListing()
    {
        ControllerFixture f;
        f.makeTree({"sub/deep-note.txt", "note.txt", "other.txt"});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::home));
        f.controller.typeText(QStringLiteral("n")); // opens by typing, in the file manager's folder (home here)
        f.controller.typeText(QStringLiteral("ote"));
        QVERIFY(f.controller.results().isEmpty());
        f.settle();
        QCOMPARE(f.names(), (QStringList{"note.txt", "deep-note.txt"}));
        QVERIFY(!f.controller.isLoading());
        f.controller.select(1);
        f.controller.loadFolder(f.home(), false, false);
        f.settle();
        QCOMPARE(f.controller.selectedPath(), f.home(QStringLiteral("note.txt"))); // a new load selects the first row
    }

    void staleListingsDropped()
    {
        ControllerFixture f;
        f.makeTree({"a/old.txt", "b/new.txt"});
        f.showAndSettle();
        QStringList seen;
        connect(&f.controller, &SearchController::resultsChanged, &f.controller, [&] { seen << f.names(); });
        // The first listing ends, and posts its rows, before the second load starts.
        f.controller.loadFolder(f.home(QStringLiteral("a")), false, false);
        f.controller.waitForLoads(false);
        f.controller.loadFolder(f.home(QStringLiteral("b")), false, false);
        f.settle();
        QVERIFY(!seen.contains(QStringLiteral("old.txt")));
        QCOMPARE(f.names(), QStringList{"new.txt"});

        f.controller.loadFolder(f.home(QStringLiteral("a")), false, false);
        f.controller.waitForLoads(false);
        f.controller.hide();
        f.settle();
        QVERIFY(f.controller.results().isEmpty());
        QVERIFY(!seen.contains(QStringLiteral("old.txt")));
    }

    void browsing()
    {
        ControllerFixture f;
        f.makeTree({"Docs/inner.txt", "Apps/", "file.txt"});
        f.showAndSettle();
        QCOMPARE(f.names(), (QStringList{"Apps", "Docs", "file.txt", "inner.txt"}));
        // A file is not entered; a folder is, with an empty query.
        f.controller.select(f.indexOf(QStringLiteral("file.txt")));
        f.controller.enterSelected();
        QCOMPARE(f.controller.currentFolder(), f.home());
        f.controller.setQuery(QStringLiteral("do"));
        f.settle();
        f.controller.enterSelected();
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("Docs")));
        QCOMPARE(f.controller.query(), QString());
        QCOMPARE(f.names(), QStringList{"inner.txt"});
        // Back up: the folder left is selected once the parent is listed.
        f.controller.goToParent();
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home());
        QCOMPARE(f.controller.selectedPath(), f.home(QStringLiteral("Docs")));
        // The selection stops at both ends.
        f.controller.moveSelection(-5);
        QCOMPARE(f.controller.selectedIndex(), 0);
        f.controller.moveSelection(1);
        f.controller.moveSelection(10);
        QCOMPARE(f.controller.selectedIndex(), 3);
        f.controller.loadFolder(QStringLiteral("/"), false, false);
        QVERIFY(!f.controller.canGoUp());
        f.controller.goToParent();
        QCOMPARE(f.controller.currentFolder(), QStringLiteral("/"));
    }

    // Keys typed before a folder's rows arrive act on those rows once they do, in their order:
    // up, then back into the folder just left (selected there), then down a row.
    void keysTypedBeforeTheRowsActOnThem()
    {
        ControllerFixture f;
        f.makeTree({"Docs/inner.txt", "Docs/more.txt", "Apps/", "file.txt"});
        f.showAndSettle();
        f.controller.loadFolder(f.home(QStringLiteral("Docs")), false, false);
        f.settle();
        f.controller.goToParent();
        f.controller.enterSelected();
        f.controller.moveSelection(1);
        for (int round = 0; round < 3; ++round)
            f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("Docs")));
        QCOMPARE(f.controller.selectedPath(), f.home(QStringLiteral("Docs/more.txt")));
        // Hiding the panel drops what waits.
        f.controller.goToParent();
        f.controller.enterSelected();
        f.controller.hide();
        f.settle();
        f.showAndSettle();
        QCOMPARE(f.controller.currentFolder(), f.home());
    }

    void deleteBackward()
    {
        ControllerFixture f;
        f.showAndSettle();
        f.controller.typeText(QStringLiteral("ab"));
        f.controller.deleteBackward();
        QCOMPARE(f.controller.query(), QStringLiteral("a"));
        QVERIFY(!f.controller.tapQueryIsEmpty());
        f.controller.deleteBackward();
        QVERIFY(f.controller.tapQueryIsEmpty());
        QVERIFY(f.controller.isVisible());
        f.controller.setEditing(true);
        f.settle();
        QVERIFY(f.controller.tapIsEditing());
        f.controller.deleteBackward();
        QVERIFY(!f.controller.isVisible());
        QVERIFY(!f.controller.tapIsVisible());
        QVERIFY(!f.controller.tapIsEditing());
    }

    void detailLine()
    {
        ControllerFixture f;
        f.makeTree({"Folder/", "data.txt"});
        f.showAndSettle();
        QCOMPARE(f.names(), (QStringList{"Folder", "data.txt"}));
        const QString folder = f.controller.selectedDetail();
        f.controller.select(1);
        // The disk is read off the GUI thread (a network mount may hang): the line follows.
        QCOMPARE(f.controller.selectedDetail(), QString());
        f.settle();
        const QString file = f.controller.selectedDetail();
        QCOMPARE(folder.split(QStringLiteral(" · ")).size(), 2); // type, date: no size for a folder
        QCOMPARE(file.split(QStringLiteral(" · ")).size(), 3);
        QVERIFY(file.split(QStringLiteral(" · ")).last().startsWith(QStringLiteral("Sửa ")));
    }

    // The detail line speaks the interface language: the kind as shared-mime-info words it there,
    // the size with its unit and the language's decimal sign.
    void detailLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("size");
        QTest::newRow("vi, one byte") << "vi" << QByteArray("x") << "Tài liệu MS Word" << "1 byte";
        QTest::newRow("en, one byte") << "en" << QByteArray("x") << "Microsoft Word Document" << "1 byte";
        QTest::newRow("vi, 1.5 MB") << "vi" << QByteArray(1500000, 'x') << "Tài liệu MS Word" << "1,5 MB";
        QTest::newRow("en, 1.5 MB") << "en" << QByteArray(1500000, 'x') << "Microsoft Word Document" << "1.5 MB";
        QTest::newRow("vi, 999 bytes") << "vi" << QByteArray(999, 'x') << "Tài liệu MS Word" << "999 byte";
        QTest::newRow("en, 999 bytes") << "en" << QByteArray(999, 'x') << "Microsoft Word Document" << "999 bytes";
    }
    void detailLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(QString, size);
        ControllerFixture f;
        Loc::shared().setLanguage(*appLanguageFromRaw(language));
        QVERIFY(test::writeFile(f.home(QStringLiteral("report.docx")), bytes));
        f.showAndSettle();
        const QStringList parts = f.controller.selectedDetail().split(QStringLiteral(" · "));
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(parts.value(0), kind);
        QCOMPARE(parts.value(1), size);
    }

    // An answer of the file manager asked for by an earlier showing does not reach a later one:
    // shown from the file manager, hidden, shown again in global scope, it stays global.
    void earlierShowingIsDropped()
    {
        ControllerFixture f;
        f.makeTree({"A/a.txt"});
        f.listInFileManager(QStringLiteral("A"));
        f.fileManager.show(f.home(QStringLiteral("A")));
        f.controller.show(true);
        f.controller.waitForLoads(false); // the front folder was read; its answer waits
        f.controller.hide();
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::global));
        f.controller.show(false);
        f.settle();
        QCOMPARE(f.controller.scope(), SearchScope::global);
        QCOMPARE(f.controller.currentFolder(), std::nullopt);
        QVERIFY(!f.controller.notice());
    }

    // From global scope with no folder listed yet, the folder scope lists the home folder.
    void scopeSwitch()
    {
        ControllerFixture f;
        f.makeTree({"x.txt"});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::global));
        f.showAndSettle();
        f.controller.toggleScope();
        f.settle();
        QCOMPARE(f.controller.scope(), SearchScope::currentFolder);
        QCOMPARE(f.controller.currentFolder(), f.home());
        QCOMPARE(f.names(), QStringList{"x.txt"});
    }

    // Switching to the folder scope while a global search waits leaves no spinner behind, and
    // the search's rows never arrive.
    void scopeSwitchDuringSearch()
    {
        ControllerFixture f;
        f.makeTree({"match.txt", "other.txt"});
        f.indexNow({f.home()});
        f.showAndSettle();
        f.controller.toggleScope();
        f.controller.setQuery(QStringLiteral("match"));
        f.settle();
        QVERIFY(f.controller.isLoading());
        f.controller.toggleScope();
        QVERIFY(!f.controller.isLoading());
        f.time.advance(100ms);
        f.settle();
        QVERIFY(!f.controller.isLoading());
        QCOMPARE(f.names(), QStringList{"match.txt"}); // the folder's own filter
        QCOMPARE(f.controller.results().first().inCurrentFolder, true);
    }

    void globalSearchDebounced()
    {
        ControllerFixture f;
        f.makeTree({"abc.txt", "abd.txt", "abx/"});
        f.indexNow({f.home()});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::global));
        f.showAndSettle();
        QSignalSpy results(&f.controller, &SearchController::resultsChanged);
        for (const char *key : {"a", "b", "c"}) {
            f.controller.typeText(QString::fromLatin1(key));
            f.time.advance(50ms);
            f.settle();
        }
        QCOMPARE(results.size(), 0);
        f.time.advance(50ms);
        f.settle();
        QCOMPARE(results.size(), 1);
        QCOMPARE(f.names(), QStringList{"abc.txt"});
        QVERIFY(!f.controller.isLoading());
        // Blanks fold to blanks and are searched; an empty query clears at once.
        f.controller.clearQuery();
        QVERIFY(f.controller.results().isEmpty());
        QCOMPARE(results.size(), 2);
        f.controller.typeText(QStringLiteral(" "));
        QVERIFY(f.controller.isLoading());
    }

    void staleSearchAfterHide()
    {
        ControllerFixture f;
        f.makeTree({"abc.txt"});
        f.indexNow({f.home()});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::global));
        f.showAndSettle();
        f.controller.typeText(QStringLiteral("abc"));
        f.time.advance(100ms); // the search runs on the load queue
        f.controller.hide();
        f.settle();
        QVERIFY(f.controller.results().isEmpty());
        QVERIFY(!f.controller.isLoading());
    }

    void homeShownAsTilde_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // "@" stands for the other root
        QTest::newRow("in home") << QStringLiteral("tophit.txt") << QStringLiteral("~");
        QTest::newRow("below home") << QStringLiteral("deephit.txt") << QStringLiteral("~/Docs/Sub");
        QTest::newRow("elsewhere") << QStringLiteral("farhit.txt") << QStringLiteral("@/Volume");
    }
    void homeShownAsTilde()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ControllerFixture f;
        const QString other = f.env.path(QStringLiteral("other"));
        f.makeTree({"tophit.txt", "Docs/Sub/deephit.txt"});
        QVERIFY(test::writeFile(other + QStringLiteral("/Volume/farhit.txt"), "x"));
        f.indexNow({f.home(), other});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::global));
        f.showAndSettle();
        f.controller.typeText(name);
        f.time.advance(100ms);
        f.settle();
        QCOMPARE(f.names(), QStringList{name});
        const FileItem hit = f.controller.results().first();
        QCOMPARE(hit.relativeDir, QString(shown).replace(QLatin1Char('@'), other));
        QVERIFY(!hit.inCurrentFolder);
        QVERIFY(hit.id.endsWith(QLatin1Char('/') + name));
    }

    // Opened for the file manager while one the program cannot read is in front, the panel says
    // which one it is and what still works, and shows the home folder.
    void unreadableFileManagerIsNamed()
    {
        ControllerFixture f;
        f.makeTree({"one.txt"});
        const QString reason = QStringLiteral("Nautilus cannot be read");
        f.fileManager.setUnavailableReason(reason);
        f.fileManager.setUnsupportedReason(reason);
        f.showAndSettle(true);
        QCOMPARE(f.controller.currentFolder(), f.home());
        QCOMPARE(f.controller.notice(), reason);
    }

    void resultActions()
    {
        ControllerFixture f;
        f.makeTree({"Found/inside.txt", "paper.txt"});
        f.indexNow({f.home()});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::global));
        f.showAndSettle();
        // Nothing selected: no copy, no notice.
        f.controller.copySelectedPath();
        QVERIFY(!f.controller.notice());
        // A folder of the global results is listed in the folder scope with an empty query.
        f.controller.typeText(QStringLiteral("found"));
        f.time.advance(100ms);
        f.settle();
        QCOMPARE(f.names(), QStringList{"Found"});
        f.controller.openSelected();
        f.settle();
        QCOMPARE(f.controller.scope(), SearchScope::currentFolder);
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("Found")));
        QCOMPARE(f.controller.query(), QString());
        QCOMPARE(f.names(), QStringList{"inside.txt"});
        f.controller.copySelectedPath();
        QCOMPARE(QGuiApplication::clipboard()->text(), f.home(QStringLiteral("Found/inside.txt")));
        QVERIFY(f.controller.notice());
        QVERIFY(f.controller.isVisible());
        f.controller.openCurrentFolder();
        QCOMPARE(f.opened.urls.value(0), QUrl::fromLocalFile(f.home(QStringLiteral("Found"))));
        // A file opens with the desktop and the panel hides.
        f.controller.openSelected();
        QCOMPARE(f.opened.urls.value(1), QUrl::fromLocalFile(f.home(QStringLiteral("Found/inside.txt"))));
        QVERIFY(!f.controller.isVisible());
        // Revealing hides the panel too; with no file manager on the bus its folder is opened.
        f.showAndSettle();
        f.controller.typeText(QStringLiteral("paper"));
        f.time.advance(100ms);
        f.settle();
        f.controller.revealSelected();
        QVERIFY(!f.controller.isVisible());
        f.settle();
        QCOMPARE(f.opened.urls.last(), QUrl::fromLocalFile(f.home()));
    }

    // Opening that fails keeps the panel and says why: here the desktop has no program to open
    // with (no handler, and no xdg-open on the path).
    void openFailureIsShown_data()
    {
        QTest::addColumn<bool>("folderButton");
        QTest::newRow("selected file") << false;
        QTest::newRow("the listed folder") << true;
    }
    void openFailureIsShown()
    {
        QFETCH(bool, folderButton);
        ControllerFixture f;
        f.makeTree({"paper.txt"});
        f.showAndSettle();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", f.env.path(QStringLiteral("no-programs")).toLocal8Bit());
        if (folderButton)
            f.controller.openCurrentFolder();
        else
            f.controller.openSelected();
        qputenv("PATH", path);
        QVERIFY(f.controller.isVisible());
        QVERIFY(f.controller.notice());
        QVERIFY2(f.controller.notice()->contains(QStringLiteral("xdg-utils")), qPrintable(*f.controller.notice()));
    }

    // A path whose bytes are not UTF-8 is copied with its exact bytes beside the readable text:
    // percent-encoded in a URI list and in the form file managers paste from.
    void copiesExactBytes()
    {
        ControllerFixture f;
        const QByteArray raw = QFile::encodeName(f.home()) + "/caf\xe9.txt";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        f.showAndSettle();
        QCOMPARE(f.controller.results().size(), 1);
        f.controller.copySelectedPath();
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        const QByteArray uri = QUrl::fromLocalFile(f.home()).toEncoded() + "/caf%E9.txt";
        QCOMPARE(copied->data(QStringLiteral("text/uri-list")), uri + "\r\n");
        QCOMPARE(copied->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + uri);
        QVERIFY(copied->text().startsWith(f.home() + QStringLiteral("/caf")));
        QVERIFY(f.controller.notice());
    }

    // The panel follows the file manager's folder only in the folder scope and with its setting.
    void panelFollowsFolder_data()
    {
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<bool>("moved");
        QTest::newRow("folder scope") << false << true << true;
        QTest::newRow("global scope keeps its list") << true << true << false;
        QTest::newRow("setting off") << false << false << false;
    }
    void panelFollowsFolder()
    {
        QFETCH(bool, global);
        QFETCH(bool, follow);
        QFETCH(bool, moved);
        ControllerFixture f;
        f.makeTree({"A/a.txt", "B/b.txt"});
        QVERIFY(f.settings.setValue(Key::qsPanelFollowsFinder, follow));
        f.showAndSettle();
        f.controller.loadFolder(f.home(QStringLiteral("A")), false, false);
        f.settle();
        f.controller.applyFinderState(f.home(QStringLiteral("A")), {}, 0); // the baseline
        if (global)
            f.controller.toggleScope();
        f.controller.setQuery(QStringLiteral("a"));
        f.settle();
        f.controller.applyFinderState(f.home(QStringLiteral("B")), {}, 0);
        f.settle();
        QCOMPARE(f.controller.lastFinderFolderPath(), f.home(QStringLiteral("B")));
        QCOMPARE(f.controller.currentFolder(), f.home(moved ? QStringLiteral("B") : QStringLiteral("A")));
        QCOMPARE(f.controller.query(), moved ? QString() : QStringLiteral("a"));
        if (moved)
            QCOMPARE(f.names(), QStringList{"b.txt"});
    }

    // Opened at home while the file manager shows A: the first answer is only the baseline.
    void firstAnswerIsBaseline()
    {
        ControllerFixture f;
        f.makeTree({"A/", "h.txt"});
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::home));
        f.showAndSettle();
        f.controller.applyFinderState(f.home(QStringLiteral("A")), {}, 0);
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home());
        QCOMPARE(f.controller.lastFinderFolderPath(), f.home(QStringLiteral("A")));
    }

    // The file manager follows the panel only when it showed the folder the panel left.
    void finderFollowsPanel_data()
    {
        QTest::addColumn<bool>("finderElsewhere");
        QTest::newRow("in step: moved") << false;
        QTest::newRow("taken elsewhere: left alone") << true;
    }
    void finderFollowsPanel()
    {
        QFETCH(bool, finderElsewhere);
        ControllerFixture f;
        f.makeTree({"C/c.txt", "D/"});
        QVERIFY(f.settings.setValue(Key::qsPanelFollowsFinder, false));
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::home));
        for (const QString &folder : {QString(), QStringLiteral("C"), QStringLiteral("D")})
            f.listInFileManager(folder);
        f.fileManager.show(f.home(finderElsewhere ? QStringLiteral("D") : QString()));
        f.showAndSettle();
        f.controller.applyFinderState(f.home(), {}, 0);
        if (finderElsewhere)
            f.controller.applyFinderState(f.home(QStringLiteral("D")), {}, 0);
        f.controller.select(f.indexOf(QStringLiteral("C")));
        f.controller.enterSelected();
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("C")));
        QCOMPARE(f.controller.lastFinderFolderPath(),
                 f.home(finderElsewhere ? QStringLiteral("D") : QStringLiteral("C")));
        // The next answer reports the commanded folder: no move, no reload.
        QSignalSpy results(&f.controller, &SearchController::resultsChanged);
        f.controller.applyFinderState(f.controller.lastFinderFolderPath(), {}, 0);
        f.settle();
        QCOMPARE(results.size(), 0);
    }

    // When a selection made in the file manager is taken into the panel: not for 1.0 s after the
    // panel moved its folder, 1.2 s after the panel selected there, 2.0 s after a selection made
    // in the panel, nor by a read that began before the last panel selection.
    void selectionFollow_data()
    {
        QTest::addColumn<QString>("after"); // what happened last
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("taken");
        QTest::newRow("moved folder, 0.9 s") << "move" << 0.9 << false;
        QTest::newRow("moved folder, 1.1 s") << "move" << 1.1 << true;
        QTest::newRow("revealed, 1.1 s") << "reveal" << 1.1 << false;
        QTest::newRow("revealed, 1.3 s") << "reveal" << 1.3 << true;
        QTest::newRow("panel selection, 1.9 s") << "select" << 1.9 << false;
        QTest::newRow("panel selection, 2.1 s") << "select" << 2.1 << true;
        QTest::newRow("read began before it, 3 s") << "stale" << 3.0 << false;
    }
    void selectionFollow()
    {
        QFETCH(QString, after);
        QFETCH(double, delay);
        QFETCH(bool, taken);
        ControllerFixture f;
        f.makeTree({"Sub/s.txt", "a.txt", "b.txt", "c.txt"});
        QVERIFY(f.settings.setValue(Key::qsIncludeSubfolders, false));
        QVERIFY(f.settings.setValue(Key::qsSyncFinderSelection, after == QLatin1String("reveal")));
        QVERIFY(f.settings.setValue(Key::qsStartLocation, QSStartLocation::home));
        if (after == QLatin1String("move")) {
            f.showAndSettle();
            f.controller.loadFolder(f.home(QStringLiteral("Sub")), false, false);
            f.settle();
            f.controller.applyFinderState(f.home(QStringLiteral("Sub")), {}, 0);
            f.controller.goToParent(); // the file manager showed Sub: it follows to home
            f.settle();
            QCOMPARE(f.controller.lastFinderFolderPath(), f.home());
        } else {
            f.showAndSettle(); // with the sync on, the first row is revealed 0.15 s from here
            f.controller.applyFinderState(f.home(), {}, 0);
            f.time.advance(150ms);
        }
        const int epoch = 0;
        if (after == QLatin1String("select") || after == QLatin1String("stale"))
            f.controller.select(f.indexOf(QStringLiteral("a.txt")));
        const int answerEpoch = after == QLatin1String("stale") ? epoch : (after == QLatin1String("select") ? 1 : 0);
        f.time.advance(Seconds{delay});
        const int before = f.controller.selectedIndex();
        f.controller.applyFinderState(f.home(), {f.home(QStringLiteral("c.txt"))}, answerEpoch);
        QCOMPARE(f.controller.selectedIndex(), taken ? f.indexOf(QStringLiteral("c.txt")) : before);
        // A selection taken from the file manager is not revealed back.
        const qsizetype opened = f.opened.urls.size();
        f.time.advance(1s);
        QCOMPARE(f.opened.urls.size(), opened);
    }

    void finderSelectionNotListed()
    {
        ControllerFixture f;
        f.makeTree({"a.txt", "b.txt"});
        QVERIFY(f.settings.setValue(Key::qsSyncFinderSelection, false));
        f.showAndSettle();
        f.controller.applyFinderState(f.home(), {}, 0);
        f.controller.select(1);
        f.time.advance(3s);
        f.controller.applyFinderState(f.home(), {QStringLiteral("/elsewhere/x.txt")}, 1);
        QCOMPARE(f.controller.selectedIndex(), 1);
    }

    // Holding an arrow key reveals only the row reached last, 0.15 s after the last change.
    void revealCoalesced()
    {
        ControllerFixture f;
        f.makeTree({"a.txt", "b.txt", "c.txt", "d.txt"});
        f.listInFileManager(QString());
        f.fileManager.show(f.home());
        f.showAndSettle();
        f.time.advance(1s); // the first row's reveal
        f.settle();
        const QStringList first{f.home(QStringLiteral("a.txt"))};
        QCOMPARE(f.fileManager.selection(), first);
        for (int i = 0; i < 3; ++i) {
            f.controller.moveSelection(1);
            f.time.advance(100ms);
            f.settle();
            QCOMPARE(f.fileManager.selection(), first);
        }
        f.time.advance(50ms);
        f.settle();
        QCOMPARE(f.fileManager.selection(), QStringList{f.home(QStringLiteral("d.txt"))});
        QVERIFY(f.opened.urls.isEmpty());
    }

    void hideStopsFollowing()
    {
        ControllerFixture f;
        f.makeTree({"B/"});
        f.showAndSettle();
        f.controller.applyFinderState(f.home(), {}, 0);
        QVERIFY(f.controller.isPolling());
        f.controller.hide();
        QVERIFY(!f.controller.isPolling());
        f.controller.applyFinderState(f.home(QStringLiteral("B")), {}, 0);
        f.settle();
        QVERIFY(!f.controller.currentFolder());
        QVERIFY(f.controller.results().isEmpty());
    }

    // The whole loop through the poll: the user opens B in the file manager, the panel lists B.
    void pollFollowsFileManager()
    {
        ControllerFixture f;
        f.makeTree({"A/a.txt", "B/b.txt"});
        f.listInFileManager(QStringLiteral("A"));
        f.listInFileManager(QStringLiteral("B"));
        f.fileManager.show(f.home(QStringLiteral("A")));
        f.showAndSettle();
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("A")));
        f.fileManager.show(f.home(QStringLiteral("B")));
        f.time.advance(390ms);
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("A")));
        f.time.advance(20ms);
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home(QStringLiteral("B")));
        QCOMPARE(f.names(), QStringList{"b.txt"});
        // A file selected there 3 s later is selected in the panel.
        f.time.advance(3s);
        QVERIFY(f.fileManager.selectItem(QStringLiteral("b.txt")));
        f.fileManager.goToFolder(f.home(QStringLiteral("B")));
        QVERIFY(f.fileManager.selectItem(QStringLiteral("b.txt")));
        f.time.advance(400ms);
        f.settle();
        QCOMPARE(f.controller.selectedPath(), f.home(QStringLiteral("B/b.txt")));
    }

    // A read of the file manager begun before the panel moved its window tells the folder it
    // left: the panel does not go back there.
    void aReadBegunBeforeAMoveDoesNotTakeThePanelBack()
    {
        ControllerFixture f;
        f.makeTree({"A/a.txt", "B/b.txt"});
        for (const QString &folder : {QString(), QStringLiteral("B")})
            f.listInFileManager(folder);
        f.fileManager.show(f.home(QStringLiteral("B")));
        f.showAndSettle();
        f.time.advance(400ms);
        f.settle();
        QCOMPARE(f.controller.lastFinderFolderPath(), f.home(QStringLiteral("B")));
        f.time.advance(400ms); // the next read begins
        f.controller.goToParent();
        f.settle();
        QCOMPARE(f.fileManager.currentFolder(), f.home());
        QCOMPARE(f.controller.currentFolder(), f.home());
        f.time.advance(400ms);
        f.settle();
        QCOMPARE(f.controller.currentFolder(), f.home());
    }

    // Selecting a row shows it selected in the file manager 0.15 s later: in place when the file
    // manager shows its folder, after taking the window there otherwise, once the folder lists
    // it. Following the panel never opens a window of the file manager, not even when it cannot
    // be driven.
    void revealThroughBridge_data()
    {
        QTest::addColumn<QString>("fileManagerAt");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("listedAfter"); // attempts that find the file not yet listed
        QTest::addColumn<int>("arrivesAfter"); // reads of the folder after the move gave up
        QTest::addColumn<bool>("selectedThere");
        QTest::newRow("same folder") << "A" << true << 0 << 0 << true;
        QTest::newRow("other folder") << "B" << true << 0 << 0 << true;
        QTest::newRow("other folder, listed a moment later") << "B" << true << 3 << 0 << true;
        QTest::newRow("other folder, reached after the move gave up") << "B" << true << 0 << 3 << true;
        QTest::newRow("bridge unavailable") << "A" << false << 0 << 0 << false;
    }
    void revealThroughBridge()
    {
        QFETCH(QString, fileManagerAt);
        QFETCH(bool, available);
        QFETCH(int, listedAfter);
        QFETCH(int, arrivesAfter);
        QFETCH(bool, selectedThere);
        ControllerFixture f;
        f.makeTree({"A/a1.txt", "A/a2.txt", "B/"});
        f.listInFileManager(QStringLiteral("A"));
        f.listInFileManager(QStringLiteral("B"));
        f.fileManager.show(f.home(fileManagerAt));
        if (!available)
            f.fileManager.setUnavailableReason(QStringLiteral("denied"));
        f.showAndSettle();
        f.controller.loadFolder(f.home(QStringLiteral("A")), false, false);
        f.settle();
        f.fileManager.listLater(listedAfter);
        f.fileManager.arriveLater(arrivesAfter);
        const int focus = f.controller.focusRequest();
        f.controller.select(1);
        f.time.advance(140ms);
        f.settle();
        QCOMPARE(f.fileManager.selection(), QStringList());
        f.time.advance(10ms); // the reveal
        f.settle();
        f.time.advance(FinderContext::kRetargetDelay);
        f.settle();
        if (available)
            QCOMPARE(f.fileManager.currentFolder(), f.home(QStringLiteral("A")));
        QCOMPARE(f.fileManager.selection(),
                 selectedThere ? QStringList{f.home(QStringLiteral("A/a2.txt"))} : QStringList());
        QCOMPARE(f.opened.urls, QList<QUrl>());
        // The panel had the keyboard: it takes it back once the file manager selected the file.
        f.time.advance(SearchController::kRefocusDelay);
        QCOMPARE(f.controller.focusRequest(), focus + (selectedThere ? 1 : 0));
    }

    // Asked to reveal a result, the file manager's front window goes to its folder and selects
    // it; only with no window to drive is the desktop asked, which opens one (here, with no file
    // manager on the bus, the folder is opened).
    // A window whose items cannot be selected (Nautilus's) is left as it is, and the desktop
    // asked.
    void revealSelectedUsesTheFrontWindow_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("selects");
        QTest::newRow("a window shows another folder") << true << true;
        QTest::newRow("no window") << false << true;
        QTest::newRow("a window that selects nothing") << true << false;
    }
    void revealSelectedUsesTheFrontWindow()
    {
        QFETCH(bool, window);
        QFETCH(bool, selects);
        ControllerFixture f;
        f.makeTree({"A/a1.txt", "B/b1.txt"});
        f.listInFileManager(QStringLiteral("A"));
        f.listInFileManager(QStringLiteral("B"));
        f.fileManager.setSelectsItems(selects);
        if (window)
            f.fileManager.show(f.home(QStringLiteral("A")));
        f.showAndSettle();
        f.controller.loadFolder(f.home(QStringLiteral("B")), false, false);
        f.settle();
        f.controller.revealSelected();
        f.settle();
        QVERIFY(!f.controller.isVisible());
        if (window && selects) {
            QCOMPARE(f.fileManager.currentFolder(), f.home(QStringLiteral("B")));
            QCOMPARE(f.fileManager.selection(), QStringList{f.home(QStringLiteral("B/b1.txt"))});
            QCOMPARE(f.opened.urls, QList<QUrl>());
        } else {
            if (window)
                QCOMPARE(f.fileManager.currentFolder(), f.home(QStringLiteral("A")));
            QCOMPARE(f.opened.urls, QList{QUrl::fromLocalFile(f.home(QStringLiteral("B")))});
        }
    }
};

QTEST_MAIN(SearchControllerTest)
#include "tst_SearchController.moc"
#include "moc_SearchFixture.cpp"
