// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AXElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// Every name and text of the program's windows, read through its interface tree as a screen
// reader does; none while it is not on the accessibility bus.
QStringList shownTexts(AtspiElements &elements)
{
    QStringList texts;
    const AXElementRef program = elements.applicationNamed(QStringLiteral("quillbrook"), 2s);
    if (!program)
        return texts;
    axFind(
        program,
        [&](const AXElementRef &element) {
            for (const QString &attribute : {ax::title, ax::value}) {
                const std::optional<QString> text = axString(element, attribute);
                if (text && !text->isEmpty())
                    texts << *text;
            }
            return false;
        },
        40, 4000);
    return texts;
}

// Clicks the middle of the program's element titled `title`; false when none is shown.
bool clickTitled(const test::DesktopSession &session, AtspiElements &elements, const QString &title)
{
    const AXElementRef program = elements.applicationNamed(QStringLiteral("quillbrook"), 2s);
    const AXElementRef entry
        = program ? axFind(program, [&](const AXElementRef &element) { return axString(element, ax::title) == title; },
                           40, 4000)
                  : nullptr;
    const QRectF frame = entry ? axFrame(entry).value_or(QRectF()) : QRectF();
    if (frame.isEmpty())
        return false;
    const QPoint centre = frame.center().toPoint();
    session.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                            QString::number(centre.x()), QString::number(centre.y()),
                                            QStringLiteral("click"), QStringLiteral("1")});
    // Away from it, so the next click is a click of its own.
    session.run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("5"), QStringLiteral("5")});
    return true;
}

} // namespace

// A tray host of a Wayland desktop as the D-Bus status-notifier protocol has it: programs register
// their tray items with it, and a click on an item is a call of the item's Activate.
class TrayHost : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit TrayHost(const QString &busAddress)
        : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("tray-host")))
    {
        m_registered = m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                                | QDBusConnection::ExportAllSignals)
            && m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    bool isRegistered() const { return m_registered; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    // A left click on the item, as "service" or "service/path".
    bool click(const QString &item)
    {
        const qsizetype slash = item.indexOf(QLatin1Char('/'));
        const QString service = slash < 0 ? item : item.left(slash);
        const QString path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
        QDBusMessage activate = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.StatusNotifierItem"),
                                                               QStringLiteral("Activate"));
        activate << 10 << 10;
        // Sent without waiting, as a tray host does: the program may ask the host back meanwhile.
        return m_bus.send(activate);
    }

public slots:
    void RegisterStatusNotifierItem(const QString &item, const QDBusMessage &message)
    {
        m_items << (item.startsWith(QLatin1Char('/')) ? message.service() + item : item);
        emit StatusNotifierItemRegistered(m_items.constLast());
    }
    void RegisterStatusNotifierHost(const QString &) { }

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_items;
};

// The program in a Wayland session (weston with Xwayland), both ways it can run there. With no
// tray host it opens its settings window on the General pane. On Xwayland its X11 back end sees
// only X11 programs, natively it sees none: no tile claims a feature reads the programs in front.
// Keys are typed in sway's session, whose seat has a keyboard (headless weston's has none).
class WaylandSessionTest : public QObject
{
    Q_OBJECT
private slots:
    // One session per process (libatspi keeps its first bus): each runs in a process of its own.
    void onXwayland() { generalPaneClaimsOnlyWhatRuns({}, QStringLiteral("Chỉ với chương trình X11")); }
    void onWayland()
    {
        generalPaneClaimsOnlyWhatRuns({QStringLiteral("QT_QPA_PLATFORM=wayland")}, QStringLiteral("Cần phiên X11"));
    }

