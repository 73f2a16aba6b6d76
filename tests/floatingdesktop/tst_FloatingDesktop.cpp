/*
 * Runs the gallery program as a child process inside a private desktop session and checks its
 * windows from outside, through the lines it prints, the X properties the window manager sets and
 * pixels of the root window. initTestCase starts the session, then the platform desktop, then a
 * separate xcb connection on which the backdrop is made; the helpers depend on that order. A test
 * sets the compositing mode, starts the gallery with a window name, waits for its line and leaves
 * a scope guard to end the process. The compositor's process id is kept between tests, so a test
 * that depends on the mode sets it first. Child, window manager and compositor all act in their
 * own time, which is why conditions are polled with waitUntil.
 */
#include "CompositorWatcher.h"
#include "DesktopSession.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <xcb/xcb.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The desktop's own colour, painted by a desktop-type window under everything.
const QColor kBackdrop(63, 160, 200);

// Each channel may differ by up to the tolerance, and alpha is ignored. With the backdrop
// 63,160,200 and a tolerance of 10, 73,150,205 passes and 74,160,200 does not.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The brightest channel decides, so 23,23,23 counts as black while a dark blue of 0,0,24 does not.
bool isBlack(QColor color)
{
    return std::max({color.red(), color.green(), color.blue()}) < 24;
}

} // namespace

