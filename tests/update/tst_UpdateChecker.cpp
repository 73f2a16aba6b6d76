/*
 * Runs the update checker of an installed 1.4.0 against a local HTTP server and compares its
 * phase, the calls to its window, its stored settings and the number of requests. Every test
 * builds its own CheckerFixture, chooses the server's reply, triggers a check through start(), a
 * wake, an activation or the menu, and then lets settle() wait for the result. Two kinds of time
 * are in play: delays and daily limits follow a manual clock that moves only with advance(), while
 * network replies arrive in real time through the event loop. Global settings such as the
 * program's version are set by the fixture and reset when it goes.
 */
#include "BundleInfo.h"
#include "DefaultsStore.h"
#include "HttpClient.h"
#include "Loc.h"
#include "ManualTime.h"
#include "Runtime.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "UpdateChecker.h"
#include "UpdateSettings.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace qb;
using qb::test::TestHttpServer;
using Kind = UpdatePhase::Kind;

namespace {
// Used both for the reply registered on the server and for the manifest address in the settings;
// the two must agree for a check to get that reply.
const QByteArray kManifestPath = "/updates/quillbrook.json";

// Stands in for the update window, which is built elsewhere on the checker's phase.
class RecordingWindow final : public UpdateWindowPresenter
{
public:
    // Tests write the open field directly to act as a user, so the checker sees a closed or open
    // window without a call being counted.
    bool isWindowOpen() const override { return open; }
    void presentWindow() override
    {
        // Counts calls, not openings: presenting a window that is already open adds one as well.
        open = true;
        ++presented;
    }
    void dismissWindow() override
    {
        open = false;
        ++dismissed;
    }
    bool open = false;
    int presented = 0;
    int dismissed = 0;
};

// A checker of version 1.4.0 on the manual clock, talking to a server on 127.0.0.1.
struct CheckerFixture {
    // Comes first because the store's path lies inside this temporary environment.
    test::TestEnvironment env;
    // Declared before the checker, so it is constructed earlier and destroyed later. The checker's
    // constructor receives no clock or scheduler.
    test::ManualTime time;
    ManualClock &clock = time.clock;
    ManualScheduler &scheduler = time.scheduler;
    DefaultsStore store{env.path("config/defaults.plist")};
    TestHttpServer server;
    HttpClient http;
    RecordingWindow window;
    // Last of the members, so it is destroyed first, while the store, HTTP client and window it
    // was given still exist.
    UpdateChecker checker{store, http};

    CheckerFixture()
    {
        // The test server is reached over plain http on the loopback address. This switch is
        // static and holds for the whole process, so the destructor turns it off again.
        HttpClient::setPlainHttpAllowedForLoopback(true);
        test::useBuiltFetchHelper();
        // The installed version is read from this file, which makes 1.4.0 the version that the
        // served ones are compared with.
        test::writeFile(env.path("Info.json"), R"({"CFBundleShortVersionString":"1.4.0"})");
        BundleInfo::setInfoFile(env.path("Info.json"));
        // Listening comes before the URL is built, since the address has to carry the port in use.
        server.listen();
        store.setString(UpdateSettings::manifestURLKey, server.url(QString::fromLatin1(kManifestPath)).toString());
        checker.setWindowPresenter(&window);
        // By default the server offers the installed version itself, so a check ends up to date
        // unless a test serves something else.
        serve("1.4.0");
    }
    ~CheckerFixture()
    {
        // Both settings are static; left in place they would reach the next test, and the info
        // file's path lies in a folder that belongs to this fixture.
        BundleInfo::setInfoFile({});
        HttpClient::setPlainHttpAllowedForLoopback(false);
    }
    // Replaces the reply for the manifest path. The version goes into the JSON unescaped, so it
    // must hold no quotes or backslashes. With hold set, the reply is kept back until
    // server.release(), which lets a test act in the middle of a check.
    void serve(const QByteArray &version, int status = 200, bool hold = false)
    {
        TestHttpServer::Reply reply;
        reply.status = status;
        reply.body = R"({"version":")" + version + R"(","notes":"Ghi chú"})";
        reply.hold = hold;
        server.setReply(kManifestPath, reply);
    }
    // Seconds with a fraction, the unit in which the time of the last check is stored, so a day is
    // 86400.0.
    double now() const { return double(clock.now().toMSecsSinceEpoch()) / 1000.0; }
    Kind kind() const { return checker.phase().kind(); }
    int requests() const { return int(server.received().size()); }
    bool settle()
    {
        // Waits up to 10 real seconds without moving the manual clock. It returns true at once
        // when nothing is running, so success alone does not prove that a check took place; tests
        // count requests or phases for that.
        return QTest::qWaitFor([this] { return !checker.phase().isBusy(); }, 10000);
    }
};

// The release expected from serve() with the same version; the notes must match the text in its
// JSON for phases to compare equal.
ReleaseInfo releaseOf(const QString &version)
{
    return ReleaseInfo{version, QString::fromUtf8("Ghi chú"), std::nullopt};
}
} // namespace