    // The quick-search panel opened from the tray, as a user of a Wayland desktop does, by the
    // program running natively on Wayland follows Thunar running natively too: the folder is read
    // through the accessibility bus, which knows no display server, and its files are listed.
    // Thunar is moved to a folder and its selection set and read the same way.
    void followsWaylandFileManager()
    {
        test::DesktopSession session(test::DesktopSession::Kind::wayland);
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        TrayHost tray(session.busAddress());
        QVERIFY(tray.isRegistered());
        const QString folder = session.home() + QStringLiteral("/Thư mục Wayland");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/ghi-chu-wayland.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(session.useThunarListView());
        const qint64 thunar = session.start(QStringLiteral("thunar"), {folder}); // GDK_BACKEND=wayland
        QVERIFY(thunar > 0);
        AtspiElements elements;
        QVERIFY2(test::waitUntil([&] { return elements.application(thunar, 2s) != nullptr; }, 60s),
                 qPrintable(session.log(thunar)));
        QVERIFY2(!session.hasWindow(thunar), "Thunar runs on Xwayland, not natively");
        const qint64 app
            = session.start(QStringLiteral("env"), {QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral(QB_PROGRAM)});
        QVERIFY(app > 0);
        QVERIFY2(test::waitUntil([&] { return !tray.items().isEmpty(); }, 60s), qPrintable(session.log(app)));
        QVERIFY(tray.click(tray.items().constFirst()));
        QStringList texts;
        const bool follows = test::waitUntil(
            [&] {
                texts = shownTexts(elements);
                return texts.contains(QStringLiteral("ghi-chu-wayland.txt"))
                    && texts.contains(QStringLiteral("Thư mục Wayland"));
            },
            60s);
        QVERIFY2(follows, qPrintable(texts.join(QLatin1Char('|')) + QLatin1Char('\n') + session.log(app)));

        // Moved to another folder and its selection set and read, through the same bus.
        const QString other = folder + QStringLiteral("/Con");
        QVERIFY(QDir().mkpath(other));
        QFile chosen(other + QStringLiteral("/chon.txt"));
        QVERIFY(chosen.open(QIODevice::WriteOnly));
        chosen.close();
        ThunarFileManager fileManager(elements);
        QVERIFY(fileManager.goToFolder(other));
        QVERIFY(test::waitUntil([&] { return fileManager.currentFolder() == other; }, 30s));
        QVERIFY(test::waitUntil([&] { return fileManager.selectItem(QStringLiteral("chon.txt")); }, 30s));
        QStringList selected;
        QVERIFY2(test::waitUntil([&] { return (selected = fileManager.selection()) == QStringList{chosen.fileName()}; }, 30s),
                 qPrintable(selected.join(QLatin1Char('|'))));
        QVERIFY(session.isRunning(thunar));
        session.end(app);
        session.end(thunar);
    }

