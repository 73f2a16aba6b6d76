#include "BundleInfo.h"
#include "Loc.h"
#include "MenuTrackingGate.h"
#include "SimBrisknavDesktop.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

constexpr qint64 kZenity = 500;
constexpr qint64 kThunar = 600;
constexpr qint64 kEditor = 700;
constexpr qint64 kSelf = 42;

FinderEntry folderEntry(const QString &path, const QString &name = {})
{
    FinderEntry entry;
    entry.index = 1;
    entry.path = path;
    entry.name = name.isEmpty() ? path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) : name;
    return entry;
}

// The controller on a simulated desktop, on manual time: a GTK chooser in "Zenity", Thunar,
// and an editor.
struct Fixture : test::SimBrisknavDesktop {
    Fixture()
        : SimBrisknavDesktop(kZenity, Input::absent)
    {
        elements.setApplication(kZenity, zenity.application);
        auto editor = SimElement::make(QStringLiteral("application"));
        editor->set(ax::focusedWindow, AXElementRef(SimElement::make(QStringLiteral("frame"), QStringLiteral("doc"))));
        elements.setApplication(kEditor, editor);
        state.setOwnProcessId(kSelf);
    }
    void listed()
    {
        state.listing().drain();
        QCoreApplication::sendPostedEvents();
    }
    void front(DesktopWindowId id, qint64 pid, const QString &program)
    {
        windows.open(DesktopWindow{id, pid, program, program, QRect(0, 0, 640, 480), false});
    }
    void settle()
    {
        state.drainDetection();
        QCoreApplication::sendPostedEvents();
        state.navigator().drain();
        QCoreApplication::sendPostedEvents();
    }
    void tick()
    {
        state.tick();
        settle();
    }
    void trackZenity()
    {
        front(1, kZenity, QStringLiteral("Zenity"));
        tick();
    }
};

} // namespace

// Tracking the front program's Open or Save dialog, and moving it to a folder.
class BrisknavStateTest : public QObject
{
    Q_OBJECT

private slots:
    // With a desktop that announces focus changes, the dialog of the program brought forward is
    // tracked, and dropped when another program comes forward, without the poll's interval passing.
    void focusChangesAreLookedAtAsTheyHappen()
    {
        Fixture f;
        DesktopServices services;
        services.windows = &f.windows;
        services.clicks = &f.keys;
        services.activation = &f.windows.activation();
        installDesktopServices(services);
        f.state.startPolling();
        f.front(1, kZenity, QStringLiteral("Zenity"));
        QCoreApplication::sendPostedEvents(); // the announcement arrives
        f.settle();
        QCOMPARE(f.state.dialogAppName(), QStringLiteral("Zenity"));
        f.front(2, kEditor, QStringLiteral("Editor"));
        QCoreApplication::sendPostedEvents();
        f.settle();
        QVERIFY(f.state.dialogAppName().isEmpty());
    }

    // Where focus changes are announced, nothing wakes the program while no dialog is tracked;
    // a tracked dialog is looked at every interval, so its closing is seen without a focus change.
    void pollsOnlyWhileADialogIsTrackedWhenFocusIsAnnounced()
    {
        Fixture f;
        DesktopServices services;
        services.windows = &f.windows;
        services.clicks = &f.keys;
        services.activation = &f.windows.activation();
        installDesktopServices(services);
        f.front(2, kEditor, QStringLiteral("Editor"));
        f.state.startPolling();
        f.settle();
        QCOMPARE(f.time.scheduler.pendingCount(), 0);

        f.front(1, kZenity, QStringLiteral("Zenity"));
        QCoreApplication::sendPostedEvents();
        f.settle();
        QCOMPARE(f.state.dialogAppName(), QStringLiteral("Zenity"));
        f.zenity.application->remove(ax::focusedWindow); // the dialog closes inside its program
        f.time.advance(BrisknavState::kPollInterval + 10ms);
        f.settle();
        QVERIFY(f.state.dialogAppName().isEmpty());
        QCOMPARE(f.time.scheduler.pendingCount(), 0);
    }

