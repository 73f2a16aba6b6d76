#include "AppDelegate.h"
#include "AppFeatures.h"
#include "QuillbrookApp.h"
#include "StatusItem.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace qb;

// Starts the real program in process on the offscreen platform and quits it.
class LaunchTest : public QObject
{
    Q_OBJECT
private slots:
    void startsReachesTheEndOfLaunchAndQuits()
    {
        test::TestEnvironment env;
        QuillbrookApp::configureApplication();
        QuillbrookApp program;
        QSignalSpy launched(&program.delegate(), &AppDelegate::launchFinished);
        QVERIFY(program.start());
        QVERIFY(launched.wait(5000));
        QVERIFY(program.features().statusItem());
        // No window of its own: at most the tray icon's stand-in where no tray host runs.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible() || QByteArray(w->metaObject()->className()).startsWith("QSystemTrayIcon"),
                     w->metaObject()->className());

        // A second start hands over to the running one as a reopen.
        QuillbrookApp second;
        QVERIFY(!second.start());

        // Any menu of the program feeds the pause gate.
        QMenu *menu = program.features().statusItem()->menu();
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        program.delegate().refreshStatusItem();
        QVERIFY(program.delegate().statusRefreshPending());
        menu->hide();
        QVERIFY(!program.delegate().statusRefreshPending());

        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
};

QTEST_MAIN(LaunchTest)
#include "tst_Launch.moc"