    // The same, driven from the panel as a user does on a Wayland desktop with a keyboard (sway):
    // opened from the tray, a query typed into it, Return on a folder moves Thunar there, Down
    // moves the selection and Ctrl+Return selects the file in Thunar. Both run natively; Thunar
    // is read back through the accessibility bus.
    void panelDrivesWaylandFileManager()
    {
        test::DesktopSession session(test::DesktopSession::Kind::sway);
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        TrayHost tray(session.busAddress());
        QVERIFY(tray.isRegistered());
        const QString folder = session.home() + QStringLiteral("/Thư mục Wayland");
        const QString inner = folder + QStringLiteral("/Con");
        QVERIFY(QDir().mkpath(inner));
        for (const QString &path : {folder + QStringLiteral("/ghi-chu-wayland.txt"), inner + QStringLiteral("/chon-1.txt"),
                                    inner + QStringLiteral("/chon-2.txt")})
            QVERIFY(test::writeFile(path, "x"));
        QVERIFY(session.useThunarListView());
        const qint64 thunar = session.start(QStringLiteral("thunar"), {folder});
        QVERIFY(thunar > 0);
        AtspiElements elements;
        QVERIFY2(test::waitUntil([&] { return elements.application(thunar, 2s) != nullptr; }, 60s),
                 qPrintable(session.log(thunar)));
        QVERIFY2(test::waitUntil([&] { return session.waylandWindowPids().contains(thunar); }),
                 "Thunar shows no native Wayland window");
        const qint64 app = session.start(QStringLiteral(QB_PROGRAM)); // QT_QPA_PLATFORM=wayland
        QVERIFY(app > 0);
        QVERIFY2(test::waitUntil([&] { return !tray.items().isEmpty(); }, 60s), qPrintable(session.log(app)));
        QVERIFY(tray.click(tray.items().constFirst()));
        QStringList texts;
        const auto shows = [&](const QStringList &wanted, const QStringList &unwanted = {}) {
            return test::waitUntil(
                [&] {
                    texts = shownTexts(elements);
                    return std::all_of(wanted.begin(), wanted.end(), [&](const QString &t) { return texts.contains(t); })
                        && std::none_of(unwanted.begin(), unwanted.end(), [&](const QString &t) { return texts.contains(t); });
                },
                60s);
        };
        const auto shown = [&] { return qPrintable(texts.join(QLatin1Char('|')) + QLatin1Char('\n') + session.log(app)); };
        QVERIFY2(shows({QStringLiteral("ghi-chu-wayland.txt"), QStringLiteral("Con")}), shown());
        QVERIFY2(test::waitUntil([&] { return session.waylandWindowPids().contains(app); }), "the panel is no native window");
        QVERIFY(session.focus(app));

        QVERIFY(session.typeText(QStringLiteral("con")));
        QVERIFY2(shows({QStringLiteral("Con")}, {QStringLiteral("ghi-chu-wayland.txt")}), shown());
        QVERIFY(session.pressKey(QStringLiteral("Return")));
        ThunarFileManager fileManager(elements);
        std::optional<QString> thunarFolder;
        QVERIFY2(test::waitUntil([&] { return (thunarFolder = fileManager.currentFolder()) == inner; }, 30s),
                 qPrintable(thunarFolder.value_or(QStringLiteral("-"))));

        QVERIFY2(shows({QStringLiteral("chon-1.txt"), QStringLiteral("chon-2.txt")}), shown());
        QVERIFY(session.typeText(QStringLiteral("chon")));
        QVERIFY2(shows({QStringLiteral("chon-1.txt"), QStringLiteral("chon-2.txt")}), shown());
        QVERIFY(session.pressKey(QStringLiteral("Down")));
        QVERIFY(session.pressKey(QStringLiteral("Return"), {QStringLiteral("ctrl")}));
        QStringList selected;
        QVERIFY2(test::waitUntil(
                     [&] { return (selected = fileManager.selection()) == QStringList{inner + QStringLiteral("/chon-2.txt")}; },
                     30s),
                 qPrintable(selected.join(QLatin1Char('|'))));
        QCOMPARE(fileManager.currentFolder(), std::optional<QString>(inner));
        // Ctrl+Return leaves the panel for the file manager.
        QVERIFY2(shows({}, {QStringLiteral("chon-1.txt")}), shown());
        QVERIFY(session.isRunning(app));
        QVERIFY(session.isRunning(thunar));
        session.end(app);
        session.end(thunar);
    }

