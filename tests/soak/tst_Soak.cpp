#include "ActionTally.h"
#include "Holdings.h"
#include "ProgramActions.h"
#include "ProgramLog.h"
#include "SoakFixtures.h"
#include "SoakPlan.h"
#include "SoakUser.h"
#include "TestEnvironment.h"
#include "ThunarActions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <signal.h>

using namespace qb;
using namespace qb::soak;
using namespace std::chrono_literals;

// The program in a real headless session for a set time, driven by a seeded random mix of what
// users do with it and around it. It must come out of it alive, without a sanitizer report or an
// unexpected warning, with no key left down, and holding no more than it did after the first
// minute.
class SoakTest : public QObject
{
    Q_OBJECT

    SoakPlan m_plan = SoakPlan::fromEnvironment();
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<SoakUser> m_user;
    std::unique_ptr<ThunarActions> m_thunar;
    std::unique_ptr<ProgramActions> m_features;
    ActionTally m_tally;

    qint64 program() const { return m_user->program(); }

    // Back to a quiet state between measures: nothing pressed, no panel, no window of ours. A
    // hidden panel is released 20 s after it hides and the allocator is then asked to give its
    // free pages back, and the worker pool lets its idle threads go after 30 s; the wait lets
    // that happen, so a measure after a burst of work sees what the program keeps rather than
    // what it is about to let go.
    void tidy()
    {
        m_user->xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        for (const char *key : {"shift", "alt", "ctrl"})
            m_user->xdotool({QStringLiteral("keyup"), QString::fromLatin1(key)});
        m_user->keys({QStringLiteral("Escape"), QStringLiteral("Escape")});
        m_user->settle(35s);
    }
    // The program's memory map with each mapping's resident size, kept for a look after the run.
    void keepMemoryMap(const QString &moment) const
    {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(program()));
        QFile kept(test::outputFolder() + QStringLiteral("/soak-smaps-%1.txt").arg(moment));
        if (smaps.open(QIODevice::ReadOnly) && kept.open(QIODevice::WriteOnly | QIODevice::Truncate))
            kept.write(smaps.readAll());
    }
    Holdings holdings() const
    {
        Holdings now = Holdings::ofProcess(program());
        now.windows = int(m_user->windowsOf({QStringLiteral("--pid"), QString::number(program())}).size());
        return now;
    }
    QStringList faultLines() const { return ProgramLog(m_session->logPath(program())).faultLines(); }
    QString failure(const QString &what) const
    {
        return QStringLiteral("%1 (seed %2; last actions: %3)\n%4")
            .arg(what)
            .arg(m_plan.seed)
            .arg(m_tally.lastActions(12))
            .arg(m_session->log(program()));
    }

