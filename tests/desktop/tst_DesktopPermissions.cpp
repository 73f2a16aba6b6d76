/*
 * Drives Permissions against a simulated desktop and a clock moved by hand, and checks the helpers
 * that read accessibility attributes. One simulated desktop serves the whole class, so the tests
 * put back what they change and measure counters against a value taken at their own start.
 * Automation checks run in the background: settle() has to come between starting one and reading
 * its answer. The number of automation queries tells a cached answer from a new one.
 */
#include "AXElement.h"
#include "Loc.h"
#include "ManualTime.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"
#include "Runtime.h"
#include "SimDesktop.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

class DesktopPermissionsTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // The clock is shared by all tests and only moves forward, so they rely on time passed, not on
    // absolute times.
    test::ManualTime m_time;
    SimDesktop m_desktop;

    // The order matters: the background work must end first, so that the answers it posts are
    // already queued when the events are sent.
    void settle()
    {
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase()
    {
        setDesktopPermissions(&m_desktop);
        // The gate is shared by the whole process; it starts out open here so that refreshes are
        // not held back.
        MenuTrackingGate::shared().ended();
    }
    void cleanupTestCase()
    {
        // Background checks may still be using the simulated desktop, so they end before it is
        // taken away.
        settle();
        setDesktopPermissions(nullptr);
    }

    void refreshPublishesOnlyChanges()
    {
        Permissions perms;
        QSignalSpy ax(&perms, &Permissions::accessibilityChanged);
        QSignalSpy screen(&perms, &Permissions::screenRecordingChanged);
        // The state is the same as at construction, so neither refresh may emit anything.
        perms.refresh();
        perms.refresh();
        QCOMPARE(ax.count(), 0);
        m_desktop.setAccessibilityTrusted(true);
        // The first refresh sees false become true and emits once; the second finds nothing new.
        perms.refresh();
        perms.refresh();
        QCOMPARE(ax.count(), 1);
        QVERIFY(perms.accessibility());
        QCOMPARE(screen.count(), 0);
        m_desktop.setAccessibilityTrusted(false);
        perms.refresh();
        QCOMPARE(ax.count(), 2);
        settle();
    }

    void pauseGateSkipsRefresh()
    {
        Permissions perms;
        // Lets the checks begun at construction finish, so the query count read below stays put.
        settle();
        // Changed only now, so screenRecording() stays false until a refresh really runs.
        m_desktop.setScreenCaptureAllowed(true);
        const int queries = m_desktop.automationQueries();
        MenuTrackingGate::shared().began();
        // At 30 seconds the gate still holds: both the permission flags and the automation check
        // are skipped.
        m_time.clock.advance(30s);
        perms.refresh();
        settle();
        QVERIFY(!perms.screenRecording());
        QCOMPARE(m_desktop.automationQueries(), queries); // no automation check either
        m_time.clock.advance(90s); // 120 s old: the gate is emptied and the refresh goes on
        perms.refresh();
        settle();
        QVERIFY(perms.screenRecording());
        QVERIFY(!MenuTrackingGate::shared().isSet());
        // Put back for the tests that follow.
        m_desktop.setScreenCaptureAllowed(false);
    }

    void automationCacheOnTheManualClock()
    {
        Permissions perms;
        settle();
        // Without a running file manager the status would be finderNotRunning, whatever answer is
        // set.
        m_desktop.addProgram(
            {QString::fromLatin1(SimDesktop::kFileManagerId), QStringLiteral("Files"), SimElement::make()});
        m_desktop.setAutomation(DesktopAutomationAnswer::granted);
        const int before = m_desktop.automationQueries();
        QVERIFY(perms.canAutomateFinder()); // the first call always measures
        QCOMPARE(m_desktop.automationQueries(), before + 1);
        // The desktop now says no, so a yes below can only come from the cache.
        m_desktop.setAutomation(DesktopAutomationAnswer::denied);
        m_time.clock.advance(2s);
        QVERIFY(perms.canAutomateFinder()); // exactly 2 s later: still cached
        QCOMPARE(m_desktop.automationQueries(), before + 1);
        // Now 2.01 seconds after the measurement, which is past the cache's limit, so the denial
        // is seen.
        m_time.clock.advance(10ms);
        QVERIFY(!perms.canAutomateFinder());
        QCOMPARE(m_desktop.automationQueries(), before + 2);

        // After a request the next call measures at once.
        m_desktop.setAutomation(DesktopAutomationAnswer::granted);
        // The clock has not moved since the denial was cached, so age alone would not bring a new
        // answer here.
        perms.requestAutomation();
        settle();
        QCOMPARE(perms.automation(), AutomationStatus::granted);
        QVERIFY(perms.canAutomateFinder());
        m_desktop.removeProgram(QString::fromLatin1(SimDesktop::kFileManagerId));
    }

    // The settings window refreshes every 2 s; the file managers are asked again only when
    // what their answer depends on changed, or long after the last answer.
    void automationIsAskedAgainWhenItsSignatureChanges()
    {
        m_desktop.setAutomationSignature(QStringLiteral("on"));
        // A failing check returns from the test at once; the guard clears the signature on that
        // path too.
        const auto unset = qScopeGuard([&] { m_desktop.setAutomationSignature({}); });
        Permissions perms;
        perms.refresh();
        settle();
        // The first refresh has had its answer by now, so this count is the base for the rest of
        // the test.
        const int asked = m_desktop.automationQueries();
        QCOMPARE(perms.automation(), AutomationStatus::finderNotRunning);
        // Five ticks make 10 seconds of refreshes with the signature unchanged, and none of them
        // may ask again.
        for (int tick = 0; tick < 5; ++tick) {
            m_time.clock.advance(2s);
            perms.refresh();
            settle();
        }
        QCOMPARE(m_desktop.automationQueries(), asked);

        // A file manager's window opened.
        m_desktop.addProgram(
            {QString::fromLatin1(SimDesktop::kFileManagerId), QStringLiteral("Files"), SimElement::make()});
        const auto remove = qScopeGuard([&] { m_desktop.removeProgram(QString::fromLatin1(SimDesktop::kFileManagerId)); });
        m_desktop.setAutomation(DesktopAutomationAnswer::granted);
        // The new signature is what triggers the query, as no time has passed since the last tick.
        m_desktop.setAutomationSignature(QStringLiteral("on 4194311"));
        perms.refresh();
        settle();
        QCOMPARE(m_desktop.automationQueries(), asked + 1);
        QCOMPARE(perms.automation(), AutomationStatus::granted);

        // Nothing told: asked again once the last answer is old.
        m_time.clock.advance(Permissions::kAutomationRecheck - 1s);
        perms.refresh();
        settle();
        QCOMPARE(m_desktop.automationQueries(), asked + 1);
        // Exactly kAutomationRecheck after the last answer, and that is already old enough. The
        // 2-second cache of canAutomateFinder differs: it still holds at its exact limit.
        m_time.clock.advance(1s);
        perms.refresh();
        settle();
        QCOMPARE(m_desktop.automationQueries(), asked + 2);
    }

    void fileManagerNotRunning()
    {
        Permissions perms;
        perms.refresh();
        settle();
        QCOMPARE(perms.automation(), AutomationStatus::finderNotRunning);
        // Well past the 2-second cache, so the call below measures instead of repeating an older
        // answer.
        m_time.clock.advance(5s);
        QVERIFY(!perms.canAutomateFinder());
        // The list keeps growing over the tests, so only the difference counts.
        const int opened = int(m_desktop.openedSettings().size());
        // With no file manager to ask, the request opens the automation settings instead.
        perms.requestAutomation();
        settle();
        QCOMPARE(m_desktop.openedSettings().size(), opened + 1);
        QCOMPARE(m_desktop.openedSettings().last(), QStringLiteral("automation"));
    }

    void destroyedWhileCheckingHearsNothing()
    {
        auto perms = std::make_unique<Permissions>();
        settle();
        const int opened = int(m_desktop.openedSettings().size());
        perms->requestAutomation(); // refused: its answer would open the settings
        // Destroyed before settle() delivers the answer, which must then reach nobody: the
        // settings stay closed.
        perms.reset();
        settle();
        QCOMPARE(m_desktop.openedSettings().size(), opened);
    }

    void displayTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The status travels as an int, so the enum needs no registration as a meta type; the test
        // casts it back.
        QTest::newRow("granted") << int(AutomationStatus::granted) << "Đã cho phép";
        QTest::newRow("denied") << int(AutomationStatus::denied) << "Bị từ chối";
        QTest::newRow("not asked") << int(AutomationStatus::notDetermined) << "Chưa hỏi quyền";
        QTest::newRow("not running") << int(AutomationStatus::finderNotRunning) << "Trình quản lý file chưa chạy";
        QTest::newRow("unknown") << int(AutomationStatus::unknown) << "Không xác định";
    }
    void displayTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(displayText(AutomationStatus(status)), text);
        Loc::shared().setLanguage(AppLanguage::en);
        // The Vietnamese text doubles as the key for the translation. The check after this one
        // makes sure the English text really differs from it.
        QCOMPARE(displayText(AutomationStatus(status)), localized(text));
        QVERIFY(displayText(AutomationStatus(status)) != text);
        // The language is shared too, and the next row starts by expecting Vietnamese.
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void attributeHelpers()
    {
        auto child = SimElement::make();
        auto element = SimElement::make();
        // A number where a text belongs: axString must give no value instead of converting it.
        element->set(QStringLiteral("AXTitle"), 42.0);
        element->set(QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
        element->set(QStringLiteral("AXFocusedUIElement"), AXElementRef(child));
        // The same child twice: the list is returned as it stands, with size 2 and no duplicates
        // removed.
        element->set(QStringLiteral("AXChildren"), QList<AXElementRef>{child, child});
        element->set(QStringLiteral("AXSize"), QPointF(3, 4)); // a point where a size belongs
        element->set(QStringLiteral("AXPosition"), QPointF(10, 20));
        const AXElementRef ref = element;
        QVERIFY(!axString(ref, QStringLiteral("AXTitle")));
        QCOMPARE(axString(ref, QStringLiteral("AXRole")), std::optional<QString>(QStringLiteral("AXWindow")));
        // Compares pointers, so the very same element must come back, not an equal copy.
        QCOMPARE(axElement(ref, QStringLiteral("AXFocusedUIElement")).value().get(), child.get());
        QVERIFY(axElements(ref, QStringLiteral("AXFocusedUIElement")).isEmpty()); // one element, not a list
        QCOMPARE(axElements(ref, QStringLiteral("AXChildren")).size(), 2);
        QCOMPARE(axPosition(ref), std::optional<QPointF>(QPointF(10, 20)));
        QVERIFY(!axSize(ref));
        // The child has no attributes set, and a missing one gives no value, as does a null
        // element in the next check.
        QVERIFY(!axPosition(child));
        QVERIFY(!axString(nullptr, QStringLiteral("AXRole")));
    }
};

QTEST_MAIN(DesktopPermissionsTest)
#include "tst_DesktopPermissions.moc"
