#include "AtspiElements.h"
#include "DesktopSession.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "WindowList.h"

#include <QDir>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The text of the program's first text field; none when it has no field.
std::optional<QString> fieldText(AtspiElements &elements, qint64 pid)
{
    const AXElementRef field = axFind(elements.application(pid, 500ms), [](const AXElementRef &element) {
        return axString(element, ax::role) == QStringLiteral("AXTextField");
    });
    return field ? axString(field, ax::value) : std::nullopt;
}

} // namespace

// The program against two Thunar windows in a headless desktop (one session per process: libatspi
// keeps its first bus).
class ThunarWindowsSearchTest : public QObject
{
    Q_OBJECT
private slots:
    // With two Thunar windows, the panel opened by typing in the one in front starts in its
    // folder, takes a query with a space whole, selects in that window as its selection moves and
    // follows that window to another folder; Thunar keeps the keyboard and gets no new window.
    void twoThunarWindows()
    {
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::installX11();
        QVERIFY(desktop->isX11());
        const QDir home(session.home());
        for (const char *file : {"A/tai lieu 1.txt", "A/tai lieu 2.txt", "A/notes.txt", "B/bao cao.txt"})
            QVERIFY(test::writeFile(home.filePath(QString::fromUtf8(file)), "x"));
        QVERIFY(session.useThunarListView());
        const qint64 app = session.start(QStringLiteral(QB_PROGRAM));
        QVERIFY(app > 0);
        QVERIFY2(test::waitUntil([&] { return !session.shownWindows(app).isEmpty(); }, 30s),
                 qPrintable(session.log(app)));
        const auto thunarWindows = [&] {
            QList<DesktopWindowId> found;
            for (const DesktopWindow &window : windowList().windows())
                if (window.program == QLatin1String("Thunar") && !window.minimized)
                    found << window.id;
            return found;
        };
        const qint64 thunar = session.start(QStringLiteral("thunar"), {home.filePath(QStringLiteral("B"))});
        QVERIFY2(test::waitUntil([&] { return thunarWindows().size() == 1; }), qPrintable(session.log(thunar)));
        const DesktopWindowId windowB = thunarWindows().first();
        const qint64 second = session.start(QStringLiteral("thunar"), {home.filePath(QStringLiteral("A"))});
        QVERIFY2(test::waitUntil([&] { return thunarWindows().size() == 2; }), qPrintable(session.log(second)));
        const QList<DesktopWindowId> both = thunarWindows(); // read once: the new window comes to the front
        const DesktopWindowId windowA = both.at(both.first() == windowB ? 1 : 0);
        const auto activate = [&](DesktopWindowId window) {
            QVERIFY(windowList().activate(window).ok());
            QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == window; }));
        };
        activate(windowB);
        activate(windowA); // A is the window used last
        const auto key = [&](const QString &keys) {
            const ProcessResult typed
                = session.run(QStringLiteral("xdotool"),
                              QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")}
                                  + keys.split(QLatin1Char(' ')));
            QVERIFY2(typed.succeeded(), typed.output.constData());
        };
        AtspiElements elements;
        const auto panelShown = [&] { return fieldText(elements, app).has_value(); };
        // Until the program's tap has taken the window, a letter opens Thunar's own type-ahead.
        QVERIFY2(test::waitUntil(
                     [&] {
                         key(QStringLiteral("t"));
                         if (test::waitUntil(panelShown, 2s))
                             return true;
                         key(QStringLiteral("Escape"));
                         return false;
                     },
                     60s),
                 qPrintable(session.log(app)));
        key(QStringLiteral("a i space l i e u"));
        QVERIFY2(test::waitUntil([&] { return fieldText(elements, app) == QStringLiteral("tai lieu"); }, 10s),
                 qPrintable(fieldText(elements, app).value_or(QStringLiteral("no field"))));
        QCOMPARE(windowList().activeWindow(), windowA);

        // The selection moves to the second hit: Thunar's window A selects it, none is added.
        ThunarFileManager fileManager(elements);
        key(QStringLiteral("Down"));
        QVERIFY2(test::waitUntil(
                     [&] {
                         return fileManager.selection() == QStringList{home.filePath(QStringLiteral("A/tai lieu 2.txt"))};
                     },
                     20s),
                 qPrintable(fileManager.selection().join(u',') + QStringLiteral(" in ")
                            + fileManager.currentFolder().value_or(QStringLiteral("?")) + QLatin1Char('\n') + session.log(app)));
        QCOMPARE(fileManager.currentFolder(), home.filePath(QStringLiteral("A")));

        // Thunar's window goes up a folder: the panel follows it (its query starts again).
        key(QStringLiteral("alt+Up"));
        QVERIFY2(test::waitUntil([&] { return fieldText(elements, app) == QString(); }, 20s),
                 qPrintable(fieldText(elements, app).value_or(QStringLiteral("no field"))));
        QCOMPARE(fileManager.currentFolder(), QDir::cleanPath(home.path()));

        // Moving through folders from the panel drives that same window.
        key(QStringLiteral("B Return")); // the folder B, found and entered
        QVERIFY(test::waitUntil([&] { return fileManager.currentFolder() == home.filePath(QStringLiteral("B")); }, 20s));
        key(QStringLiteral("Left Right Left"));
        QVERIFY2(test::waitUntil([&] { return fileManager.currentFolder() == QDir::cleanPath(home.path()); }, 20s),
                 qPrintable(fileManager.currentFolder().value_or(QStringLiteral("no folder"))));
        QTest::qWait(3000); // anything the keys set off has happened by now
        QCOMPARE(thunarWindows().size(), 2);
        QCOMPARE(windowList().activeWindow(), windowA);
        QVERIFY(panelShown());
        key(QStringLiteral("x"));
        QVERIFY2(test::waitUntil([&] { return fieldText(elements, app) == QStringLiteral("x"); }, 10s),
                 qPrintable(fieldText(elements, app).value_or(QStringLiteral("no field")) + QStringLiteral(", active window ")
                            + QString::number(windowList().activeWindow()) + QLatin1Char('\n') + session.log(app)));
        key(QStringLiteral("Escape"));
        QVERIFY2(test::waitUntil([&] { return !panelShown(); }, 20s), qPrintable(session.log(app)));
        session.end(second);
        session.end(thunar);
        session.end(app);
    }
};

QTEST_GUILESS_MAIN(ThunarWindowsSearchTest)
#include "tst_ThunarWindowsSearch.moc"