    // A tracked dialog's program is looked up among the desktop's programs once, not at every
    // look; when its kept tree names no focused window any more, it is looked up again.
    void aTrackedProgramsTreeIsKeptBetweenLooks()
    {
        Fixture f;
        f.trackZenity();
        QVERIFY(f.state.activeDialog());
        const int lookups = f.elements.applicationLookups();
        for (int i = 0; i < 3; ++i)
            f.tick();
        QVERIFY(f.state.activeDialog());
        QCOMPARE(f.elements.applicationLookups(), lookups);

        // The program put up a new tree: the old one names no window, the new one the dialog.
        test::SimGtkChooser restarted(kZenity);
        restarted.window->setIdentity(int(kZenity) + 1);
        f.elements.setApplication(kZenity, restarted.application);
        f.zenity.application->remove(ax::focusedWindow);
        f.tick();
        QVERIFY(f.state.activeDialog());
        QVERIFY(axEqual(f.state.activeDialog()->dialog.window, restarted.window));
        QCOMPARE(f.elements.applicationLookups(), lookups + 1);
    }

    void settingsAreOnUntilChangedAndStoredOnEachAssignment()
    {
        Fixture f;
        QVERIFY(f.state.enabled() && f.state.extendedDetection() && f.state.coveredEnabled() && f.state.hoverEnabled());
        QVERIFY(!f.store.contains(QStringLiteral("bk.coveredEnabled")));
        QSignalSpy hides(&f.state, &BrisknavState::hoverHideRequested);
        f.state.setCoveredEnabled(true); // unchanged, still stored, and the overlay hides
        QVERIFY(f.store.contains(QStringLiteral("bk.coveredEnabled")));
        QCOMPARE(hides.count(), 1);
        f.state.setHoverEnabled(true);
        QCOMPARE(hides.count(), 1);
        f.state.setHoverEnabled(false);
        QCOMPARE(hides.count(), 2);
        QCOMPARE(f.store.boolValue(QStringLiteral("bk.hoverEnabled"), true), false);
        f.store.setBool(QStringLiteral("bk.extendedDetection"), false);
        AppSettings again(f.store);
        QVERIFY(!BrisknavState(again).extendedDetection());
    }

    void tracksTheFrontDialogAndLetsGo()
    {
        Fixture f;
        f.trackZenity();
        QVERIFY(f.state.activeDialog());
        QCOMPARE(f.state.dialogAppName(), QStringLiteral("Zenity"));
        QCOMPARE(f.state.lastDialogName(), QStringLiteral("Zenity"));
        QCOMPARE(f.state.dialogFrame(), std::optional<QRect>(QRect(100, 200, 600, 400)));
        QCOMPARE(f.state.activeDialog()->dialog.kind, FileDialog::Kind::gtk);

        // The file manager in front: its windows are what gets clicked, nothing is tracked.
        f.front(2, kThunar, QStringLiteral("Thunar"));
        f.state.tick();
        QVERIFY(!f.state.activeDialog());
        QVERIFY(!f.state.dialogFrame());

        f.front(1, kZenity, QStringLiteral("Zenity"));
        f.tick();
        QVERIFY(f.state.activeDialog());
        // Another program in front: the dialog is let go at once, before its own answer.
        f.front(3, kEditor, QStringLiteral("Editor"));
        f.state.tick();
        QVERIFY(!f.state.activeDialog());
        f.settle();
        QVERIFY(!f.state.activeDialog()); // the editor shows no dialog
        QCOMPARE(f.state.lastDialogName(), QStringLiteral("Zenity"));
    }

