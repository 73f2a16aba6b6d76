#include "AppSettings.h"
#include "AtspiElements.h"
#include "ContentViewFileManager.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "DockPanel.h"
#include "FileManagerRouter.h"
#include "InputMonitor.h"
#include "Permissions.h"
#include "PlatformDesktop.h"
#include "PreviewContentView.h"
#include "PreviewPanel.h"
#include "PreviewPanelHost.h"
#include "StandInPreviewPanel.h"
#include "SwitcherContentView.h"
#include "SwitcherPanel.h"
#include "TallowinController.h"
#include "TallowinSettingsView.h"
#include "ThunarFileManager.h"
#include "WindowCard.h"
#include "WindowInfo.h"
#include "WindowList.h"
#include "WindowLoader.h"
#include "WindowManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The file managers whose tabs the Dock previews split into cards, behind one bridge as the
// program has them.
struct TabbedFileManagers {
    explicit TabbedFileManagers(AtspiElements &elements)
        : thunar(elements)
        , nemo(ContentViewFileManager::nemo(), elements)
        , caja(ContentViewFileManager::caja(), elements)
        , router({{thunar.program().windowClass, &thunar},
                  {nemo.program().windowClass, &nemo},
                  {caja.program().windowClass, &caja}})
    {
        setFileManagerBridge(&router);
    }
    ~TabbedFileManagers() { setFileManagerBridge(nullptr); }
    ThunarFileManager thunar;
    ContentViewFileManager nemo;
    ContentViewFileManager caja;
    FileManagerRouter router;
};

bool showsSomething(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            colours.insert(image.pixel(x, y));
    return colours.size() > 4;
}

} // namespace