private slots:
    void initTestCase()
    {
        // Each Qt message of the program starts with its kind, so warnings can be told apart.
        qputenv("QT_MESSAGE_PATTERN", "%{type}: %{if-category}%{category}: %{endif}%{message}");
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        QVERIFY(m_session->useThunarListView());
        QVERIFY(m_session->freeAltTab());
        QStringList folders;
        makeHome(m_session->home(), folders);
        m_user = std::make_unique<SoakUser>(*m_session, m_plan.seed);
        m_thunar = std::make_unique<ThunarActions>(*m_user, folders);
        m_features = std::make_unique<ProgramActions>(*m_user, *m_thunar);
        qInfo("soak: %s for %d s, seed %u", qPrintable(m_plan.program), m_plan.seconds, m_plan.seed);
    }
    void cleanupTestCase()
    {
        // The program's whole log stays for a look after the run.
        const QString kept = test::outputFolder() + QStringLiteral("/soak-program.log");
        QFile::remove(kept);
        if (m_user && program() > 0)
            QFile::copy(m_session->logPath(program()), kept);
        m_session.reset();
    }

    void programSurvivesUse()
    {
        // Growth is measured from the end of the first minute: a shorter run has nothing to compare.
        QVERIFY2(m_plan.seconds > 60,
                 qPrintable(QStringLiteral("QB_SOAK_SECONDS is %1: a soak run lasts more than 60 s, since what it "
                                           "holds is compared with the end of its first minute")
                                .arg(m_plan.seconds)));
        const qint64 thunar = m_thunar->start();
        QVERIFY2(test::waitUntil([&] { return !m_thunar->thunarWindows().isEmpty(); }, 60s),
                 qPrintable(m_session->log(thunar)));
        m_user->setProgram(m_session->start(m_plan.program));
        QVERIFY(program() > 0);
        QVERIFY2(
            test::waitUntil([&] { return m_user->trayIcon().has_value() || !m_session->isRunning(program()); }, 120s)
                && m_session->isRunning(program()),
            qPrintable(m_session->log(program())));

        QList<std::pair<const char *, std::function<bool()>>> actions{
            {"thunar-open", [&] { return m_thunar->openThunarWindow(); }},
            {"thunar-close", [&] { return m_thunar->closeThunarWindow(); }},
            {"thunar-tabs", [&] { return m_thunar->thunarTabs(); }},
            {"folder-move", [&] { return m_thunar->moveBetweenFolders(); }},
            {"folder-move", [&] { return m_thunar->moveBetweenFolders(); }},
            {"type-in-thunar", [&] { return m_features->typeInThunar(); }},
            {"type-in-thunar", [&] { return m_features->typeInThunar(); }},
            {"panel-from-tray", [&] { return m_features->panelFromTray(); }},
            {"panel-from-tray", [&] { return m_features->panelFromTray(); }},
            {"alt-tab", [&] { return m_features->altTab(); }},
            {"taskbar-hover", [&] { return m_features->taskbarHover(); }},
            {"shift-drag", [&] { return m_features->shiftDrag(); }},
            {"shake", [&] { return m_features->shake(); }},
            {"file-dialog", [&] { return m_features->fileDialog(); }},
            {"merge-window", [&] { return m_features->mergeWindow(); }},
            {"settings", [&] { return m_features->settings(); }},
        };
        if (!m_plan.actions.isEmpty())
            actions.removeIf([&](const auto &action) { return !m_plan.actions.contains(QLatin1String(action.first)); });
        QVERIFY2(!actions.isEmpty(), "QB_SOAK_ACTIONS names no action");

        // The run starts with a round of every action in a seeded order: what an action loads
        // the first time (libraries, windows built on first use, their caches) is then in the
        // first minute's level, which is taken once the round is done, and what the rest of the
        // run adds is growth rather than first use.
        QList<qsizetype> firstRound;
        for (qsizetype i = 0; i < actions.size(); ++i)
            firstRound.insert(m_user->pick(int(firstRound.size()) + 1), i);
        QElapsedTimer clock;
        clock.start();
        std::optional<Holdings> afterFirstMinute;
        qint64 nextReport = 300000;
        while (clock.elapsed() < qint64(m_plan.seconds) * 1000) {
            const auto &[name, action]
                = firstRound.isEmpty() ? m_user->anyOf(actions) : actions.at(firstRound.takeFirst());
            m_tally.add(QString::fromLatin1(name), action());
            QVERIFY2(m_session->isRunning(program()), qPrintable(failure(QStringLiteral("the program ended"))));
            // A line every five minutes, in the midst of use, to follow a long run.
            if (clock.elapsed() >= nextReport) {
                nextReport += 300000;
                qInfo("soak: at %lld s, %lld actions (took effect/tried: %s): %s", qlonglong(clock.elapsed() / 1000),
                      qlonglong(m_tally.actions()), qPrintable(m_tally.toString()), qPrintable(holdings().toString()));
            }
            if (!afterFirstMinute && firstRound.isEmpty() && clock.elapsed() >= 60000) {
                tidy();
                afterFirstMinute = holdings();
                keepMemoryMap(QStringLiteral("first-minute"));
                qInfo("soak: after the first minute (%lld s, %lld actions): %s", qlonglong(clock.elapsed() / 1000),
                      qlonglong(m_tally.actions()), qPrintable(afterFirstMinute->toString()));
            }
        }
        tidy();
        QVERIFY2(m_session->isRunning(program()), qPrintable(failure(QStringLiteral("the program ended"))));
        const Holdings atEnd = holdings();
        keepMemoryMap(QStringLiteral("end"));
        qInfo("soak: %lld actions, took effect/tried: %s; at the end: %s", qlonglong(m_tally.actions()),
              qPrintable(m_tally.toString()), qPrintable(atEnd.toString()));

        const QStringList faults = faultLines();
        QVERIFY2(faults.isEmpty(),
                 qPrintable(failure(QStringLiteral("the program reported:\n") + faults.join(QLatin1Char('\n')))));
        const QStringList pressed = m_user->pressedKeys();
        QVERIFY2(pressed.isEmpty(),
                 qPrintable(failure(QStringLiteral("still down: ") + pressed.join(QStringLiteral(", ")))));
        QVERIFY2(afterFirstMinute.has_value(),
                 "the run ended before its first round of every action and its first minute were over: "
                 "give it more time (QB_SOAK_SECONDS)");
        // Windows, threads and descriptors come and go with what is open; back in a quiet state
        // the program holds what it held then, give or take a few a pool has not let go yet.
        const QString grew = QStringLiteral("grew from %1 to %2").arg(afterFirstMinute->toString(), atEnd.toString());
        QVERIFY2(atEnd.windows <= afterFirstMinute->windows + 4,
                 qPrintable(failure(QStringLiteral("X windows ") + grew)));
        QVERIFY2(atEnd.threads <= afterFirstMinute->threads + 6,
                 qPrintable(failure(QStringLiteral("threads ") + grew)));
        QVERIFY2(atEnd.files <= afterFirstMinute->files + 8,
                 qPrintable(failure(QStringLiteral("descriptors ") + grew)));
        QVERIFY2(atEnd.ownKiB * 100 <= afterFirstMinute->ownKiB * 120,
                 qPrintable(failure(QStringLiteral("its own memory ") + grew)));

        // It quits when asked, and nothing is reported on the way out either.
        const qint64 pid = program();
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY2(test::waitUntil([&] { return !m_session->isRunning(pid); }, 60s), "the program did not quit");
        const QStringList atQuit = faultLines();
        QVERIFY2(atQuit.isEmpty(), qPrintable(failure(QStringLiteral("at quit:\n") + atQuit.join(QLatin1Char('\n')))));
    }
};

int main(int argc, char *argv[])
{
    // The run takes as long as it is asked to, beyond the test library's limit for one function.
    const int seconds = SoakPlan::fromEnvironment().seconds;
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(seconds) + 600) * 1000));
    QCoreApplication application(argc, argv);
    SoakTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Soak.moc"
