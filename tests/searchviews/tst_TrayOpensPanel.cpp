/*
 * Starts the program in a desktop session of its own and drives it from outside with real mouse
 * clicks, judging the result by what the X server reports. Two lambdas sort the program's shown
 * windows into tray icon and panel by frame size, and two more ask xdotool and xprop for the
 * panel's window id and its window manager properties. The steps build on each other: the icon's
 * position, the first window id and its properties are read early and reused after the later
 * clicks. Since the program is a separate process, each expected change is polled for with a time
 * limit, and most failures print the program's log.
 */
#include "DesktopSession.h"
#include "ProcessResult.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QRect>
#include <QTest>
#include <xcb/xcb.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The whole screen of the session's X server.
QImage screenshot(const QString &display)
{
    // xcb_connect returns a connection object even when it fails, so the error check comes after
    // it and the disconnect below runs on both paths.
    xcb_connection_t *x = xcb_connect(display.toLatin1().constData(), nullptr);
    QImage image;
    if (!xcb_connection_has_error(x)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        xcb_get_image_reply_t *reply
            = xcb_get_image_reply(x,
                                  xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                  nullptr);
        // Depth 24 in Z format is read here as 32 bits per pixel, which is what Format_RGB32
        // expects. With another depth, or no reply, the image stays null and the caller's isNull
        // check fails the test.
        if (reply && reply->depth == 24) {
            // This QImage constructor only wraps the reply's buffer, so the deep copy must be made
            // before the reply is freed.
            image = QImage(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                           QImage::Format_RGB32)
                        .copy();
        }
        free(reply);
    }
    xcb_disconnect(x);
    return image;
}

} // namespace

// The program in a headless desktop with a tray host: a left click on its tray icon opens the
// quick-search panel, and a second one hides it. Hidden, the panel gives its window back; a third
// click shows it in a new one, off the taskbar and above other windows as the first.
class TrayOpensPanelTest : public QObject
{
    Q_OBJECT
private slots:
    void leftClickTogglesPanel()
    {
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const qint64 app = session.start(QStringLiteral(QB_PROGRAM));
        QVERIFY(app > 0);
        // Size alone identifies the icon: a frame of 22 by 22 matches, while one of 600 by 400 is
        // left for the panel check. The two ranges cannot overlap.
        const auto trayIcon = [&]() -> std::optional<QRect> {
            for (const QRect &frame : session.shownWindows(app)) {
                if (frame.width() > 0 && frame.width() <= 64 && frame.height() <= 64)
                    return frame;
            }
            return std::nullopt;
        };
        const auto panel = [&]() -> std::optional<QRect> {
            for (const QRect &frame : session.shownWindows(app)) {
                if (frame.width() >= 520 && frame.height() >= 340)
                    return frame;
            }
            return std::nullopt;
        };
        // The X window of the shown panel, and what it tells the window manager of its role.
        const auto panelWindow = [&] {
            const ProcessResult found = session.run(QStringLiteral("xdotool"),
                                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(app)});
            for (const QByteArray &line : found.output.split('\n')) {
                const QString id = QString::fromLatin1(line.trimmed());
                const QByteArray geometry
                    = session
                          .run(QStringLiteral("xdotool"),
                               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id})
                          .output;
                // The shell format gives one NAME=value per line, so for "WIDTH=600" the text
                // after the six characters of "WIDTH=" up to the line end is "600", which passes
                // the same 520 minimum as the panel check. The empty piece after the last newline
                // is dropped by the id test.
                if (!id.isEmpty() && geometry.contains("WIDTH=") && geometry.split('\n').size() > 3
                    && geometry.mid(geometry.indexOf("WIDTH=") + 6).split('\n').constFirst().toInt() >= 520)
                    return id;
            }
            return QString();
        };
        const auto hints = [&](const QString &window) {
            return session
                .run(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE"),
                      QStringLiteral("_NET_WM_STATE")})
                .output;
        };
        QVERIFY2(test::waitUntil([&] { return trayIcon().has_value(); }, 30s), qPrintable(session.log(app)));
        QVERIFY(!panel());
        // Taken once while the icon is known to be shown; all three clicks go to this point.
        const QPoint centre = trayIcon()->center();
        const auto click = [&] {
            session.run(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                         QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
        };
        click();
        QVERIFY2(test::waitUntil([&] { return panel().has_value(); }, 20s), qPrintable(session.log(app)));
        const QString first = panelWindow();
        const QByteArray firstHints = hints(first);
        QVERIFY2(firstHints.contains("_NET_WM_STATE_SKIP_TASKBAR") && firstHints.contains("_NET_WM_STATE_ABOVE"),
                 firstHints.constData());
        // Must be taken before the next click, while the panel is still on screen.
        const QImage shot = screenshot(session.display());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(test::outputFolder() + QStringLiteral("/search-panel-from-tray.png")));

        // Away from the icon first, so the second click is a click of its own.
        session.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("5"), QStringLiteral("5")});
        click();
        QVERIFY2(test::waitUntil([&] { return !panel().has_value(); }, 20s), qPrintable(session.log(app)));

        // A window that is merely hidden still answers xwininfo, so a non-zero exit code shows
        // that the old window is really gone. Waiting for it before the third click keeps the
        // comparison of ids below meaningful.
        QVERIFY2(test::waitUntil(
                     [&] {
                         return session.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), first}).exitCode != 0;
                     },
                     20s),
                 qPrintable(first));
        click();
        QVERIFY2(test::waitUntil([&] { return panel().has_value(); }, 20s), qPrintable(session.log(app)));
        const QString second = panelWindow();
        QVERIFY(!second.isEmpty() && second != first);
        // Compares the whole xprop output, so the window type and the order of the states must
        // match too, not just the two states checked on the first window.
        QCOMPARE(hints(second), firstHints);
        session.end(app);
    }
};

QTEST_GUILESS_MAIN(TrayOpensPanelTest)
#include "tst_TrayOpensPanel.moc"