// Every floating window of the program on openbox and tint2, once without a compositing manager
// and once over xcompmgr: what shows around it is the desktop (never black), a click outside its
// drawn shape reaches the window below, the taskbar lists none of them, and each lies inside the
// work area. Screenshots go to test-output as floating-<window>-<mode>.png.
class FloatingDesktopTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DesktopSession> m_session;
    // Declared after the session, so it is destroyed before the session it works on.
    std::unique_ptr<PlatformDesktop> m_desktop;
    // The test's own connection, apart from the one behind PlatformDesktop. Events for the
    // backdrop arrive here, so it is the queue to poll for presses.
    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_backdrop = 0;
    // Process id of the xcompmgr started by setCompositing, or -1 while none is running.
    qint64 m_compositor = -1;

    // Looks up an atom by name and creates it if the server does not have it yet, since the second
    // argument of xcb_intern_atom is 0. Each call waits for a round trip. A failed request gives
    // XCB_ATOM_NONE, and free accepts the null reply.
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return value;
    }

    // Reads a property as 32-bit values, at most 4096 of them. An absent property, a failed
    // request or another format gives an empty list, so callers can use value(0) and get 0.
    QList<quint32> property(xcb_window_t window, const char *name)
    {
        QList<quint32> values;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_x, xcb_get_property(m_x, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
            // The length is in bytes, so it is divided by 4: 16 bytes give four values.
            values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

    // The desktop: a window of the desktop type (kept below all others) in one colour, which
    // reports the presses that reach it.
    void makeBackdrop()
    {
        m_backdrop = xcb_generate_id(m_x);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        // The values must follow the order of the mask bits, background pixel before event mask.
        // Dropping the alpha byte leaves 0x3FA0C8 for 63,160,200, which is used directly as the
        // pixel value on the root's visual.
        const uint32_t values[] = {uint32_t(kBackdrop.rgb() & 0xFFFFFF), XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_backdrop, m_root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // The type is set before the window is mapped, because the window manager reads it when it
        // takes the window over; set later, the backdrop could be treated as an ordinary window.
        const xcb_atom_t desktopType = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_backdrop, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &desktopType);
        xcb_map_window(m_x, m_backdrop);
        // xcb holds requests in a buffer, so without a flush the window might not appear until
        // some later call sends them.
        xcb_flush(m_x);
    }

    // Captures the whole root window, so pixel positions in the image are root coordinates and
    // window frames can index it directly. A failed request gives a null image.
    QImage screenshot()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        xcb_get_image_reply_t *reply
            = xcb_get_image_reply(m_x,
                                  xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, screen->width_in_pixels,
                                                screen->height_in_pixels, ~0u),
                                  nullptr);
        if (!reply)
            return {};
        // This image only wraps the reply's memory. The deep copy has to be made before the reply
        // is freed.
        const QImage image(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                           QImage::Format_RGB32);
        QImage copy = image.copy();
        free(reply);
        return copy;
    }

    // The property holds four numbers for each virtual desktop, and the first four are used. Until
    // the window manager has set it the result is a null rectangle, whose height is 0.
    QRect workArea()
    {
        const QList<quint32> area = property(m_root, "_NET_WORKAREA");
        return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
    }

    // The windows a taskbar shows: the managed windows not asking to be left out.
    QList<xcb_window_t> taskbarWindowsOf(qint64 pid)
    {
        QList<xcb_window_t> shown;
        const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
        for (quint32 window : property(m_root, "_NET_CLIENT_LIST")) {
            // A window that does not state its process gives 0 here and is skipped.
            if (property(window, "_NET_WM_PID").value(0) != quint32(pid))
                continue;
            if (!property(window, "_NET_WM_STATE").contains(skip))
                shown.append(window);
        }
        return shown;
    }

    // The managed windows of a process (override-redirect ones are not among them).
    QList<xcb_window_t> managedWindowsOf(qint64 pid)
    {
        QList<xcb_window_t> windows;
        for (quint32 window : property(m_root, "_NET_CLIENT_LIST"))
            if (property(window, "_NET_WM_PID").value(0) == quint32(pid))
                windows.append(window);
        return windows;
    }

    // Whether WM_HINTS says the window takes the keyboard (ICCCM: no input field means it does).
    bool takesInput(xcb_window_t window)
    {
        // hints[0] holds the flags, and its lowest bit says whether the input field in hints[1] is
        // valid. {1, 0} gives false; {1, 1}, {2, 0} and a missing property give true.
        const QList<quint32> hints = property(window, "WM_HINTS");
        return hints.isEmpty() || !(hints[0] & 1) || hints.value(1) != 0;
    }

    // Takes events off the queue until it finds a press on the backdrop at exactly this root
    // position, and returns false once the queue is empty. Events that do not match are lost, so
    // two positions cannot be looked for in turn. It does not wait; callers poll it.
    bool pressReachedBackdrop(QPoint at)
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_x)) {
            // The mask removes the top bit, which marks events sent by another client. The result
            // is worked out before the event is freed.
            const bool hit = (event->response_type & 0x7F) == XCB_BUTTON_PRESS
                && reinterpret_cast<xcb_button_press_event_t *>(event)->event == m_backdrop
                && QPoint(reinterpret_cast<xcb_button_press_event_t *>(event)->root_x,
                          reinterpret_cast<xcb_button_press_event_t *>(event)->root_y)
                    == at;
            free(event);
            if (hit)
                return true;
        }
        return false;
    }

    // Starts or ends xcompmgr only if that changes something, so calling it again with the same
    // mode costs just the check.
    void setCompositing(bool on)
    {
        if (on && m_compositor < 0)
            m_compositor = m_session->start(QStringLiteral("xcompmgr"));
        if (!on && m_compositor >= 0) {
            m_session->end(m_compositor);
            m_compositor = -1;
        }
        // This waits for the watcher in the test process. The gallery has a watcher of its own
        // that may notice later, so tests still wait for the gallery's line after a change.
        QVERIFY2(test::waitUntil([&] { return compositorWatcher().isCompositing() == on; }, 20s),
                 on ? "xcompmgr did not take the compositing selection" : "the compositing selection stayed owned");
    }

    // Searches the process's log from the end, because "translucent" is printed again at each
    // change and the newest line counts. An empty string means no such line yet.
    QString lastLine(qint64 pid, const QByteArray &prefix)
    {
        const QStringList lines = m_session->log(pid).split(QLatin1Char('\n'));
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->startsWith(QLatin1String(prefix)))
                return *line;
        return {};
    }