    void anAnswerForAProgramNoLongerInFrontIsDropped()
    {
        Fixture f;
        f.front(1, kZenity, QStringLiteral("Zenity"));
        f.state.tick();
        f.state.drainDetection(); // answered, not yet applied
        f.front(3, kEditor, QStringLiteral("Editor"));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!f.state.activeDialog());
        f.front(1, kZenity, QStringLiteral("Zenity"));
        f.tick(); // a new job was sent: the dropped answer freed the way
        QVERIFY(f.state.activeDialog());
    }

    // A program without an interface tree (a Qt program started before accessibility was on)
    // is named in the notice, and so is a session without a window list.
    void aProgramWithoutATreeIsNamed()
    {
        Fixture f;
        f.front(4, 800, QStringLiteral("qtcreator"));
        f.tick();
        QVERIFY(f.state.notice().contains(QStringLiteral("“qtcreator”")));
        QVERIFY(f.state.notice().contains(QStringLiteral("Qt")));
        f.trackZenity();
        QCOMPARE(f.state.notice(), QString());

        f.windows.setUnavailable(QStringLiteral("Wayland không cho biết cửa sổ phía trước"));
        f.state.tick();
        QVERIFY(!f.state.activeDialog());
        QCOMPARE(f.state.notice(), QStringLiteral("Wayland không cho biết cửa sổ phía trước"));
    }

    void nothingIsTrackedWithoutTrustOrWhenOff()
    {
        Fixture f;
        f.trackZenity();
        QSignalSpy hides(&f.state, &BrisknavState::hoverHideRequested);
        f.state.setEnabled(false);
        QVERIFY(!f.state.activeDialog());
        QVERIFY(hides.count() >= 1);
        f.tick();
        QVERIFY(!f.state.activeDialog());
        f.state.setEnabled(true);
        f.settle();
        QVERIFY(f.state.activeDialog());

        f.desktop.setAccessibilityTrusted(false);
        f.state.tick();
        QVERIFY(!f.state.axTrusted());
        QVERIFY(!f.state.activeDialog());
    }

    void anOpenMenuPausesTheTick()
    {
        Fixture f;
        MenuTrackingGate::shared().began();
        f.front(1, kZenity, QStringLiteral("Zenity"));
        f.time.clock.advance(30s);
        f.tick();
        QVERIFY(!f.state.activeDialog());
        f.time.clock.advance(61s); // a gate older than 90 s is cleared
        f.tick();
        QVERIFY(f.state.activeDialog());
        MenuTrackingGate::shared().ended();
    }

    void pollsEveryInterval()
    {
        Fixture f;
        f.front(1, kZenity, QStringLiteral("Zenity"));
        f.state.startPolling();
        f.state.startPolling(); // once
        f.time.advance(BrisknavState::kPollInterval - 10ms);
        f.settle();
        QVERIFY(!f.state.activeDialog());
        f.time.advance(20ms);
        f.settle();
        QVERIFY(f.state.activeDialog());
    }

    // This program's own dialog is tracked and moved without reading any tree.
    void ownDialogIsMovedDirectly()
    {
        Fixture f;
        QString shown;
        f.state.setOwnPanelSource([&]() -> std::optional<OwnFileDialog> {
            return OwnFileDialog{QRect(10, 20, 500, 300), [&](const QString &folder) { shown = folder; }};
        });
        f.front(9, kSelf, QStringLiteral("Quillbrook"));
        f.state.tick();
        QCOMPARE(f.state.dialogAppName(), appDisplayName());
        QCOMPARE(f.state.dialogFrame(), std::optional<QRect>(QRect(10, 20, 500, 300)));
        f.state.switchDialog(folderEntry(QStringLiteral("/home/a/C")));
        QCOMPARE(shown, QStringLiteral("/home/a/C"));
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Đã chuyển %1 tới: /home/a/C").arg(appDisplayName()));
        QVERIFY(!f.state.isNavigating());
    }

    void switchingNeedsADialogAndAFolder()
    {
        Fixture f;
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Sẵn sàng."));
        f.state.switchDialog(folderEntry(QStringLiteral("/home/a/C")));
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Chưa có hộp thoại Open/Save nào đang mở."));
        f.trackZenity();
        f.state.switchDialog(folderEntry(QString(), QStringLiteral("Gần đây")));
        QCOMPARE(f.state.lastMessage(),
                 QStringLiteral("“Gần đây” không phải thư mục thật (vd: Gần đây, Thùng rác, Mạng)."));
        QVERIFY(f.zenity.typed.isEmpty());
    }

    // The chooser is moved under the cover; the tracked dialog stays while the navigation runs,
    // and a second switch meanwhile does nothing.
    void movesTheChooserUnderTheCover()
    {
        Fixture f;
        f.trackZenity();
        f.state.switchDialog(folderEntry(QStringLiteral("/home/a/x\ty")));
        QVERIFY(f.state.isNavigating());
        CoverModel &cover = f.state.navigator().cover();
        QCOMPARE(cover.state(), CoverModel::State::shown);
        QCOMPARE(cover.frame(), QRect(96, 196, 608, 408));
        QCOMPARE(cover.name(), QStringLiteral("x\ty"));
        QCOMPARE(cover.path(), QStringLiteral("/home/a/x\ty"));
        const QString before = f.state.lastMessage();
        f.state.switchDialog(folderEntry(QStringLiteral("/elsewhere")));
        QCOMPARE(f.state.lastMessage(), before);
        f.front(3, kEditor, QStringLiteral("Editor"));
        f.state.tick();
        QVERIFY(f.state.activeDialog()); // frozen while navigating

        f.settle();
        QVERIFY(!f.state.isNavigating());
        QCOMPARE(f.zenity.typed, QStringLiteral("/home/a/x\ty/"));
        QCOMPARE(f.zenity.shownFolderName(), QStringLiteral("x\ty"));
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Đã chuyển Zenity tới: /home/a/x\ty"));
        QCOMPARE(cover.state(), CoverModel::State::fading);
        f.time.advance(CoverModel::kFade);
        QCOMPARE(cover.state(), CoverModel::State::hidden);
    }

    // The navigator finds the tracked dialog among the desktop's programs once for all its moves;
    // a dialog no longer showing, and one detection lets go of, are found again.
    void theTrackedDialogIsFoundOnceForItsMoves()
    {
        Fixture f;
        f.trackZenity();
        const int lookups = f.elements.applicationLookups();
        const auto move = [&](const QString &folder) {
            f.state.switchDialog(folderEntry(folder));
            f.settle();
            QCOMPARE(f.zenity.shown, folder);
        };
        move(QStringLiteral("/home/a/C"));
        QCOMPARE(f.elements.applicationLookups(), lookups + 1);
        move(QStringLiteral("/home/a/D"));
        move(QStringLiteral("/home/a/C"));
        QCOMPARE(f.elements.applicationLookups(), lookups + 1);

        f.zenity.window->set(ax::showing, false);
        move(QStringLiteral("/home/a/D"));
        QCOMPARE(f.elements.applicationLookups(), lookups + 2);
        f.zenity.window->set(ax::showing, true);

        f.front(3, kEditor, QStringLiteral("Editor"));
        f.tick();
        QVERIFY(!f.state.activeDialog());
        f.trackZenity();
        const int back = f.elements.applicationLookups();
        move(QStringLiteral("/home/a/C"));
        QCOMPARE(f.elements.applicationLookups(), back + 1);
    }

    // A Save dialog's name is put back after the folder shows; the move is over for the user
    // (cover gone, message said) as soon as the folder shows, not once the name has stayed.
    void aMoveEndsWhenTheFolderShowsBeforeTheNameIsPutBack()
    {
        Fixture f;
        const QString name = QStringLiteral("báo cáo.pdf");
        f.zenity.chooser->addChild(f.zenity.field); // a Save dialog shows its name field
        f.zenity.field->set(ax::value, name);
        QSemaphore nameBack;
        const auto letGo = qScopeGuard([&] { nameBack.release(1000); });
        f.zenity.field->onText([&](const QString &text) {
            f.zenity.typed = text;
            if (text == name)
                nameBack.acquire(); // the program is slow to take the name back
        });
        f.trackZenity();
        f.state.switchDialog(folderEntry(QStringLiteral("/home/a/C")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.isNavigating(), 10000);
        QCOMPARE(f.zenity.shownFolderName(), QStringLiteral("C"));
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Đã chuyển Zenity tới: /home/a/C"));
        QCOMPARE(f.state.navigator().cover().state(), CoverModel::State::fading);
        nameBack.release(1000);
        f.settle();
        QCOMPARE(axString(f.zenity.field, ax::value), std::optional<QString>(name));
    }

    void aMessageBoxOrARelativePathStopsTheMove()
    {
        Fixture f;
        f.trackZenity();
        f.state.navigateDialog(*f.state.activeDialog(), QStringLiteral("home/a"), [] {});
        QCOMPARE(f.state.lastMessage(),
                 QStringLiteral("“home/a” không phải thư mục thật (vd: Gần đây, Thùng rác, Mạng)."));
        QCOMPARE(f.state.navigator().cover().state(), CoverModel::State::hidden);

        f.zenity.showMessageBox();
        bool finished = false;
        f.state.navigateDialog(*f.state.activeDialog(), QStringLiteral("/home/a/C"), [&] { finished = true; });
        f.settle();
        QVERIFY(finished);
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Một hộp thông báo của Zenity đang chặn hộp thoại."));
        QVERIFY(f.zenity.typed.isEmpty());
    }

    // The pane's services: the windows grouped with their tabs, the permission check's counts,
    // and a report that stays Vietnamese in an English interface.
    void paneServices()
    {
        Fixture f;
        f.fileManager.setWindows(
            {{QStringLiteral("C"),
              QRect(0, 0, 800, 600),
              QStringLiteral("/home/a/C"),
              {{QStringLiteral("C"), {}, true, {}}, {QStringLiteral("D"), {}, false, QStringLiteral("/home/a/D")}}},
             {QStringLiteral("Gần đây"), QRect(900, 0, 400, 400), QStringLiteral("recent:///"), {}}});
        f.state.refreshFinderGroups();
        f.listed();
        QCOMPARE(f.state.finderGroups().size(), 2);
        QCOMPARE(f.state.finderGroups()[0].size(), 2);
        QCOMPARE(f.state.finderGroups()[0][1].path, QStringLiteral("/home/a/D"));
        QCOMPARE(f.state.finderGroups()[1][0].path, QString());
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Sẵn sàng."));

        f.state.checkFinderPermission();
        f.listed();
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Quyền trình quản lý file OK – báo 3 cửa sổ/tab, đọc được 3."));

        Loc::shared().setLanguage(AppLanguage::en);
        f.state.runDiagnostics();
        f.listed();
        const QString report = f.state.diagnostics();
        Loc::shared().setLanguage(AppLanguage::vi);
        QVERIFY2(report.contains(QStringLiteral("\nHộp thoại đang theo dõi: không có\n")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("Danh sách OK – trình quản lý file báo 3 cửa sổ/tab, đọc được 3.")));
        QVERIFY(report.contains(QStringLiteral("#3 “Gần đây” → (không có path) khung 900,0,1300,400")));
        QVERIFY(report.contains(QStringLiteral("Click chuột gần nhất: Chưa có click nào.")));

        // Nothing listed because the file manager does not run is said so, never "OK".
        f.fileManager.setWindows({});
        f.state.checkFinderPermission();
        f.listed();
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Trình quản lý file chưa chạy"));
        f.state.runDiagnostics();
        f.listed();
        QVERIFY(f.state.diagnostics().contains(QStringLiteral("Danh sách: trình quản lý file chưa chạy.")));
        f.windows.open(DesktopWindow{2, kThunar, QStringLiteral("Thunar"), QStringLiteral("C"), QRect(), true});
        f.state.checkFinderPermission();
        f.listed();
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Quyền trình quản lý file OK – báo 0 cửa sổ/tab, đọc được 0."));
        f.fileManager.setWindows(
            {{QStringLiteral("C"), QRect(0, 0, 800, 600), QStringLiteral("/home/a/C"), {}},
             {QStringLiteral("Gần đây"), QRect(900, 0, 400, 400), QStringLiteral("recent:///"), {}}});
        f.state.refreshFinderGroups();
        f.listed();

        f.fileManager.setUnavailableReason(QStringLiteral("bus gone"));
        f.state.checkFinderPermission();
        f.listed();
        QCOMPARE(f.state.finderGroups().size(), 2); // kept by the check
        f.state.refreshFinderGroups();
        f.listed();
        QVERIFY(f.state.finderGroups().isEmpty());
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Lỗi trợ năng trình quản lý file: bus gone"));
    }

    // Clicks on the file manager's windows are held only while a dialog is tracked; a taken one
    // moves the dialog to the clicked window's folder and never reaches the file manager.
    void aClickOnTheFileManagerMovesTheDialog()
    {
        Fixture f;
        constexpr DesktopWindowId thunar = 2;
        // The window list's frame holds the decorations, the tree's does not; the title names more.
        f.windows.open(DesktopWindow{thunar, kThunar, QStringLiteral("Thunar"), QStringLiteral("C - File Manager"),
                                     QRect(700, 0, 500, 500), false});
        f.fileManager.setWindows({{QStringLiteral("C"), QRect(702, 28, 496, 470), QStringLiteral("/home/a/C"), {}},
                                  {QStringLiteral("C"), QRect(0, 600, 300, 300), QStringLiteral("/other/C"), {}}});
        QVERIFY(f.keys.gatedWindows().isEmpty());
        QVERIFY(!f.state.tapActive());
        QVERIFY(f.keys.click(thunar, {900, 100})); // no dialog: the file manager gets it

        f.trackZenity();
        QCOMPARE(f.keys.gatedWindows(), QList<DesktopWindowId>{thunar});
        QVERIFY(f.state.tapActive());
        QVERIFY(!f.keys.click(thunar, {900, 100}));
        QVERIFY(f.state.isNavigating());
        QCOMPARE(f.state.lastDownPoint(), std::optional<QPoint>(QPoint(900, 100)));
        QCOMPARE(f.state.lastDownReason(), QStringLiteral("Có hộp thoại “Zenity”, khung mờ không hiện."));
        // A second press while the first still navigates reaches the file manager.
        QVERIFY(f.keys.click(thunar, {910, 100}));
        QCOMPARE(f.state.lastDownReason(), QStringLiteral("Bỏ qua: đang chuyển thư mục."));
        f.listed();
        f.settle();
        QVERIFY(!f.state.isNavigating());
        QCOMPARE(f.zenity.typed, QStringLiteral("/home/a/C/"));
        QCOMPARE(f.state.lastMessage(), QStringLiteral("Đã chuyển Zenity tới: /home/a/C"));
        QCOMPARE(f.state.lastClickInfo(),
                 QStringLiteral(
                     "Click: cửa sổ số 2, khung 700,0,1200,500, tiêu đề AX “C - File Manager”, tab được click “nil”, "
                     "AXDocument nil\n→ Chọn: /home/a/C"));
        QCOMPARE(f.keys.clicksReceived(thunar), 2);

        // Alt lets the click through; so does one near the dialog (its frame is 100,200 600x400).
        f.zenity.typed.clear();
        QVERIFY(f.keys.click(thunar, {900, 100}, Qt::AltModifier));
        QCOMPARE(f.state.lastDownReason(), QStringLiteral("Bỏ qua: đang giữ Alt."));
        QVERIFY(f.keys.click(thunar, {705, 300}));
        QVERIFY(f.state.lastDownReason().endsWith(QStringLiteral(" Click nằm trong hộp thoại – để hộp thoại xử lý.")));
        QVERIFY(f.zenity.typed.isEmpty());

        // The dialog gone, the gate is released.
        f.front(3, kEditor, QStringLiteral("Editor"));
        f.tick();
        QVERIFY(f.keys.gatedWindows().isEmpty());
        QVERIFY(!f.state.tapActive());
    }

    // Reads the listing again as the controller asks for it until the click's wait is over.
    static void readAgainUntilGivenUp(Fixture &f)
    {
        for (Seconds waited{}; f.state.isNavigating() && waited <= BrisknavState::kResolveWait;
             waited += BrisknavState::kResolvePoll) {
            f.time.advance(BrisknavState::kResolvePoll);
            f.listed();
        }
        f.settle();
    }

    // A window the listing does not know: the click is taken, the listing read again for a
    // while, then nothing moves, the message says why and the window comes forward as the click
    // would have brought it.
    void aClickOnAnUnknownWindowSaysWhy()
    {
        Fixture f;
        constexpr DesktopWindowId thunar = 2;
        f.windows.open(DesktopWindow{thunar, kThunar, QStringLiteral("Thunar"), QStringLiteral("Mystery"),
                                     QRect(700, 0, 500, 500), false});
        f.fileManager.setWindows({{QStringLiteral("C"), QRect(0, 0, 300, 300), QStringLiteral("/home/a/C"), {}},
                                  {QStringLiteral("D"), QRect(0, 0, 300, 300), QStringLiteral("/home/a/D"), {}}});
        f.trackZenity();
        QVERIFY(!f.keys.click(thunar, {900, 100}));
        f.listed();
        f.settle();
        QVERIFY(f.state.isNavigating()); // the file manager may still tell the window
        QCOMPARE(f.windows.activeWindow(), 1); // the dialog's
        readAgainUntilGivenUp(f);
        QVERIFY(!f.state.isNavigating());
        QVERIFY(f.zenity.typed.isEmpty());
        QVERIFY2(f.state.lastClickInfo().contains(QStringLiteral("\n→ LỖI: Không xác định được tab")),
                 qPrintable(f.state.lastClickInfo()));
        QVERIFY(
            f.state.lastMessage().startsWith(QStringLiteral("Không xác định được tab trình quản lý file vừa click.")));
        QCOMPARE(f.windows.activeWindow(), thunar);
    }

    // A file manager busy with a big folder answers a listing with none of its windows: the
    // click waits for the listing that holds the clicked window, and moves the dialog there.
    void aClickOnAWindowTheListingTellsLateMoves()
    {
        Fixture f;
        constexpr DesktopWindowId thunar = 2;
        f.windows.open(DesktopWindow{thunar, kThunar, QStringLiteral("Thunar"), QStringLiteral("C - File Manager"),
                                     QRect(700, 0, 500, 500), false});
        f.fileManager.setWindows({});
        f.trackZenity();
        QVERIFY(!f.keys.click(thunar, {900, 100}));
        f.listed();
        f.settle();
        QVERIFY(f.state.isNavigating());
        f.fileManager.setWindows({{QStringLiteral("C"), QRect(702, 28, 496, 470), QStringLiteral("/home/a/C"), {}}});
        readAgainUntilGivenUp(f);
        QCOMPARE(f.zenity.typed, QStringLiteral("/home/a/C/"));
        QVERIFY(!f.state.isNavigating());
    }

    // A file manager that stays busy past the click's wait: what it said of the window a while
    // ago moves the dialog, but only while the window still lies there under the same title.
    void aClickOnAWindowOfABusyFileManagerUsesWhatItLastSaid()
    {
        Fixture f;
        constexpr DesktopWindowId c = 2, d = 3;
        f.windows.open(DesktopWindow{c, kThunar, QStringLiteral("Thunar"), QStringLiteral("C - File Manager"),
                                     QRect(700, 0, 500, 500), false});
        f.windows.open(DesktopWindow{d, kThunar, QStringLiteral("Thunar"), QStringLiteral("D - File Manager"),
                                     QRect(700, 600, 500, 300), false});
        f.fileManager.setWindows({{QStringLiteral("C"), QRect(702, 28, 496, 470), QStringLiteral("/home/a/C"), {}},
                                  {QStringLiteral("D"), QRect(702, 628, 496, 270), QStringLiteral("/home/a/D"), {}}});
        f.trackZenity();
        QVERIFY(!f.keys.click(c, {900, 100}));
        f.listed();
        f.settle();
        QCOMPARE(f.zenity.typed, QStringLiteral("/home/a/C/"));

        // From now on the listing names no window in time.
        f.fileManager.setWindows({});
        // Each click is taken and waits the whole wait.
        const auto clickUntilGivenUp = [&](DesktopWindowId window, QPoint point) {
            f.zenity.typed.clear();
            f.trackZenity(); // a click that failed brought its window forward
            const bool taken = !f.keys.click(window, point);
            f.listed();
            readAgainUntilGivenUp(f);
            return taken && !f.state.isNavigating();
        };
        QVERIFY(clickUntilGivenUp(d, {900, 700}));
        QCOMPARE(f.zenity.typed, QStringLiteral("/home/a/D/"));

        // Renamed since: that window shows another folder now, which nothing has said.
        f.windows.open(DesktopWindow{d, kThunar, QStringLiteral("Thunar"), QStringLiteral("E - File Manager"),
                                     QRect(700, 600, 500, 300), false});
        QVERIFY(clickUntilGivenUp(d, {900, 700}));
        QVERIFY(f.zenity.typed.isEmpty());
        QVERIFY(f.state.lastMessage().startsWith(QStringLiteral("Không xác định được tab")));

        // Said too long ago.
        f.time.advance(FinderListing::kRememberedFor);
        QVERIFY(clickUntilGivenUp(c, {900, 100}));
        QVERIFY(f.zenity.typed.isEmpty());
    }

    // A desktop without a click gate: nothing is held and the pane can say why.
    void withoutAGateClicksPassAndTheReasonIsKept()
    {
        Fixture f;
        f.keys.setUnavailable(QStringLiteral("no gate here"));
        f.windows.open(
            DesktopWindow{2, kThunar, QStringLiteral("Thunar"), QStringLiteral("C"), QRect(700, 0, 500, 500), false});
        f.trackZenity();
        QVERIFY(!f.state.tapActive());
        QCOMPARE(f.state.clickProblem(), QStringLiteral("no gate here"));
        QVERIFY(f.keys.click(2, {900, 100}));
    }

    // A cover shown again while the last one fades stays up.
    void aFadeNeverHidesANewerCover()
    {
        test::ManualTime time;
        CoverModel cover;
        cover.hide(); // never shown: nothing
        QCOMPARE(cover.state(), CoverModel::State::hidden);
        cover.show(QString(), QStringLiteral("/a"), QRect(100, 200, 600, 400));
        QCOMPARE(cover.name(), QStringLiteral("/a"));
        cover.hide();
        time.advance(100ms);
        cover.show(QStringLiteral("b"), QStringLiteral("/b"), QRect(0, 0, 10, 10));
        time.advance(1s);
        QCOMPARE(cover.state(), CoverModel::State::shown);
        QCOMPARE(cover.name(), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(BrisknavStateTest)
#include "tst_BrisknavState.moc"
