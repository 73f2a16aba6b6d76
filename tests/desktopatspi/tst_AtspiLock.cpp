// glib before Qt: glib names struct members "signals", a Qt keyword.
#include <glib-object.h>

#include "AtspiCache.h"
#include "AtspiCall.h"
#include "AtspiLock.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// What happened, in the order it happened, from any thread.
class Events
{
public:
    void add(const QString &event)
    {
        QMutexLocker lock(&m_lock);
        m_events << event;
    }
    QStringList list() const
    {
        QMutexLocker lock(&m_lock);
        return m_events;
    }

private:
    mutable QMutex m_lock;
    QStringList m_events;
};

} // namespace

// The lock that AT-SPI requests take: handed over in the order asked for, so a walk that takes it
// per request lets a question asked meanwhile in at its next request.
class AtspiLockTest : public QObject
{
    Q_OBJECT
private slots:
    void aQuestionGetsInBetweenTheRequestsOfAWalk()
    {
        AtspiLock lock;
        Events events;
        QSemaphore firstRequestHeld;
        QSemaphore questionWaits;
        std::thread walk([&] {
            for (int request = 1; request <= 3; ++request) {
                QVERIFY(lock.lock());
                events.add(QStringLiteral("walk %1").arg(request));
                if (request == 1) {
                    firstRequestHeld.release();
                    questionWaits.acquire();
                }
                lock.unlock();
            }
        });
        firstRequestHeld.acquire();
        std::thread question([&] {
            QVERIFY(lock.lock(AtspiLock::Clock::now() + 1h));
            events.add(QStringLiteral("question"));
            lock.unlock();
        });
        QTRY_COMPARE_WITH_TIMEOUT(lock.waiting(), 1, 30000);
        questionWaits.release();
        question.join();
        walk.join();
        QCOMPARE(events.list(),
                 (QStringList{QStringLiteral("walk 1"), QStringLiteral("question"), QStringLiteral("walk 2"),
                              QStringLiteral("walk 3")}));
    }

    // A request made inside another by the same thread does not queue behind the waiting ones:
    // it would wait for itself.
    void theHolderAsksAgainAtOnce()
    {
        AtspiLock lock;
        QVERIFY(lock.lock());
        std::thread other([&] {
            QVERIFY(lock.lock());
            lock.unlock();
        });
        QTRY_COMPARE_WITH_TIMEOUT(lock.waiting(), 1, 30000);
        QVERIFY(lock.lock(AtspiLock::Clock::now()));
        lock.unlock();
        QCOMPARE(lock.waiting(), 1); // still held once
        lock.unlock();
        other.join();
        QCOMPARE(lock.waiting(), 0);
    }

    // A caller whose deadline passes gives up its place; the one behind it is served next.
    void aCallerPastItsDeadlineLeavesTheQueue()
    {
        AtspiLock lock;
        Events events;
        QVERIFY(lock.lock());
        std::thread patient([&] {
            QVERIFY(lock.lock());
            events.add(QStringLiteral("patient"));
            lock.unlock();
        });
        QTRY_COMPARE_WITH_TIMEOUT(lock.waiting(), 1, 30000);
        std::thread hasty([&] {
            if (!lock.lock(AtspiLock::Clock::now() + 1ms))
                events.add(QStringLiteral("hasty gave up"));
            else
                lock.unlock();
        });
        hasty.join(); // the lock is held all along: its deadline passes whatever the machine's load
        QCOMPARE(lock.waiting(), 1);
        lock.unlock();
        patient.join();
        QCOMPARE(events.list(), (QStringList{QStringLiteral("hasty gave up"), QStringLiteral("patient")}));
    }

    // A key press waits while its question lets go of its references, so letting go never waits
    // for the lock: while another thread holds it, that thread drops the reference.
    void droppingAReferenceNeverWaits()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // the lock, not the bus
        gpointer alive = g_object_new(G_TYPE_OBJECT, nullptr);
        g_object_add_weak_pointer(G_OBJECT(alive), &alive);
        QSemaphore held;
        QSemaphore done;
        std::thread holder([&] {
            AtspiCall call(500ms);
            held.release();
            done.tryAcquire(1, 10000); // a drop that waited would wait this long
        });
        held.acquire();
        AtspiRef(static_cast<AtspiAccessible *>(alive)).reset();
        QVERIFY(alive); // still there: the holder has the lock
        done.release();
        holder.join();
        QVERIFY(!alive); // dropped as the holder let go
    }

    // libatspi's tables are read only under the lock: a read without it ends the program at once
    // instead of racing the thread that holds it. Each case runs in a child process.
    void theCacheIsReadOnlyUnderTheLock_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("signal");
        QTest::newRow("inside a call") << true << 0;
        QTest::newRow("without the lock") << false << int(SIGABRT);
    }
    void theCacheIsReadOnlyUnderTheLock()
    {
        QFETCH(bool, locked);
        QFETCH(int, signal);
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // the lock, not the bus
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Neither the test library's report of a failure nor its stack trace: the child's
            // end is the result.
            qInstallMessageHandler(nullptr);
            std::signal(SIGABRT, SIG_DFL);
            std::optional<AtspiCall> call;
            if (locked)
                call.emplace(500ms);
            atspiCache::objectCount();
            atspiCache::prune();
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QCOMPARE(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
        if (!signal)
            QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(AtspiLockTest)
#include "tst_AtspiLock.moc"