private slots:
    void initTestCase()
    {
        // The session comes first because it provides the display that the connection below opens.
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        m_x = xcb_connect(qPrintable(m_session->display()), nullptr);
        QVERIFY(m_x && !xcb_connection_has_error(m_x));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        makeBackdrop();
        // The later checks compare frames with the work area, so the tests wait until one is
        // published and is less than 800 pixels high, which shows that space has been set aside on
        // the screen.
        QVERIFY(test::waitUntil([&] { return workArea().height() > 0 && workArea().height() < 800; }));
    }

    void cleanupTestCase()
    {
        // m_x is still null if initTestCase stopped before connecting. Disconnecting also makes
        // the server destroy the backdrop.
        if (m_x)
            xcb_disconnect(m_x);
    }

    // The owner of the compositing selection comes and goes while the program runs.
    void compositorComesAndGoes()
    {
        // Relies on running before any test that starts a compositor; Qt Test runs the slots in
        // the order they are declared.
        QVERIFY(!compositorWatcher().isCompositing());
        QSignalSpy changes(&compositorWatcher(), &CompositorWatcher::compositingChanged);
        setCompositing(true);
        // Requiring a count of exactly one, then two, also shows that a change is not announced
        // twice.
        QVERIFY(test::waitUntil([&] { return changes.size() == 1; }));
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        setCompositing(false);
        QVERIFY(test::waitUntil([&] { return changes.size() == 2; }));
        QCOMPARE(changes.at(1).at(0).toBool(), false);
    }

    // The window's frame as the window manager drew it: the client area and the decorations.
    QRect managedFrame(qint64 pid)
    {
        // Qt Test does not run this slot as a test, because it takes an argument and returns a
        // value. It gives the first window of the process whose geometry and frame extents are
        // both known, or a null rectangle, so callers poll until the window manager has added its
        // frame.
        for (quint32 window : property(m_root, "_NET_CLIENT_LIST")) {
            if (property(window, "_NET_WM_PID").value(0) != quint32(pid))
                continue;
            xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, window), nullptr);
            // The geometry's own position is relative to the parent, which is the decoration once
            // the window is managed. Translating 0,0 to the root gives the real place on the
            // screen.
            xcb_translate_coordinates_reply_t *origin
                = xcb_translate_coordinates_reply(m_x, xcb_translate_coordinates(m_x, window, m_root, 0, 0), nullptr);
            QRect client;
            if (geometry && origin)
                client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            free(geometry);
            free(origin);
            // The extents come as left, right, top, bottom, while QMargins takes left, top, right,
            // bottom, hence 0, 2, 1, 3. Extents 1, 1, 22, 5 around a 400×300 client at 100,100
            // give a 402×327 frame at 99,78.
            const QList<quint32> extents = property(window, "_NET_FRAME_EXTENTS");
            if (client.isValid() && extents.size() == 4)
                return client.marginsAdded(
                    QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
        }
        return {};
    }

    // A shown window follows a compositing manager that starts and ends while it is up: cut to
    // its shape without one, whole with one.
    void shownWindowFollowsTheCompositor()
    {
        setCompositing(false);
        const qint64 program = m_session->start(QStringLiteral(QB_GALLERY), {QStringLiteral("switcher")});
        QVERIFY(program > 0);
        // QVERIFY returns from the test on failure, so the guard is what ends the child process on
        // every way out.
        auto cleanup = qScopeGuard([&] { m_session->end(program); });
        QVERIFY2(test::waitUntil([&] { return !lastLine(program, "shown").isEmpty(); }),
                 qPrintable(m_session->log(program)));
        // No wait is needed, since the gallery prints this line before "shown".
        QCOMPARE(lastLine(program, "translucent"), QStringLiteral("translucent 0"));
        setCompositing(true);
        QVERIFY(test::waitUntil([&] { return lastLine(program, "translucent") == QLatin1String("translucent 1"); }));
        setCompositing(false);
        QVERIFY(test::waitUntil([&] { return lastLine(program, "translucent") == QLatin1String("translucent 0"); }));
        // Cut again: the shadow's margin shows the desktop.
        QList<QRect> frames;
        QVERIFY(test::waitUntil([&] { return (frames = m_session->shownWindows(program)).size() == 1; }));
        QVERIFY(test::waitUntil(
            [&] { return near(screenshot().pixelColor(frames.first().topLeft() + QPoint(3, 3)), kBackdrop, 10); }));
    }

    // A window opened while a panel shows comes up above it: the panel leaves the always-on-top
    // layer until the window closes.
    void windowOpenedFromAPanelComesUpAbove()
    {
        setCompositing(false);
        const qint64 program = m_session->start(QStringLiteral(QB_GALLERY), {QStringLiteral("shelf-opens-settings")});
        QVERIFY(program > 0);
        auto cleanup = qScopeGuard([&] { m_session->end(program); });
        QVERIFY2(test::waitUntil([&] { return !lastLine(program, "opened").isEmpty(); }),
                 qPrintable(m_session->log(program)));
        const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
        const xcb_atom_t utility = atom("_NET_WM_WINDOW_TYPE_UTILITY");
        xcb_window_t shelf = 0;
        xcb_window_t settings = 0;
        // Sorts the two windows by type: a utility window is the shelf, and another type is the
        // settings window. Both ids must be found before they are compared.
        QVERIFY(test::waitUntil([&] {
            for (xcb_window_t window : managedWindowsOf(program))
                (property(window, "_NET_WM_WINDOW_TYPE").value(0) == utility ? shelf : settings) = window;
            return shelf && settings;
        }));
        // indexOf gives -1 for a window not in the list, so a missing window counts as the lowest.
        auto stackedAbove = [&](xcb_window_t upper, xcb_window_t lower) {
            const QList<quint32> stacking = property(m_root, "_NET_CLIENT_LIST_STACKING"); // bottom first
            return stacking.indexOf(upper) > stacking.indexOf(lower);
        };
        // Both conditions are needed: the shelf has to give up the top layer, and the settings
        // window has to end up over it.
        QVERIFY(test::waitUntil(
            [&] { return !property(shelf, "_NET_WM_STATE").contains(above) && stackedAbove(settings, shelf); }));

        // An empty file in the session's home is the signal that the gallery polls for; creating
        // it is enough.
        QFile signal(QDir(m_session->home()).filePath(QStringLiteral("close-settings")));
        QVERIFY(signal.open(QIODevice::WriteOnly));
        signal.close();
        QVERIFY2(test::waitUntil([&] { return !lastLine(program, "closed").isEmpty(); }),
                 qPrintable(m_session->log(program)));
        // The shelf must ask for the top layer again once the window that pushed it back has
        // closed.
        QVERIFY(test::waitUntil([&] { return property(shelf, "_NET_WM_STATE").contains(above); }));
    }

    // Decorated windows open inside the work area, their default size shrunk to fit.
    void decoratedWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("merge window, 1360×840 by default") << QStringLiteral("merge");
        QTest::newRow("settings window") << QStringLiteral("settings");
    }

    void decoratedWindow()
    {
        QFETCH(QString, name);
        setCompositing(false);
        const qint64 program = m_session->start(QStringLiteral(QB_GALLERY), {name});
        QVERIFY(program > 0);
        auto cleanup = qScopeGuard([&] { m_session->end(program); });
        QVERIFY2(test::waitUntil([&] { return !lastLine(program, "shown").isEmpty(); }),
                 qPrintable(m_session->log(program)));
        // Kept outside the lambda so that the failure message can show the last frame measured.
        QRect frame;
        const QRect area = workArea();
        // The window may be fitted once more when its real frame is known.
        const bool inside = test::waitUntil(
            [&] {
                frame = managedFrame(program);
                return frame.isValid() && area.contains(frame);
            },
            10s);
        QVERIFY2(inside,
                 qPrintable(QStringLiteral("frame %1,%2 %3×%4 outside the work area %5,%6 %7×%8")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())));
        // Reached only when the frame fits, so a failed run leaves no new picture for this window.
        screenshot().copy(frame).save(test::outputFolder() + QStringLiteral("/floating-%1.png").arg(name));
    }

    void window_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("compositing");
        // Points of the window (from its top-left; negative from its right or bottom) that lie
        // outside what it draws.
        QTest::addColumn<QList<QPoint>>("outside");
        // The first point of each list is also the place clicked later, so it must lie outside the
        // shape. The donut's second point is well right of the ring's middle, where the outer ring
        // would reach, so the ring case uses a corner instead.
        const QList<std::pair<const char *, QList<QPoint>>> windows{
            {"hud", {{3, 3}, {-4, -4}}},      {"donut", {{40, 40}, {580, 330}}}, {"donut-ring", {{40, 40}, {620, 620}}},
            {"search", {{2, 2}, {-3, -3}}},   {"shelf", {{2, 2}, {-3, 2}}},      {"preview", {{3, 3}, {-4, -4}}},
            {"switcher", {{3, 3}, {-4, -4}}}, {"cover", {{1, 1}, {-2, -2}}},     {"overlay", {{60, 260}, {380, 20}}},
        };
        // Nine windows in two modes make 18 rows. With the mode in the outer loop the compositor
        // is started once, for the second half, and not again for each window.
        for (const bool compositing : {false, true})
            for (const auto &[name, outside] : windows)
                QTest::addRow("%s, %s", name, compositing ? "compositor" : "no compositor")
                    << QString::fromLatin1(name) << compositing << outside;
    }

    void window()
    {
        QFETCH(QString, name);
        QFETCH(bool, compositing);
        QFETCH(QList<QPoint>, outside);
        setCompositing(compositing);
        // A QVERIFY that fails inside setCompositing returns only from that helper, so the test
        // has to stop itself here.
        if (QTest::currentTestFailed())
            return;
        const qint64 gallery = m_session->start(QStringLiteral(QB_GALLERY), {name});
        QVERIFY(gallery > 0);
        auto cleanup = qScopeGuard([&] { m_session->end(gallery); });
        QVERIFY2(test::waitUntil([&] { return !lastLine(gallery, "shown").isEmpty(); }),
                 qPrintable(m_session->log(gallery)));
        QCOMPARE(lastLine(gallery, "translucent"), QStringLiteral("translucent %1").arg(int(compositing)));
        QList<QRect> frames;
        QVERIFY(test::waitUntil([&] { return (frames = m_session->shownWindows(gallery)).size() == 1; }));
        const QRect frame = frames.first();

        // Checked before the pixels are read, which also keeps the frame within the screenshot.
        QVERIFY2(workArea().contains(frame),
                 qPrintable(QStringLiteral("frame %1,%2 %3×%4 outside the work area")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())));
        QVERIFY2(taskbarWindowsOf(gallery).isEmpty(), "the taskbar lists the window");
        const QList<xcb_atom_t> panelTypes{atom("_NET_WM_WINDOW_TYPE_UTILITY"),
                                           atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")};
        // Windows the window manager does not manage are not in this list, so for those the loop
        // has nothing to check.
        for (xcb_window_t window : managedWindowsOf(gallery)) {
            QVERIFY2(panelTypes.contains(property(window, "_NET_WM_WINDOW_TYPE").value(0)), "not a panel's type");
            QVERIFY2(property(window, "_NET_WM_STATE").contains(atom("_NET_WM_STATE_SKIP_PAGER")), "on the pager");
            // Only the search panel, which is typed into, takes the keyboard.
            QCOMPARE(takesInput(window), name == QLatin1String("search"));
        }

        // Turns a point of the window into a root position, counting negative values from the
        // right or bottom. In a 200×100 frame at 50,60, the point 3,3 becomes 53,63 and -4,-4
        // becomes 246,156.
        auto at = [&frame](QPoint point) {
            return frame.topLeft()
                + QPoint(point.x() < 0 ? frame.width() + point.x() : point.x(),
                         point.y() < 0 ? frame.height() + point.y() : point.y());
        };
        // Drawn once something other than the desktop shows in the middle of the frame.
        QImage shot;
        QVERIFY(test::waitUntil([&] {
            shot = screenshot();
            return !shot.isNull() && !near(shot.pixelColor(frame.center()), kBackdrop, 4);
        }));
        QTest::qWait(300); // lets the window finish the paint begun with the first pixels
        shot = screenshot();
        const QString mode = compositing ? QStringLiteral("compositor") : QStringLiteral("opaque");
        // The saved picture takes in 24 pixels around the frame, so it shows how the edges meet
        // the desktop.
        shot.copy(frame.adjusted(-24, -24, 24, 24))
            .save(test::outputFolder() + QStringLiteral("/floating-%1-%2.png").arg(name, mode));

        // Dark text and icons are allowed for, but fewer than one pixel in fifty may be black: a
        // 400×300 frame has 120000 pixels and fails from 2400 black ones.
        int black = 0;
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x)
                black += isBlack(shot.pixelColor(x, y));
        QVERIFY2(black * 50 < frame.width() * frame.height(),
                 qPrintable(QStringLiteral("%1 black pixels in the frame").arg(black)));
        // With a compositor the window is whole and its shadow may tint the desktop, so the point
        // just must not be black. Without one the window is cut there, and the backdrop's own
        // colour must show.
        for (const QPoint &point : outside) {
            const QColor seen = shot.pixelColor(at(point));
            const QString where = QStringLiteral("%1 at %2,%3").arg(seen.name()).arg(point.x()).arg(point.y());
            QVERIFY2(!isBlack(seen), qPrintable(where));
            if (!compositing)
                QVERIFY2(near(seen, kBackdrop, 10), qPrintable(where));
        }

        // A press outside the shape goes to the window below.
        if (!compositing && name != QLatin1String("overlay")) {
            const QPoint target = at(outside.first());
            // The empty point is 0,0, so unless a press was recorded there this empties the queue,
            // and an old press cannot pass for the one made next.
            pressReachedBackdrop({}); // drops earlier events
            m_session->run(QStringLiteral("xdotool"),
                           {QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
                            QStringLiteral("click"), QStringLiteral("1")});
            // xdotool works through the server, so its press arrives some time later. Matching the
            // exact position ties the event to this click.
            QVERIFY2(test::waitUntil([&] { return pressReachedBackdrop(target); }, 10s),
                     "the press outside the shape did not reach the window below");
        }
    }
};

QTEST_MAIN(FloatingDesktopTest)
#include "tst_FloatingDesktop.moc"