    // Each pane of a feature that reads other programs says, on Xwayland, that it reaches the X11
    // programs only. Xvfb stands in for Xwayland (the session's variables say Wayland) so that
    // the sidebar can be clicked: a headless weston has no pointer.
    void panesSayWhatTheyReach()
    {
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const QStringList wayland{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-9"),
                                  QStringLiteral(QB_PROGRAM)};
        const qint64 app = session.start(QStringLiteral("env"), wayland);
        QVERIFY(app > 0);
        QVERIFY2(test::waitUntil([&] { return !session.shownWindows(app).isEmpty(); }, 60s), qPrintable(session.log(app)));
        // A second start brings the settings window, on the General pane.
        const qint64 again = session.start(QStringLiteral("env"), wayland);
        AtspiElements elements;
        QStringList texts;
        QVERIFY2(test::waitUntil(
                     [&] {
                         texts = shownTexts(elements);
                         return texts.contains(QStringLiteral("Chỉ với chương trình X11"));
                     },
                     60s),
                 qPrintable(texts.join(QLatin1Char('|')) + session.log(app) + session.log(again)));
        const QString note = QStringLiteral(
            "Chỉ làm việc với chương trình X11: trình quản lý file của phiên này là chương trình Wayland, chương trình "
            "không thấy được cửa sổ, chuột và phím của nó.");
        for (const QString &pane :
             {QStringLiteral("Tallowin"), QStringLiteral("Brisknav"), QStringLiteral("Drop Shelf"),
              QStringLiteral("Donut chuyển đổi")}) {
            QVERIFY2(clickTitled(session, elements, pane), qPrintable(pane));
            const bool said = test::waitUntil(
                [&] {
                    texts = shownTexts(elements);
                    return texts.contains(note);
                },
                30s);
            QVERIFY2(said, qPrintable(pane + QLatin1Char(':') + texts.join(QLatin1Char('|'))));
            // The General pane again, so the next pane's note is known to be read anew.
            QVERIFY(clickTitled(session, elements, QStringLiteral("Chung")));
            QVERIFY(test::waitUntil([&] { return !shownTexts(elements).contains(note); }, 30s));
        }
        session.end(app);
    }

    // An Open dialog of a program running natively on Wayland is read through the accessibility
    // bus as on X11: its chooser is found in the program's tree.
    void readsWaylandDialogTree()
    {
        test::DesktopSession session(test::DesktopSession::Kind::wayland);
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const qint64 dialog = session.start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        QVERIFY(dialog > 0);
        AtspiElements elements;
        AXElementRef chooser;
        QVERIFY2(test::waitUntil(
                     [&] {
                         const AXElementRef program = elements.application(dialog, 2s);
                         chooser = program ? axFind(program,
                                                    [](const AXElementRef &element) {
                                                        return axString(element, ax::roleName)
                                                            == QLatin1String("file chooser");
                                                    })
                                           : nullptr;
                         return chooser != nullptr;
                     },
                     60s),
                 qPrintable(session.log(dialog)));
        QVERIFY2(!session.hasWindow(dialog), "the dialog runs on Xwayland, not natively");
        session.end(dialog);
    }

private:
    void generalPaneClaimsOnlyWhatRuns(QStringList environment, const QString &reach)
    {
        test::DesktopSession session(test::DesktopSession::Kind::wayland);
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const qint64 app = session.start(QStringLiteral("env"), environment << QStringLiteral(QB_PROGRAM));
        QVERIFY(app > 0);
        AtspiElements elements;
        QStringList texts;
        const bool shown = test::waitUntil(
            [&] {
                texts = shownTexts(elements);
                return texts.contains(reach);
            },
            90s);
        QVERIFY2(shown, qPrintable(texts.join(QLatin1Char('|')) + QLatin1Char('\n') + session.log(app)));
        const QStringList claims{
            QStringLiteral("Preview Dock + Alt+Tab đang bật"), QStringLiteral("Preview Dock đang bật"),
            QStringLiteral("Alt+Tab đang bật"), QStringLiteral("Lắc chuột khi kéo file để mở kệ"),
            QStringLiteral("Giữ Shift hoặc Alt khi kéo file"), QStringLiteral("Thiếu quyền Trợ năng")};
        for (const QString &claim : claims)
            QVERIFY2(!texts.contains(claim), qPrintable(claim + QLatin1String(" in ") + texts.join(QLatin1Char('|'))));
        QVERIFY(session.isRunning(app));
        session.end(app);
    }
};

QTEST_GUILESS_MAIN(WaylandSessionTest)
#include "tst_WaylandSession.moc"