class UpdateCheckerTest : public QObject
{
    Q_OBJECT
private slots:
    void firstCheckRunsFiveSecondsAfterStart()
    {
        CheckerFixture f;
        QSignalSpy changes(&f.checker, &UpdateChecker::phaseChanged);
        f.checker.start();
        // 4.9 s and then 100 ms land on exactly 5 s, so the check is pinned from both sides.
        f.scheduler.advance(4.9s);
        QCOMPARE(f.kind(), Kind::idle);
        QCOMPARE(f.requests(), 0);
        f.scheduler.advance(100ms);
        QCOMPARE(f.kind(), Kind::checking);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), 1);
        QCOMPARE(f.kind(), Kind::idle); // silent and up to date
        // One change to checking and one back to idle.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(f.window.presented, 0);
        // The manual clock has stood still since the check began, so the stored time equals the
        // present one.
        QCOMPARE(f.store.doubleValue(UpdateChecker::lastCheckKey, 0), f.now());
    }

    void startingTwiceAddsNothing()
    {
        CheckerFixture f;
        f.checker.start();
        const int pending = f.scheduler.pendingCount();
        f.checker.start();
        // An unchanged number of pending timers shows that the second start() scheduled no further
        // first or hourly check.
        QCOMPARE(f.scheduler.pendingCount(), pending);
    }

    void gateWaitsADaySinceTheLastCheck_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<bool>("checks");
        QTest::newRow("never checked") << false << 0.0 << true;
        QTest::newRow("100 s ago") << true << 100.0 << false;
        // The limit is strict: 86400 s is still too soon, 86401 s is enough.
        QTest::newRow("exactly a day ago") << true << 86400.0 << false;
        QTest::newRow("a day and a second ago") << true << 86401.0 << true;
        // Here the elapsed time is -3600 s. Treating that as too recent would block checks until
        // the clock caught up, so a last check in the future counts as due.
        QTest::newRow("in the future (clock set back)") << true << -3600.0 << true;
    }
    void gateWaitsADaySinceTheLastCheck()
    {
        QFETCH(bool, stored);
        QFETCH(double, secondsAgo);
        QFETCH(bool, checks);
        CheckerFixture f;
        // Without a stored value the key stays absent, which is the never checked case.
        if (stored)
            f.store.setDouble(UpdateChecker::lastCheckKey, f.now() - secondsAgo);
        f.checker.automaticCheck();
        QCOMPARE(f.kind() == Kind::checking, checks);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), checks ? 1 : 0);
    }

    void hourlyChecksWaitADay()
    {
        CheckerFixture f;
        f.checker.start();
        f.scheduler.advance(5s);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), 1);
        for (int hour = 1; hour <= 24; ++hour) {
            f.scheduler.advance(3600s);
            QVERIFY(f.settle());
        }
        // The first check is stored at 5 s and the 24th trigger comes at 86400 s, so only 86395 s
        // have passed. The 25th, at 90000 s, finds 89995 s and checks.
        QCOMPARE(f.requests(), 1); // the 24th hourly trigger comes 5 s short of a day
        f.scheduler.advance(3600s);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), 2);
    }

    void failedSilentCheckStaysQuietAndIsRetried()
    {
        CheckerFixture f;
        // The status decides: a 404 fails the check although its body names a newer version.
        f.serve("9.0.0", 404);
        f.checker.start();
        f.scheduler.advance(5s);
        QVERIFY(f.settle());
        QCOMPARE(f.kind(), Kind::idle);
        QCOMPARE(f.window.presented, 0);
        // A failure stores no time, so the daily limit does not hold back the retry after the
        // wake.
        QVERIFY(!f.store.contains(UpdateChecker::lastCheckKey));
        f.checker.systemDidWake();
        f.scheduler.advance(20s);
        QCOMPARE(f.kind(), Kind::checking);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), 2);
    }

    // Offline, every activation used to ask again (and log the failure): after a failed check,
    // activation waits 5 minutes, then 10, 20, 40 and at most an hour, until a check succeeds.
    void activationBacksOffAfterFailedChecks()
    {
        CheckerFixture f;
        quint16 closedPort = 0;
        {
            // The server lives only in this block. Its port is kept, giving an address where
            // nothing is expected to answer.
            TestHttpServer closed;
            QVERIFY(closed.listen());
            closedPort = closed.port();
        }
        const QString offline = QStringLiteral("http://127.0.0.1:%1/updates/quillbrook.json").arg(closedPort);
        f.store.setString(UpdateSettings::manifestURLKey, offline);
        int checks = 0;
        // Checks are counted by their phase, because requests to the closed port never reach the
        // fixture's server.
        QObject::connect(&f.checker, &UpdateChecker::phaseChanged, [&checks](const UpdatePhase &phase) {
            checks += phase.kind() == Kind::checking;
        });
        // Calls the checker's handler directly, so no real window has to gain focus.
        const auto activate = [&f] {
            f.checker.applicationDidBecomeActive();
            return f.settle();
        };
        QVERIFY(activate());
        QCOMPARE(checks, 1);
        // For each pause, activation is tried right after the failure, one second before the end
        // and exactly at the end; only the last may check. The repeated 60 minutes shows that the
        // doubling stops there.
        for (const Seconds delay : {5min, 10min, 20min, 40min, 60min, 60min}) {
            const int before = checks;
            QVERIFY(activate());
            f.scheduler.advance(delay - 1s);
            QVERIFY(activate());
            QCOMPARE(checks, before);
            f.scheduler.advance(1s);
            QVERIFY(activate());
            QCOMPARE(checks, before + 1);
        }
        QCOMPARE(f.kind(), Kind::idle);
        QCOMPARE(f.window.presented, 0);

        // A wake still tries at once; once a check succeeds, activation follows the daily rule.
        f.checker.systemDidWake();
        f.scheduler.advance(20s);
        QVERIFY(f.settle());
        // The first check, six in the loop and this one make 8. The wake came 20 s into an hour's
        // pause and was not held back by it.
        QCOMPARE(checks, 8);
        f.store.setString(UpdateSettings::manifestURLKey, f.server.url(QString::fromLatin1(kManifestPath)).toString());
        f.checker.checkNow();
        QVERIFY(f.settle());
        QCOMPARE(f.kind(), Kind::upToDate);
        // The check just made would close the daily gate. With its time removed, an activation
        // that checks shows that the pause after failures has ended too: the user's check was the
        // 9th, this is the 10th.
        f.store.remove(UpdateChecker::lastCheckKey);
        QVERIFY(activate());
        QCOMPARE(checks, 10);
    }

    void wakeChecksTwentySecondsLater()
    {
        CheckerFixture f;
        f.checker.systemDidWake();
        f.scheduler.advance(19.9s);
        QCOMPARE(f.kind(), Kind::idle);
        f.scheduler.advance(100ms);
        QCOMPARE(f.kind(), Kind::checking);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), 1);
    }

    void becomingActiveChecksAtOnce()
    {
        CheckerFixture f;
        f.checker.start();
        QWindow window;
        window.show();
        window.requestActivate();
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        // Manual time has not moved since start(), so the five-second timer cannot have set off
        // this check.
        QCOMPARE(f.kind(), Kind::checking);
        QVERIFY(f.settle());
        QCOMPARE(f.requests(), 1);
    }

    void openWindowHoldsBackAutomaticChecksOnly()
    {
        CheckerFixture f;
        // Set directly, so presented stays 0 until the menu is used.
        f.window.open = true;
        f.checker.automaticCheck();
        f.checker.systemDidWake();
        f.scheduler.advance(20s);
        QCOMPARE(f.kind(), Kind::idle);
        f.checker.checkFromMenu();
        QCOMPARE(f.window.presented, 1);
        QCOMPARE(f.kind(), Kind::checking);
        QVERIFY(f.settle());
        // The menu's check reports that the program is up to date, where a silent one would return
        // to idle.
        QCOMPARE(f.kind(), Kind::upToDate);
        QCOMPARE(f.requests(), 1);
    }

    void skippedVersionHidesFromAutomaticChecksOnly()
    {
        CheckerFixture f;
        f.serve("2.0.0");
        f.store.setString(UpdateChecker::skippedKey, "2.0.0");
        f.checker.automaticCheck();
        QVERIFY(f.settle());
        QCOMPARE(f.kind(), Kind::idle);
        QCOMPARE(f.window.presented, 0);
        // Finding a skipped version still counts as a successful check, so the daily limit starts
        // again.
        QCOMPARE(f.store.doubleValue(UpdateChecker::lastCheckKey, 0), f.now());

        f.checker.checkNow();
        QVERIFY(f.settle());
        QCOMPARE(f.checker.phase(), UpdatePhase::available(releaseOf("2.0.0")));
        QCOMPARE(f.window.presented, 1);

        // Another version skipped: the silent check offers this one.
        f.checker.closeWindow();
        f.store.setString(UpdateChecker::skippedKey, "1.9.0");
        // The last check was stored at this same manual time, so the gate would otherwise refuse
        // the automatic check.
        f.store.remove(UpdateChecker::lastCheckKey);
        f.checker.automaticCheck();
        QVERIFY(f.settle());
        QCOMPARE(f.kind(), Kind::available);
        QCOMPARE(f.window.presented, 2);
    }

    void skipActionStoresTheVersionAndCloses()
    {
        CheckerFixture f;
        f.checker.showWindow();
        f.checker.setPhase(UpdatePhase::available(releaseOf("2.0.0")));
        // Skipping stores the version, dismisses the window and returns to idle in one call.
        f.checker.skipVersion(releaseOf("2.0.0"));
        QCOMPARE(f.store.string(UpdateChecker::skippedKey), QString("2.0.0"));
        QCOMPARE(f.window.dismissed, 1);
        QVERIFY(!f.window.open);
        QCOMPARE(f.kind(), Kind::idle);
    }

    void askingDuringASilentCheckShowsItsResult_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<UpdatePhase>("result");
        QTest::newRow("up to date") << QByteArray("1.4.0") << 200 << false << UpdatePhase::upToDate();
        QTest::newRow("newer but skipped")
            << QByteArray("2.0.0") << 200 << true << UpdatePhase::available(releaseOf("2.0.0"));
        QTest::newRow("failure") << QByteArray("2.0.0") << 404 << false
                                 << UpdatePhase::failed(QString::fromUtf8(
                                        "Không kiểm tra được cập nhật: Máy chủ chưa có thông tin phiên bản."));
    }
    void askingDuringASilentCheckShowsItsResult()
    {
        QFETCH(QByteArray, version);
        QFETCH(int, status);
        QFETCH(bool, skipped);
        QFETCH(UpdatePhase, result);
        CheckerFixture f;
        // The reply is held so that the menu is used while the silent check is still under way.
        f.serve(version, status, true);
        if (skipped)
            f.store.setString(UpdateChecker::skippedKey, QString::fromLatin1(version));
        f.checker.automaticCheck();
        // Waits until the request has reached the server; releasing earlier could miss it.
        QTRY_COMPARE(f.requests(), 1);
        f.checker.checkFromMenu();
        QCOMPARE(f.window.presented, 1);
        QCOMPARE(f.kind(), Kind::checking);
        f.server.release();
        QVERIFY(f.settle());
        QCOMPARE(f.checker.phase(), result);
        // The menu took over the running check and its result instead of sending a second request.
        QCOMPARE(f.requests(), 1);
    }

    void menuDuringADownloadOnlyShowsTheWindow()
    {
        CheckerFixture f;
        f.checker.setPhase(UpdatePhase::downloading(0.3));
        f.checker.checkFromMenu();
        QCOMPARE(f.window.presented, 1);
        QCOMPARE(f.checker.phase(), UpdatePhase::downloading(0.3));
        QCOMPARE(f.requests(), 0);
    }

    void closingDuringACheckReopensForANewerVersion()
    {
        CheckerFixture f;
        f.serve("2.0.0", 200, true);
        f.checker.checkFromMenu();
        QTRY_COMPARE(f.requests(), 1);
        // closeWindow() would go through dismissWindow(); a close by the user reaches the checker
        // only as windowWillClose().
        f.window.open = false; // the user closes it with its close button
        f.checker.windowWillClose();
        QCOMPARE(f.kind(), Kind::idle);
        f.server.release();
        // The phase is already idle while the request goes on, so settle() would return at once.
        // Waiting for the available phase is what follows the late reply.
        QTRY_COMPARE(f.kind(), Kind::available);
        // Once for the menu and once when 2.0.0 was found.
        QCOMPARE(f.window.presented, 2);
        QVERIFY(f.window.open);
    }

    void userCheckReportsATransportFailure()
    {
        CheckerFixture f;
        quint16 port = 0;
        {
            TestHttpServer closed;
            QVERIFY(closed.listen());
            port = closed.port();
        }
        f.store.setString(UpdateSettings::manifestURLKey,
                          QStringLiteral("http://127.0.0.1:%1/updates/quillbrook.json").arg(port));
        f.checker.checkNow();
        QVERIFY(f.settle());
        QCOMPARE(f.kind(), Kind::failed);
        const QString prefix = QString::fromUtf8("Không kiểm tra được cập nhật: ");
        QVERIFY(f.checker.phase().message().startsWith(prefix));
        // Some detail must follow the prefix; its wording is left open.
        QVERIFY(f.checker.phase().message().size() > prefix.size());
        QVERIFY(!f.store.contains(UpdateChecker::lastCheckKey));
    }

    void failureTextFollowsTheInterfaceLanguage()
    {
        CheckerFixture f;
        f.serve("2.0.0", 404);
        Loc::shared().setLanguage(AppLanguage::en);
        f.checker.checkNow();
        QVERIFY(f.settle());
        // The language is shared by all tests and is put back before the comparison, which leaves
        // the function on a mismatch. The text is still English afterwards: it was fixed when the
        // check failed.
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(f.checker.phase(),
                 UpdatePhase::failed(
                     QString::fromUtf8("Couldn’t check for updates: The server has no version information yet.")));
    }

    void closingReturnsToIdle_data()
    {
        QTest::addColumn<UpdatePhase>("phase");
        QTest::addColumn<bool>("button"); // closed by a button of the window, or by its close box
        QTest::addColumn<bool>("toIdle");
        // Each row holds a name, the phase at closing, and whether it becomes idle after the
        // button and after the close box. Only checking differs: the button leaves it running in
        // view of the checker, the close box resets it. Downloading and installing survive both.
        const QList<std::tuple<const char *, UpdatePhase, bool, bool>> rows = {
            {"idle", UpdatePhase::idle(), true, true},
            {"checking", UpdatePhase::checking(), false, true},
            {"up to date", UpdatePhase::upToDate(), true, true},
            {"available", UpdatePhase::available(releaseOf("2.0.0")), true, true},
            {"downloading", UpdatePhase::downloading(0.5), false, false},
            {"installing", UpdatePhase::installing(), false, false},
            {"failed", UpdatePhase::failed("x"), true, true},
        };
        // Every row gives two tests, one for each way of closing, so the seven phases make
        // fourteen.
        for (const auto &[name, phase, byButton, byCloseBox] : rows) {
            QTest::newRow(qPrintable(QString(name) + " / button")) << phase << true << byButton;
            QTest::newRow(qPrintable(QString(name) + " / close box")) << phase << false << byCloseBox;
        }
    }
    void closingReturnsToIdle()
    {
        QFETCH(UpdatePhase, phase);
        QFETCH(bool, button);
        QFETCH(bool, toIdle);
        CheckerFixture f;
        f.checker.showWindow();
        // Puts the phase in place directly, so no server reply or download is needed to reach it.
        f.checker.setPhase(phase);
        if (button) {
            f.checker.closeWindow();
            QCOMPARE(f.window.dismissed, 1);
        } else {
            f.window.open = false;
            f.checker.windowWillClose();
        }
        QCOMPARE(f.checker.phase(), toIdle ? UpdatePhase::idle() : phase);
    }

    void endpointsAreSettings()
    {
        CheckerFixture f;
        // A second, empty store, because the fixture's own already holds the test server's
        // manifest address.
        DefaultsStore store(f.env.path("config/other.plist"));
        QCOMPARE(UpdateSettings::manifestURL(store).toString(), UpdateSettings::defaultManifestURL);
        QCOMPARE(UpdateSettings::downloadURL(store).toString(), UpdateSettings::defaultDownloadURL);
        QCOMPARE(UpdateSettings::manifestURL(store).path(), QString("/updates/quillbrook.json"));
        QCOMPARE(UpdateSettings::downloadURL(store).path(), QString("/api/download"));
        // A stored value that is no usable address falls back to the default instead of being
        // requested.
        store.setString(UpdateSettings::manifestURLKey, "not a url");
        QCOMPARE(UpdateSettings::manifestURL(store).toString(), UpdateSettings::defaultManifestURL);
        store.setString(UpdateSettings::downloadURLKey, "https://mirror.example.org/api/download");
        QCOMPARE(UpdateSettings::downloadURL(store).host(), QString("mirror.example.org"));
    }
};

// The activation test needs a GUI application object, which the guiless variant of this macro
// would not create.
QTEST_MAIN(UpdateCheckerTest)
#include "tst_UpdateChecker.moc"
