#include "EventTapManager.h"
#include "SearchFixture.h"
#include "SimElement.h"
#include "SimElements.h"
#include "SimKeyboard.h"
#include "SimWindows.h"
#include "ThreadName.h"

#include <QTest>

using namespace qb;

namespace {

constexpr qint64 kFileManagerPid = 4242;
constexpr qint64 kEditorPid = 5151;
constexpr qint64 kOwnPid = 7000;
constexpr DesktopWindowId kFileManagerWindow = 11;
constexpr DesktopWindowId kEditorWindow = 22;

// The key tap on the simulated desktop: a file-manager window, another program's window, and
// the controller of the search fixture.
struct TapFixture : test::SearchFixture {
    SimKeyboard keyboard;
    SimWindows windows;
    SimElements elements;
    EventTapManager tap{services(true)};

    EventTapManager::Services services(bool announced)
    {
        EventTapManager::Services services{keyboard, windows, elements, isReadableFileManager, kOwnPid};
        if (announced)
            services.activation = &windows.activation();
        return services;
    }
    TapFixture()
    {
        settings.setValue(AppSettings::Key::qsStartLocation, QSStartLocation::home);
        windows.open(
            {kEditorWindow, kEditorPid, QStringLiteral("Mousepad"), QStringLiteral("notes"), {0, 0, 400, 300}});
        windows.open(
            {kFileManagerWindow, kFileManagerPid, QStringLiteral("Thunar"), QStringLiteral("Home"), {0, 0, 800, 600}});
        tap.setController(&controller);
    }
    void focusFileManager()
    {
        QVERIFY(windows.activate(kFileManagerWindow).ok());
        tap.followFrontWindowNow();
        QCOMPARE(keyboard.interceptedWindow(), kFileManagerWindow);
    }
    // True when the file manager received the key.
    bool type(Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers = {})
    {
        const bool received = keyboard.type(kFileManagerWindow, {key, modifiers}, text);
        QCoreApplication::sendPostedEvents();
        settle();
        return received;
    }
    void focusTextField(const QString &role)
    {
        auto field = SimElement::make();
        field->set(ax::role, role);
        elements.setFocusedElement(kFileManagerPid, field);
    }
};

} // namespace

class EventTapManagerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); }

    // Without input access nothing starts; a retry comes every 2 s until access is there.
    void retriesUntilInputAccess()
    {
        TapFixture f;
        f.keyboard.setUnavailable(QStringLiteral("no keyboard access"));
        f.tap.start();
        QVERIFY(!f.tap.isRunning());
        QVERIFY(f.tap.retryScheduled());
        f.time.advance(1.9s);
        QVERIFY(!f.tap.isRunning());
        f.time.advance(200ms); // the retry still finds no access and schedules the next
        QVERIFY(!f.tap.isRunning());
        QVERIFY(f.tap.retryScheduled());
        f.keyboard.setUnavailable(QString());
        f.time.advance(2s);
        QVERIFY(f.tap.isRunning());
        QVERIFY(!f.tap.retryScheduled());
        QCOMPARE(f.tap.tapThread()->objectName(), shortThreadName(EventTapManager::threadName));
        QVERIFY(f.tap.tapThread()->isRunning());
        f.tap.start(); // a second start keeps the one thread
        QVERIFY(f.tap.isRunning());
    }

    // Access granted while the tap waits: the start that announces it runs the tap at once, and
    // the retry still pending adds no second thread. Both the keyboard and the reading of
    // other programs' trees count as access.
    void startsWhenAccessIsGranted_data()
    {
        QTest::addColumn<bool>("keyboardMissing");
        QTest::addColumn<bool>("trustMissing");
        QTest::newRow("keyboard") << true << false;
        QTest::newRow("trust") << false << true;
        QTest::newRow("both") << true << true;
    }
    void startsWhenAccessIsGranted()
    {
        QFETCH(bool, keyboardMissing);
        QFETCH(bool, trustMissing);
        TapFixture f;
        bool trusted = !trustMissing;
        EventTapManager::Services services{f.keyboard, f.windows, f.elements, isReadableFileManager, kOwnPid};
        services.trusted = [&trusted] { return trusted; };
        EventTapManager tap(services);
        if (keyboardMissing)
            f.keyboard.setUnavailable(QStringLiteral("no keyboard access"));
        tap.start();
        QVERIFY(!tap.isRunning());
        QVERIFY(tap.retryScheduled());

        f.time.advance(1s);
        f.keyboard.setUnavailable(QString());
        trusted = true;
        tap.start(); // the permission's announcement
        QVERIFY(tap.isRunning());
        QThread *thread = tap.tapThread();
        f.time.advance(1.5s); // the pending retry
        QCOMPARE(tap.tapThread(), thread);
        QVERIFY(!tap.retryScheduled());
    }

    // The file manager's process is looked up at most once in 5 s while it runs, at every key
    // while it does not.
    void processCache()
    {
        TapFixture f;
        QCOMPARE(f.tap.classifyTarget(kFileManagerWindow), KeyTapTarget::fileManager);
        QCOMPARE(f.tap.classifyTarget(kEditorWindow), KeyTapTarget::otherApp);
        f.time.advance(5s);
        QCOMPARE(f.tap.classifyTarget(kFileManagerWindow), KeyTapTarget::fileManager);
        QCOMPARE(f.tap.processLookups(), 1);
        f.time.advance(100ms);
        QCOMPARE(f.tap.currentFileManagerPid(), kFileManagerPid);
        QCOMPARE(f.tap.processLookups(), 2);

        QVERIFY(f.windows.close(kFileManagerWindow).ok());
        f.time.advance(6s);
        QCOMPARE(f.tap.currentFileManagerPid(), 0);
        QCOMPARE(f.tap.currentFileManagerPid(), 0);
        QCOMPARE(f.tap.processLookups(), 4);
    }

    // A file manager's window opened while the processes looked up are kept is taken at once
    // when it comes in front; a file manager the program cannot read is left alone.
    void fileManagerStartedMeanwhile_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Nemo") << QStringLiteral("Nemo") << true;
        QTest::newRow("Caja") << QStringLiteral("Caja") << true;
        QTest::newRow("another Thunar") << QStringLiteral("Thunar") << true;
        QTest::newRow("Nautilus") << QStringLiteral("org.gnome.Nautilus") << true;
        QTest::newRow("Dolphin") << QStringLiteral("dolphin") << false;
    }
    void fileManagerStartedMeanwhile()
    {
        QFETCH(QString, windowClass);
        QFETCH(bool, taken);
        TapFixture f;
        f.tap.start();
        f.focusFileManager();
        constexpr DesktopWindowId started = 77;
        f.windows.open({started, 7700, windowClass, QStringLiteral("Home"), {0, 0, 800, 600}});
        f.tap.followFrontWindowNow();
        QCOMPARE(f.keyboard.interceptedWindow(), taken ? started : DesktopWindowId(0));
        QCOMPARE(f.tap.classifyTarget(started), taken ? KeyTapTarget::fileManager : KeyTapTarget::otherApp);
    }

    // Letters typed in the file manager open the panel with them; keys typed into its text
    // fields, keys with Ctrl and non-letters reach it untouched; the switch off lets all through.
    void typingInTheFileManager()
    {
        TapFixture f;
        f.tap.start();
        f.focusFileManager();
        QVERIFY(f.type(Qt::Key_Minus, QStringLiteral("-")));
        QVERIFY(!f.controller.isVisible());
        QVERIFY(f.type(Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier));
        QVERIFY(!f.controller.isVisible());

        f.focusTextField(QStringLiteral("AXTextField")); // the location bar
        QVERIFY(f.type(Qt::Key_A, QStringLiteral("a")));
        QVERIFY(!f.controller.isVisible());
        f.elements.setFocusedElement(kFileManagerPid, nullptr);

        // A file manager that cannot say where its focus is keeps its letters: it may be a rename.
        f.elements.setUnavailableReason(QStringLiteral("no answer in time"));
        QVERIFY(f.type(Qt::Key_A, QStringLiteral("a")));
        QVERIFY(!f.controller.isVisible());
        f.elements.setUnavailableReason(QString());

        f.tap.setTypeTriggerEnabled(false);
        QVERIFY(f.type(Qt::Key_A, QStringLiteral("a")));
        QVERIFY(!f.controller.isVisible());
        f.tap.setTypeTriggerEnabled(true);

        QVERIFY(!f.type(Qt::Key_A, QStringLiteral("a")));
        QVERIFY(f.controller.isVisible());
        QVERIFY(f.controller.openedFromFinder());
        QVERIFY(!f.type(Qt::Key_B, QStringLiteral("b")));
        QVERIFY(!f.type(Qt::Key_C, QStringLiteral("C"), Qt::ShiftModifier));
        QCOMPARE(f.controller.query(), QStringLiteral("abC"));
        QVERIFY(!f.type(Qt::Key_Backspace, QString()));
        QCOMPARE(f.controller.query(), QStringLiteral("ab"));
        QVERIFY(f.type(Qt::Key_C, QStringLiteral("c"), Qt::ControlModifier)); // copy stays the file manager's
        QVERIFY(!f.type(Qt::Key_Escape, QString()));
        QVERIFY(!f.controller.isVisible());
        QCOMPARE(f.keyboard.received(kFileManagerWindow).size(), 6); // "-", Ctrl+A, the three "a", Ctrl+C
    }

    // Every key that types a printable character is taken from the file manager, not only the
    // Latin letters and digits: a Vietnamese letter opens the panel, "_" and a space continue
    // the query typed there.
    void takesEveryPrintableKey()
    {
        TapFixture f;
        f.tap.start();
        f.focusFileManager();
        QVERIFY(!f.type(Qt::Key_unknown, QStringLiteral("ư")));
        QVERIFY(f.controller.isVisible());
        QVERIFY(!f.type(Qt::Key_Underscore, QStringLiteral("_"), Qt::ShiftModifier));
        QVERIFY(!f.type(Qt::Key_Space, QStringLiteral(" ")));
        QVERIFY(!f.type(Qt::Key_unknown, QStringLiteral("ệ")));
        QCOMPARE(f.controller.query(), QStringLiteral("ư_ ệ"));
        QVERIFY(f.keyboard.received(kFileManagerWindow).isEmpty());
    }

    // The keyboard waits while a key is decided, so the decision lists no windows (on X11 a
    // listing is a round of requests): the window's program is known from when it came to the
    // front.
    void decidesWithoutListingWindows()
    {
        TapFixture f;
        QVERIFY(f.windows.activate(kFileManagerWindow).ok());
        f.tap.followFrontWindow(); // what the tap thread does every 250 ms
        QCOMPARE(f.keyboard.interceptedWindow(), kFileManagerWindow);
        const int listed = f.windows.listings();
        f.focusTextField(QStringLiteral("AXTextField"));
        QVERIFY(f.type(Qt::Key_A, QStringLiteral("a")));
        f.elements.setFocusedElement(kFileManagerPid, nullptr);
        QVERIFY(!f.type(Qt::Key_B, QStringLiteral("b")));
        QVERIFY(f.controller.isVisible());
        QCOMPARE(f.windows.listings(), listed);
    }

    // The interception is in place as soon as the window manager announces that the file
    // manager's window took the focus, so the first letter typed there already opens the panel;
    // the front window is looked at on a timer only where no announcement comes.
    void interceptsWhenTheFocusMoves()
    {
        TapFixture f;
        f.tap.start();
        QVERIFY(!f.tap.pollsFrontWindow());
        QVERIFY(f.windows.activate(kFileManagerWindow).ok());
        QCoreApplication::sendPostedEvents(); // the announcement arrives on the GUI thread
        f.tap.drain();
        QCOMPARE(f.keyboard.interceptedWindow(), kFileManagerWindow);
        QVERIFY(!f.type(Qt::Key_B, QStringLiteral("b")));
        QVERIFY(f.controller.isVisible());
        QVERIFY(f.windows.activate(kEditorWindow).ok());
        QCoreApplication::sendPostedEvents();
        f.tap.drain();
        QCOMPARE(f.keyboard.interceptedWindow(), DesktopWindowId(0));

        EventTapManager polling(f.services(false));
        polling.setController(&f.controller);
        polling.start();
        QVERIFY(polling.pollsFrontWindow());
        QVERIFY(f.windows.activate(kFileManagerWindow).ok());
        QVERIFY(QTest::qWaitFor([&] { return f.keyboard.interceptedWindow() == kFileManagerWindow; }, 10000));
    }

    // A panel opened by typing hides when another program comes to the front; the interception
    // follows the file manager's window only.
    void anotherProgramHidesThePanel()
    {
        TapFixture f;
        f.tap.start();
        f.focusFileManager();
        QVERIFY(!f.type(Qt::Key_X, QStringLiteral("x")));
        QVERIFY(f.controller.isVisible());
        QVERIFY(f.windows.activate(kEditorWindow).ok());
        f.tap.followFrontWindowNow();
        QCOMPARE(f.keyboard.interceptedWindow(), DesktopWindowId(0));
        QCoreApplication::sendPostedEvents();
        f.settle();
        QVERIFY(!f.controller.isVisible());
    }
};

QTEST_MAIN(EventTapManagerTest)
#include "tst_EventTapManager.moc"