// The Dock previews against a real panel (tint2) and file managers in a headless session:
// resting the pointer on Thunar's taskbar button asks for a preview of Thunar's windows, the
// window's thumbnail shows its content, and in each file manager whose tabs are read a second
// tab gives a record of its own.
// The Alt+Tab switcher against openbox: refused while openbox binds Alt+Tab, working once it no
// longer does.
class DockDesktopTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;

    ProcessResult xdotool(const QStringList &arguments) { return m_session->run(QStringLiteral("xdotool"), arguments); }

    static QStringList usageTexts(const TallowinSettingsView &pane)
    {
        QStringList texts;
        for (const auto &[keys, text] : pane.usageRows())
            texts << text;
        return texts;
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
    }
    // Waits for a window of the process, or of the program class for a program that names no
    // process (xmessage).
    std::optional<DesktopWindow> windowOf(qint64 pid, const QString &program = {})
    {
        std::optional<DesktopWindow> window;
        test::waitUntil([&] {
            for (const DesktopWindow &listed : windowList().windows())
                if (program.isEmpty() ? listed.pid == pid : listed.program.compare(program, Qt::CaseInsensitive) == 0)
                    window = listed;
            return window.has_value();
        });
        return window;
    }

    void cleanupTestCase()
    {
        setDesktopElements(nullptr);
        m_desktop.reset();
        m_session.reset();
    }

    void hoveringThunarsButtonPreviewsItsWindow()
    {
        AtspiElements elements;
        setDesktopElements(&elements);
        const QString folder = QDir(m_session->home()).filePath(QStringLiteral("Ảnh"));
        QVERIFY(QDir().mkpath(folder));
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder});
        std::optional<DesktopWindow> window;
        QVERIFY2(test::waitUntil([&] {
                     for (const DesktopWindow &listed : windowList().windows())
                         if (listed.pid == thunar)
                             window = listed;
                     return window.has_value();
                 }),
                 qPrintable(m_session->log(thunar)));

        // Thunar's button on tint2's taskbar.
        std::optional<TaskbarButton> button;
        QVERIFY(test::waitUntil(
            [&] {
                for (const QRect &zone : dockPanel().zones())
                    for (int x = zone.left(); x <= zone.right() && !button; x += 6)
                        if (auto found = dockPanel().buttonAt({x, zone.center().y()});
                            found && found->window == window->id)
                            button = found;
                return button.has_value();
            },
            10s));

        DefaultsStore store(QDir(m_session->home()).filePath(QStringLiteral("settings/defaults.plist")));
        AppSettings settings(store);
        test::StandInPreviewPanel panel;
        TallowinController controller(settings);
        controller.setPanel(&panel);
        controller.applySettings();
        QVERIFY2(controller.isRunning(), qPrintable(controller.unavailableReason()));

        // Onto the button with relative moves (absolute test moves make no raw pointer events),
        // then resting there.
        const QPoint target = button->frame.center();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(target.x() - 8), QString::number(target.y())})
                    .succeeded());
        QStringList nudges;
        for (int step = 0; step < 4; ++step)
            nudges << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QStringLiteral("2")
                   << QStringLiteral("0");
        QVERIFY(xdotool(nudges).succeeded());
        QVERIFY(test::waitUntil([&] { return panel.shows > 0; }, 15s));
        QCOMPARE(panel.item.window, window->id);
        QCOMPARE(panel.item.pid, thunar);
        std::shared_ptr<WindowInfo> record;
        for (const auto &shown : std::as_const(panel.windows))
            if (shown->ownerWindow() == window->id)
                record = shown;
        QVERIFY(record);
        QCOMPARE(record->pid(), thunar);
        QVERIFY2(record->title().contains(QStringLiteral("Ảnh")), qPrintable(record->title()));
        QVERIFY(test::waitUntil([&] { return showsSomething(record->image()); }, 10s));
        QVERIFY(record->image().width() <= 420 && record->image().height() <= 420);
        controller.stop();
        m_session->end(thunar);
    }

    void aFileManagerWindowsTabsAreCardsOfTheirOwn_data()
    {
        QTest::addColumn<test::SessionFileManager>("fileManager");
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            if (fileManager.readsTabs)
                QTest::newRow(qPrintable(fileManager.name)) << fileManager;
    }
    // A second tab: the file manager's tree shows both, each becomes a record of its own with the
    // program's icon, only the selected one carries the window, and focusing the other record
    // brings its tab to the front.
    void aFileManagerWindowsTabsAreCardsOfTheirOwn()
    {
        QFETCH(test::SessionFileManager, fileManager);
        AtspiElements elements;
        setDesktopElements(&elements);
        TabbedFileManagers fileManagers(elements);
        const QString folder = QDir(m_session->home()).filePath(QStringLiteral("Ảnh"));
        QVERIFY(QDir().mkpath(folder));
        const qint64 pid = m_session->startFileManager(fileManager, folder);
        const auto endFileManager = qScopeGuard([&] { m_session->end(pid); });
        const std::optional<DesktopWindow> window = windowOf(pid);
        QVERIFY2(window, qPrintable(m_session->log(pid)));
        const DockItemInfo item{window->program, fileManager.name, pid, QRect(300, 560, 120, 30), window->id};

        QVERIFY(windowList().activate(window->id).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == window->id; }, 10s));
        // The keys go where the keyboard focus is: wait until the file manager has it.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->id),
                         QStringLiteral("key"), QStringLiteral("ctrl+t")})
                    .succeeded());
        WindowManager::Listing listing = QList<WindowFields>{};
        QVERIFY(test::waitUntil([&] {
            listing = WindowManager::windowsForApp(item);
            return listing.ok() && listing->size() == 2;
        }));
        QList<int> carrying;
        for (int i = 0; i < listing->size(); ++i) {
            const WindowFields &tab = listing->at(i);
            QVERIFY(tab.tabElement);
            QCOMPARE(tab.ownerWindow, window->id);
            QCOMPARE(tab.title, QStringLiteral("Ảnh"));
            if (tab.windowID == window->id)
                carrying << i;
            // The card and the panel's header show the program's icon.
            QVERIFY(!WindowInfo::make(tab)->appIcon().isNull());
        }
        QCOMPARE(carrying.size(), 1);

        // The card of the tab in the back brings that tab to the front.
        const int back = 1 - carrying.first();
        QVERIFY(WindowManager::focus(listing->at(back)).ok());
        QVERIFY(test::waitUntil([&] {
            listing = WindowManager::windowsForApp(item);
            return listing.ok() && listing->size() == 2 && listing->at(back).windowID == window->id;
        }));
        setDesktopElements(nullptr);
    }

    // The real preview panel: a card for Thunar's window, and clicking it brings that window to
    // the front over another program's.
    void previewCardFocusesThunarsWindow()
    {
        AtspiElements elements;
        setDesktopElements(&elements);
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {m_session->home()});
        const std::optional<DesktopWindow> window = windowOf(thunar);
        QVERIFY2(window, qPrintable(m_session->log(thunar)));
        const qint64 other = m_session->start(QStringLiteral("xmessage"), {QStringLiteral("other")});
        const std::optional<DesktopWindow> otherWindow = windowOf(other, QStringLiteral("xmessage"));
        QVERIFY(otherWindow);
        QVERIFY(windowList().activate(otherWindow->id).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == otherWindow->id; }, 10s));

        DefaultsStore store(QDir(m_session->home()).filePath(QStringLiteral("settings/panel.plist")));
        AppSettings settings(store);
        WindowLoader loader;
        PreviewPanel panel(loader, settings);
        const DockItemInfo item{window->program, QStringLiteral("Thunar"), thunar, QRect(300, 560, 120, 30),
                                window->id};
        std::optional<DesktopResult<WindowRecords>> listing;
        loader.list(item, [&](DesktopResult<WindowRecords> result) { listing = std::move(result); });
        loader.drain();
        QVERIFY(listing && listing->ok());
        panel.show(item, listing->value());
        QVERIFY(panel.visibleFrame());
        WindowCard *card = nullptr;
        for (WindowCard *shown : panel.view()->cards())
            if (shown->window()->ownerWindow() == window->id)
                card = shown;
        QVERIFY(card);
        QCOMPARE(card->window()->pid(), thunar);

        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        loader.drain();
        QVERIFY(!panel.visibleFrame());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == window->id; }, 10s));
        m_session->end(other);
        m_session->end(thunar);
    }

    // While openbox binds Alt+Tab the switcher says so and the pane words its rows for that; with
    // the binding gone, a real Alt+Tab held shows the switcher and letting Alt go brings the
    // window behind to the front.
    void theSwitcherTakesAltTabOnceTheWindowManagerLetsGo()
    {
        const qint64 back
            = m_session->start(QStringLiteral("xmessage"),
                               {QStringLiteral("-geometry"), QStringLiteral("320x160+60+60"), QStringLiteral("-name"),
                                QStringLiteral("behind"), QStringLiteral("behind")});
        const std::optional<DesktopWindow> behind = windowOf(back, QStringLiteral("xmessage"));
        QVERIFY(behind);
        const qint64 front = m_session->start(
            QStringLiteral("xmessage"),
            {QStringLiteral("-geometry"), QStringLiteral("320x160+420+60"), QStringLiteral("front")});
        std::optional<DesktopWindow> inFront;
        QVERIFY(test::waitUntil([&] {
            for (const DesktopWindow &listed : windowList().windows())
                if (listed.program.compare(QStringLiteral("xmessage"), Qt::CaseInsensitive) == 0
                    && listed.id != behind->id)
                    inFront = listed;
            return inFront.has_value();
        }));
        QVERIFY(windowList().activate(inFront->id).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == inFront->id; }, 10s));

        DefaultsStore store(QDir(m_session->home()).filePath(QStringLiteral("settings/switcher.plist")));
        AppSettings settings(store);
        settings.setValue(AppSettings::Key::tlPreviewEnabled, false);
        TallowinController controller(settings);
        SwitcherPanel panel(controller.switcher().state());
        controller.switcher().setPanel(&panel);
        // The panel goes first: the controller must not reach it afterwards.
        const auto unsetPanel = qScopeGuard([&] { controller.switcher().setPanel(nullptr); });
        Permissions permissions;
        permissions.setSource([] { return PermissionState{true, true, true}; });
        permissions.refresh();
        TallowinSettingsView pane(settings, controller, permissions);

        controller.applySettings();
        QVERIFY(!controller.isSwitcherRunning());
        QVERIFY2(controller.switcherUnavailableReason().contains(QStringLiteral("Alt+Tab")),
                 qPrintable(controller.switcherUnavailableReason()));
        QCOMPARE(usageTexts(pane).first(), QStringLiteral("Trình quản lý cửa sổ giữ phím này cho bộ chuyển của nó"));

        QVERIFY(m_session->freeAltTab());
        // openbox lets go of its grabs once it has read the new configuration; the switcher takes
        // the key on its own, without being switched off and on.
        QVERIFY(test::waitUntil([&] { return controller.isSwitcherRunning(); },
                                std::chrono::seconds(int(TallowinController::kSwitcherRetryInterval.count()) + 30)));
        QVERIFY(controller.switcherUnavailableReason().isEmpty());
        QCOMPARE(usageTexts(pane).first(), QStringLiteral("Nhấn nhả nhanh: về cửa sổ dùng gần nhất"));

        QVERIFY(
            xdotool({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("key"), QStringLiteral("Tab")})
                .succeeded());
        QVERIFY(test::waitUntil([&] { return panel.isVisible(); }, 10s));
        const SwitcherState &state = controller.switcher().state();
        QVERIFY(state.windows().size() >= 2);
        QCOMPARE(state.windows().first()->windowID(), inFront->id);
        QCOMPARE(state.selectedWindow()->windowID(), behind->id);
        QCOMPARE(panel.view()->cards().size(), state.windows().size());
        // The watchdog sees Alt held while the keyboard is grabbed, so it keeps the session.
        QVERIFY(inputMonitor().currentState().modifiers.testFlag(Qt::AltModifier));
        QVERIFY(controller.switcher().isActive());

        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}).succeeded());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == behind->id; }, 10s));
        QVERIFY(!panel.isVisible());
        QVERIFY(!controller.switcher().isActive());
        controller.stop();
        m_session->end(front);
        m_session->end(back);
    }
};

QTEST_MAIN(DockDesktopTest)
#include "tst_DockDesktop.moc"
