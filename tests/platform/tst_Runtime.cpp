/*
 * Tests delayed tasks, serial queues, thread names and the delivery of calls and signals to the
 * main thread. Most timing tests move a manual clock forward by hand, so they take no real time
 * and can compare the moments at which tasks ran. The thread tests hand work to another thread,
 * then wait for it or run the event loop here before looking at the captured locals. Those locals
 * are shared without locks, so this waiting has to come before the comparison.
 */
#include "Debouncer.h"
#include "MainThread.h"
#include "MainThreadInbox.h"
#include "ManualScheduler.h"
#include "QuitSignals.h"
#include "SerialQueue.h"
#include "ThreadName.h"
#include "ThreadlessObject.h"
#include "TimerScheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace qb;

namespace {
double sinceStart(const ManualClock &clock)
{
    // Measured from the clock's starting point, so that a task due after one second logs 1 and not
    // an absolute uptime.
    return (clock.uptime() - ManualClock::kStart).count();
}
} // namespace

class RuntimeTest : public QObject
{
    Q_OBJECT
private slots:
    void manualSchedulerRunsInDueOrder()
    {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        QStringList log;
        // The delays 2, 1 and 2 are given out of order. Tasks run by due time, and b comes before
        // c because it was scheduled first.
        scheduler.after(2s, nullptr, [&] { log << "b@" + QString::number(sinceStart(clock)); });
        scheduler.after(1s, nullptr, [&] { log << "a@" + QString::number(sinceStart(clock)); });
        scheduler.after(2s, nullptr, [&] { log << "c"; });
        // Although the step ends at 1.5, the task reads 1 from the clock: the clock stands at a
        // task's due time while that task runs.
        scheduler.advance(1.5s);
        QCOMPARE(log, QStringList({"a@1"}));
        // This step ends exactly at 2, and tasks due at that very moment are included.
        scheduler.advance(500ms);
        QCOMPARE(log, QStringList({"a@1", "b@2", "c"}));
        QCOMPARE(sinceStart(clock), 2.0);
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void cancelAndDeadContext()
    {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        int fired = 0;
        const auto id = scheduler.after(1s, nullptr, [&] { ++fired; });
        auto *context = new QObject;
        // This task is tied to the context object, which is deleted before the second is over; the
        // task must then be dropped.
        scheduler.after(1s, context, [&] { ++fired; });
        scheduler.cancel(id);
        delete context;
        scheduler.advance(5s);
        QCOMPARE(fired, 0);
        scheduler.cancel(id); // cancelling a finished task is harmless
    }

    void repeatingTaskAndScheduledTask()
    {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        int ticks = 0;
        ScheduledTask task;
        task.startRepeating(scheduler, 2s, nullptr, [&] {
            if (++ticks == 3)
                task.cancel(); // a repeating task may stop itself
        });
        // The first tick comes after a full interval, not at once, so there is none at 1.9.
        scheduler.advance(1.9s);
        QCOMPARE(ticks, 0);
        // The clock goes to 11.9, past the ticks due at 2, 4, 6, 8 and 10. Only three are counted,
        // because the task cancels itself in the middle of this one step.
        scheduler.advance(10s);
        QCOMPARE(ticks, 3);
        QVERIFY(!task.isActive());
        // Replacing a task cancels the old one.
        int which = 0;
        task.start(scheduler, 1s, nullptr, [&] { which = 1; });
        // At 11.9 the first task is due at 12.9 and its replacement at 14.9. The check at 13.9
        // would find 1 if the first were still waiting.
        task.start(scheduler, 3s, nullptr, [&] { which = 2; });
        scheduler.advance(2s);
        QCOMPARE(which, 0);
        scheduler.advance(1s);
        QCOMPARE(which, 2);
    }

    void debouncerKeepsOnlyTheLastTrigger()
    {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        QList<double> firedAt;
        Debouncer debouncer(scheduler, 1s, nullptr, [&] { firedAt << sinceStart(clock); });
        debouncer.trigger();
        scheduler.advance(600ms);
        // The first trigger is due at 1.0 and this one, made at 0.6, moves that to 1.6. Hence
        // nothing has fired at 1.2, and one call comes at 1.6.
        debouncer.trigger();
        scheduler.advance(600ms);
        QVERIFY(firedAt.isEmpty());
        scheduler.advance(400ms);
        QCOMPARE(firedAt.size(), 1);
        // The time is a sum of fractions that binary floating point cannot hold exactly, so it is
        // compared with a tolerance.
        QVERIFY(qAbs(firedAt[0] - 1.6) < 1e-9);
        debouncer.trigger(250ms); // its own delay replaces the default
        debouncer.cancel();
        scheduler.advance(5s);
        QCOMPARE(firedAt.size(), 1);
    }

    void timerSchedulerFiresOnTheEventLoop()
    {
        TimerScheduler scheduler;
        int fired = 0;
        scheduler.after(10ms, nullptr, [&] { ++fired; });
        const auto cancelled = scheduler.after(10ms, nullptr, [&] { fired += 100; });
        scheduler.cancel(cancelled);
        // Waits by running the event loop, which the timers need. The cancelled task would add 100
        // and so could not pass for the expected one.
        QTRY_COMPARE(fired, 1);
        QVERIFY(!scheduler.isPending(cancelled));
    }

    void serialQueueRunsInOrderOnItsThread()
    {
        SerialQueue queue(QStringLiteral("com.quillbrook.test.serial"));
        QList<int> order;
        QThread *seen = nullptr;
        // The index is captured by value because the loop goes on while the queue works. The other
        // locals are captured by reference and stay alive until drain() has returned.
        for (int i = 0; i < 50; ++i)
            queue.async([&, i] {
                order << i;
                seen = QThread::currentThread();
            });
        queue.drain();
        QCOMPARE(order.size(), 50);
        QVERIFY(std::is_sorted(order.cbegin(), order.cend()));
        QVERIFY(seen != QThread::currentThread());
        QCOMPARE(seen->objectName(), QStringLiteral("com.quillbrook.test.serial"));
        bool nested = false;
        // The inner call is made on the queue's own thread. It has to run at once, since waiting
        // there for the queue would never end.
        queue.sync([&] { queue.sync([&] { nested = queue.isCurrent(); }); });
        QVERIFY(nested);
    }

    void threadNamesFitAndTellQueuesApart_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("fits once the prefix goes") << "com.quillbrook.brisknav.detect"
                                                   << "brisknav.detect";
        // Leading parts shrink to their first letter: quicksearch.eventtap has 20 bytes,
        // q.eventtap has 10.
        QTest::newRow("leading part cut") << "com.quillbrook.quicksearch.eventtap"
                                          << "q.eventtap";
        QTest::newRow("several leading parts cut") << "com.quillbrook.a.bbbbbbbbbb.cccccccccc"
                                                   << "a.b.cccccccccc";
        // With no leading part left to shorten, the last 15 of the 18 bytes are kept.
        QTest::newRow("one long part keeps its end") << "com.quillbrook.downloadingupdates"
                                                     << "nloadingupdates";
        QTest::newRow("another program's label") << "x11.activation"
                                                 << "x11.activation";
        // Each of these letters takes two bytes in UTF-8. Eight make 16 bytes, and a cut at 15
        // would split one, so seven remain.
        QTest::newRow("no half character") << "com.quillbrook.đđđđđđđđ"
                                           << "đđđđđđđ";
    }
    void threadNamesFitAndTellQueuesApart()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QCOMPARE(shortThreadName(label), name);
        // Linux keeps at most 15 bytes of a thread's name, and the limit counts bytes, not
        // characters.
        QVERIFY(shortThreadName(label).toUtf8().size() <= 15);
    }

    // What `top` and /proc show for a queue's thread.
    void queueThreadsCarryTheirNames()
    {
        SerialQueue detect(QStringLiteral("com.quillbrook.brisknav.detect"));
        SerialQueue tap(QStringLiteral("com.quillbrook.quicksearch.eventtap"));
        QStringList shown;
        for (SerialQueue *queue : {&detect, &tap}) {
            // The file is read on the queue's thread because thread-self stands for whichever
            // thread opens it.
            queue->sync([&] {
                QFile comm(QStringLiteral("/proc/thread-self/comm"));
                QVERIFY(comm.open(QIODevice::ReadOnly));
                shown << QString::fromUtf8(comm.readAll()).trimmed();
            });
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("brisknav.detect"), QStringLiteral("q.eventtap")}));
    }

    void postToMainWithContextDropsCallsForADeadContext()
    {
        SerialQueue queue(QStringLiteral("com.quillbrook.test.post"));
        auto *alive = new QObject;
        auto *gone = new QObject;
        QStringList ran;
        QThread *ranOn = nullptr;
        // Both calls are posted before sync() returns, and this thread runs no events meanwhile.
        // The deletion below therefore falls between posting and delivery.
        queue.sync([&] {
            postToMain(alive, [&] {
                ran << "alive";
                ranOn = QThread::currentThread();
            });
            postToMain(gone, [&] { ran << "gone"; });
        });
        delete gone;
        QTRY_COMPARE(ran, QStringList({"alive"}));
        QCOMPARE(ranOn, QThread::currentThread());
        delete alive;
    }

    void quitSignalsArriveOnTheEventLoop()
    {
        QuitSignals quitSignals;
        QVERIFY(quitSignals.install());
        QSignalSpy spy(&quitSignals, &QuitSignals::quitRequested);
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            spy.clear();
            QCOMPARE(::raise(number), 0); // would end the test process without the handler
            // raise() returns before the signal is reported; the report needs the event loop,
            // which this wait runs.
            QTRY_COMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), number);
        }
        // A write to a peer that went away (the X server at logout) fails instead of ending
        // the program before its quit sequence.
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ::close(pair[1]);
        errno = 0;
        // Writing to a closed peer raises SIGPIPE, whose default action ends the process. The
        // write can return an error only when that action is off.
        QCOMPARE(::write(pair[0], "x", 1), ssize_t(-1));
        QCOMPARE(errno, EPIPE);
        ::close(pair[0]);
    }

    void inboxDropsPostsOnceItIsGone()
    {
        SerialQueue queue(QStringLiteral("com.quillbrook.test.inbox"));
        QStringList ran;
        auto inbox = std::make_unique<MainThreadInbox>();
        const MainThreadInbox::Sender sender = inbox->sender();
        queue.sync([&] { sender.post([&] { ran << "delivered"; }); });
        QCoreApplication::sendPostedEvents();
        // Left undelivered on purpose: the inbox goes before this thread handles its events.
        queue.sync([&] { sender.post([&] { ran << "queued when it went"; }); });
        inbox.reset();
        queue.sync([&] { sender.post([&] { ran << "posted after"; }); });
        // A sender that never belonged to an inbox accepts a post and drops it.
        MainThreadInbox::Sender().post([&] { ran << "nowhere"; });
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ran, QStringList({"delivered"}));
    }

    // Made on this thread and let go on another: the object belongs to no thread meanwhile, and
    // is deleted as an object of the thread that lets it go.
    void threadlessObjectIsDeletedOnTheThreadThatLetsItGo()
    {
        ThreadlessPtr<QObject> object = makeThreadless(std::make_unique<QObject>());
        QCOMPARE(object->thread(), nullptr);
        QThread *ownerAtDeletion = nullptr;
        // Without a receiver the lambda is called directly in the deleting thread, while the
        // object can still be asked for its thread.
        QObject::connect(object.get(), &QObject::destroyed, [&](QObject *gone) { ownerAtDeletion = gone->thread(); });
        std::unique_ptr<QThread> worker(QThread::create([&] { object.reset(); }));
        worker->start();
        QVERIFY(worker->wait());
        QVERIFY(!object);
        QCOMPARE(ownerAtDeletion, worker.get());
    }
};

QTEST_GUILESS_MAIN(RuntimeTest)
#include "tst_Runtime.moc"
