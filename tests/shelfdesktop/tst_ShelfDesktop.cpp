#include "AppSettings.h"
#include "DesktopSession.h"
#include "DragProbe.h"
#include "DropShelfController.h"
#include "InputMonitor.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "WindowList.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// The shake gesture on the real X11 back end: a file dragged out of Thunar and shaken opens a
// shelf under the pointer.
class ShelfDesktopTest : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    QString m_folder;
    qint64 m_thunar = -1;

    ProcessResult xdotool(const QStringList &arguments) { return m_session->run(QStringLiteral("xdotool"), arguments); }

    std::optional<DesktopWindow> thunarWindow()
    {
        for (const DesktopWindow &window : windowList().windows())
            if (window.pid == m_thunar && window.program == QLatin1String("Thunar"))
                return window;
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        m_folder = QDir(m_session->home()).filePath(QStringLiteral("Kệ"));
        QVERIFY(QDir().mkpath(m_folder));
        for (int i = 0; i < 40; ++i) {
            QFile file(QStringLiteral("%1/tệp %2.txt").arg(m_folder).arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        m_thunar = m_session->start(QStringLiteral("thunar"), {m_folder});
        QVERIFY(m_thunar > 0);
        QVERIFY2(test::waitUntil([&] { return thunarWindow().has_value(); }), qPrintable(m_session->log(m_thunar)));
    }

    void cleanupTestCase()
    {
        m_desktop.reset();
        m_session.reset();
    }

    void aShakenDragOutOfThunarOpensAShelf()
    {
        AppSettings::shared().setValue(AppSettings::Key::dsEnabled, true);
        AppSettings::shared().setValue(AppSettings::Key::dsShakeEnabled, true);
        AppSettings::shared().setValue(AppSettings::Key::dsShakeSensitivity, qint64(1));
        DropShelfController controller(inputMonitor(), dragProbe());
        controller.start();
        QVERIFY(controller.shakeActive());

        const DesktopWindow window = *thunarWindow();
        QVERIFY(windowList().activate(window.id).ok());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+2")}).succeeded());
        // A click on a name selects the file; a press further along the name drags it.
        const QPoint start(window.frame.left() + 240, window.frame.center().y());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(start.x() - 25), QString::number(start.y()),
                         QStringLiteral("click"), QStringLiteral("1")})
                    .succeeded());
        QVERIFY(
            xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())}).succeeded());
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}).succeeded());
        // Relative motion only (absolute XTest motion makes no raw events): first out of the
        // row until the drag begins, then left and right in long runs.
        QStringList out;
        for (int step = 0; step < 6; ++step)
            out << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QStringLiteral("-12")
                << QStringLiteral("4");
        QVERIFY(xdotool(out).succeeded());
        QVERIFY(test::waitUntil([&] { return dragProbe().dragInProgress(); }, 10s));
        QStringList shake;
        for (int run = 0; run < 6; ++run) {
            const QString dx = run % 2 ? QStringLiteral("-15") : QStringLiteral("15");
            for (int step = 0; step < 4; ++step)
                shake << QStringLiteral("mousemove_relative") << QStringLiteral("--") << dx << QStringLiteral("0");
        }
        QVERIFY(xdotool(shake).succeeded());
        const bool opened = test::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return controller.openCount() == 1;
            },
            10s);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QVERIFY(opened);
        controller.shutdown();
    }
};

QTEST_MAIN(ShelfDesktopTest)
#include "tst_ShelfDesktop.moc"
