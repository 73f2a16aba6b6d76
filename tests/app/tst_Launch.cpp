#include "AppDelegate.h"
#include "AppFeatures.h"
#include "AppShortcuts.h"
#include "QuillbrookApp.h"
#include "StatusItem.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

using namespace qb;

// Starts the real program in process on the offscreen platform and quits it.
class LaunchTest : public QObject
{
    Q_OBJECT
private slots:
    // The keys work from any widget of the program, also one that takes text; each acts once.
    void programKeysWorkWhereverTheFocusIs()
    {
        QStringList ran;
        AppShortcuts shortcuts({[&] { ran << "quit"; }, [&] { ran << "settings"; }, [&] { ran << "close"; }});
        qApp->installEventFilter(&shortcuts);
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Q); // plain letters are typed, not taken
        QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        qApp->removeEventFilter(&shortcuts);
        QCOMPARE(ran, QStringList({"settings", "close", "quit"}));
        QCOMPARE(field->text(), QStringLiteral("q"));
    }

    void startsReachesTheEndOfLaunchAndQuits()
    {
        test::TestEnvironment env;
        QuillbrookApp::configureApplication();
        QuillbrookApp program;
        QSignalSpy launched(&program.delegate(), &AppDelegate::launchFinished);
        QVERIFY(program.start());
        QVERIFY(launched.wait(5000));
        QVERIFY(program.features().statusItem());
        // No window of its own while a tray host shows the icon; without one (as here, offscreen)
        // the settings window opens, so the program is never invisible.
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        bool settingsShown = false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const QByteArray name = w->metaObject()->className();
            if (!w->isVisible() || name.startsWith("QSystemTrayIcon"))
                continue;
            QVERIFY2(!tray, name);
            settingsShown = true;
        }
        QCOMPARE(settingsShown, !tray);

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
