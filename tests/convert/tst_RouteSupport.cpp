/*
 * Checks three helpers: telling folders from files, cutting a file name down to its base, and
 * asking for an archive password from a worker thread. The password test needs a running event
 * loop, because the worker waits for an answer that the application's thread has to give.
 */
#include "ArchivePasswordPrompt.h"
#include "RouteSupport.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <future>

using namespace qb;
using namespace std::chrono_literals;

// Lets the optional answer serve as a test data column, which is stored by its Qt metatype.
Q_DECLARE_METATYPE(std::optional<QString>)

class RouteSupportTest : public QObject
{
    Q_OBJECT
private slots:
    void directories()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("work/folder"));
        QVERIFY(test::writeFile(env.path("work/file.txt"), "x"));
        QVERIFY(QFile::link(env.path("work/folder"), env.path("work/link")));
        QVERIFY(isDirectoryURL(env.path("work/folder")));
        QVERIFY(isDirectoryURL(env.path("work/link")));
        QVERIFY(!isDirectoryURL(env.path("work/file.txt")));
        QVERIFY(!isDirectoryURL(env.path("work/missing")));
    }

    // Only the last suffix goes, and a leading dot doesn't start a suffix.
    void baseNames()
    {
        QCOMPARE(fileBaseName("/a/report.final.pdf"), QString("report.final"));
        QCOMPARE(fileBaseName("/a/README"), QString("README"));
        QCOMPARE(fileBaseName("/a/.hidden"), QString(".hidden"));
    }

    void passwordAskedOnTheGuiThread_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("password") << false << std::optional<QString>("bí mật");
        QTest::newRow("empty field after a wrong one") << true << std::optional<QString>("");
        // No value means cancelled, which must stay distinct from the empty password above.
        QTest::newRow("cancelled") << false << std::optional<QString>();
    }
    void passwordAskedOnTheGuiThread()
    {
        QFETCH(bool, retry);
        QFETCH(std::optional<QString>, answer);
        QString askedName;
        // Starts as the opposite of the expected value, so the check below fails if the asker
        // never runs.
        bool askedWrong = !retry;
        bool onGuiThread = false;
        setArchivePasswordAsker([&](const QString &name, bool wrong) {
            askedName = name;
            askedWrong = wrong;
            onGuiThread = QThread::currentThread() == qApp->thread();
            return answer;
        });
        auto future = std::async(std::launch::async, [&] { return askArchivePasswordOnMain("/x/y/Ảnh.zip", retry); });
        // QTRY_VERIFY handles events while it polls. Calling get() straight away would block the
        // thread that must answer, and both would wait for ever.
        QTRY_VERIFY(future.wait_for(0s) == std::future_status::ready);
        QCOMPARE(future.get(), answer);
        QCOMPARE(askedName, QString("Ảnh.zip"));
        QCOMPARE(askedWrong, retry);
        QVERIFY(onGuiThread);
        // The asker refers to locals of this test, so it is removed before they go.
        setArchivePasswordAsker({});
    }
};

QTEST_GUILESS_MAIN(RouteSupportTest)
#include "tst_RouteSupport.moc"
