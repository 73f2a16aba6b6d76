#include "DesktopSession.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/wait.h>

using namespace qb;
using namespace std::chrono_literals;

// At logout the X server ends under the running program, often while the session also sends it
// SIGTERM. Each of its connections meets the break on a thread of its own; the program ends on
// its GUI thread without a crash, whichever thread met it first, every time.
class DisplayGoesAwayTest : public QObject
{
    Q_OBJECT
private slots:
    void endsCleanly_data()
    {
        QTest::addColumn<bool>("alsoTerminated");
        QTest::newRow("server ends") << false;
        QTest::newRow("server ends with SIGTERM") << true;
    }

    void endsCleanly()
    {
        QFETCH(bool, alsoTerminated);
        // The crash came in most runs, not all: a few runs in a row show it gone.
        for (int run = 1; run <= 4; ++run) {
            test::DesktopSession session;
            QVERIFY2(session.isReady(), qPrintable(session.error()));
            const qint64 app = session.start(QStringLiteral(QB_PROGRAM));
            QVERIFY(app > 0);
            // Its tray icon is up: every desktop service has its connection and thread.
            QVERIFY2(test::waitUntil([&] { return !session.shownWindows(app).isEmpty(); }, 60s), qPrintable(session.log(app)));
            QTest::qWait(300);
            session.endDisplayServer();
            if (alsoTerminated)
                ::kill(pid_t(app), SIGTERM);
            const std::optional<int> status = session.waitForExit(app, 30s);
            QVERIFY2(status.has_value(), qPrintable(session.log(app)));
            const QString message = QStringLiteral("run %1, wait status %2: %3")
                                        .arg(run)
                                        .arg(*status)
                                        .arg(session.log(app));
            // 0 when the program's own quit came first; 1 when Qt's event loop met its broken
            // connection first and ended the program on the GUI thread, as Qt does.
            QVERIFY2(WIFEXITED(*status), qPrintable(message));
            QVERIFY2(WEXITSTATUS(*status) == 0 || WEXITSTATUS(*status) == 1, qPrintable(message));
            QFile log(session.logPath(app));
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray output = log.readAll();
            // Xlib's own answer, a message and exit() on the thread that met the break, is never given.
            QVERIFY2(!output.contains("XIO:") && !output.contains("broken (explicit kill"), qPrintable(message));
        }
    }
};

QTEST_GUILESS_MAIN(DisplayGoesAwayTest)
#include "tst_DisplayGoesAway.moc"
