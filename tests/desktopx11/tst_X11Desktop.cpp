#include "ActivationWatcher.h"
#include "CompositorWatcher.h"
#include "DesktopSession.h"
#include "DockPanel.h"
#include "DragProbe.h"
#include "InputMonitor.h"
#include "KeyInterceptor.h"
#include "PlatformDesktop.h"
#include "SwitcherTrigger.h"
#include "TestEnvironment.h"
#include "WindowCapture.h"
#include "WindowList.h"
#include "X11Display.h"
#include "X11EventThread.h"
#include "X11WindowCapture.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <poll.h>
#include <thread>

using namespace qb;
using namespace std::chrono_literals;

// A program that paints its window in two pieces with a pause between them, as a busy program
// does: told the window is exposed, it paints the left half at once and the right half a moment
// later. A second window of its, plain white, covers the right half. It runs on a thread of its
// own with its own connection to the server.
class PiecewisePainter
{
public:
    static constexpr unsigned long kColour = 0x2060c0;
    static constexpr auto kPause = 150ms; // well past the moment of quiet a capture waits for

    PiecewisePainter(const QByteArray &title, const QRect &area)
        : m_thread([this, title, area] { run(title, area); })
    { }
    ~PiecewisePainter()
    {
        m_stop = true;
        m_thread.join();
    }

    // Whether it has painted its window whole and is not painting now.
    bool isIdle() const { return m_painted && !m_painting; }

private:
    void run(const QByteArray &title, const QRect &area)
    {
        Display *display = XOpenDisplay(nullptr);
        const auto create = [&](const QRect &at, unsigned long mask, XSetWindowAttributes attributes,
                                const QByteArray &name) {
            const Window window = XCreateWindow(display, DefaultRootWindow(display), at.x(), at.y(),
                                                unsigned(at.width()), unsigned(at.height()), 0, CopyFromParent,
                                                InputOutput, CopyFromParent, mask, &attributes);
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            hints.x = at.x();
            hints.y = at.y();
            hints.width = at.width();
            hints.height = at.height();
            XSetWMNormalHints(display, window, &hints);
            XStoreName(display, window, name.constData());
            XMapWindow(display, window);
            return window;
        };
        XSetWindowAttributes painted{}; // no background: what it has not painted stays empty
        painted.event_mask = ExposureMask;
        const Window window = create(area, CWEventMask, painted, title);
        XSetWindowAttributes plain{};
        plain.background_pixel = WhitePixel(display, DefaultScreen(display));
        create(area.translated(area.width() / 2, 0), CWBackPixel, plain, title + " cover");
        GC gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, kColour);
        while (!m_stop) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != Expose || event.xexpose.window != window || event.xexpose.count != 0)
                    continue;
                m_painting = true;
                const unsigned half = unsigned(area.width() / 2);
                XFillRectangle(display, window, gc, 0, 0, half, unsigned(area.height()));
                XFlush(display);
                std::this_thread::sleep_for(kPause);
                XFillRectangle(display, window, gc, int(half), 0, unsigned(area.width()) - half,
                               unsigned(area.height()));
                XSync(display, False);
                m_painted = true;
                m_painting = false;
            }
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
        XFreeGC(display, gc);
        XCloseDisplay(display);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_painting{false};
    std::atomic<bool> m_painted{false};
    std::thread m_thread;
};

// The X11 back end against real programs in a headless session: Thunar's window is listed,
// brought forward, captured, found under its taskbar button, dragged from, and typed into.
class X11DesktopTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    QString m_folder;
    qint64 m_thunar = -1;
    DesktopWindow m_window;

    ProcessResult xdotool(const QStringList &arguments) { return m_session->run(QStringLiteral("xdotool"), arguments); }

    // Where each motion the input monitor reports went, for as long as `listener` lives.
    static void recordMotions(QObject &listener, QList<QPoint> &seen)
    {
        connect(&inputMonitor(), &InputMonitor::inputEvent, &listener, [&seen](const InputEvent &event) {
            if (event.type == InputEvent::Type::motion)
                seen.append(event.position);
        });
    }

    std::optional<DesktopWindow> thunarWindow()
    {
        for (const DesktopWindow &window : windowList().windows())
            if (window.pid == m_thunar && window.program == QLatin1String("Thunar"))
                return window;
        return std::nullopt;
    }

    bool thunarHasFocus()
    {
        if (windowList().activeWindow() != m_window.id)
            return false;
        std::unique_ptr<X11Display> x = X11Display::open();
        Window focus = None;
        int revert = 0;
        XGetInputFocus(x->get(), &focus, &revert);
        // GTK focuses a small child of its top-level window.
        for (Window at = focus; at != None && at != x->root();) {
            if (at == m_window.id)
                return true;
            Window root = None;
            Window parent = None;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(x->get(), at, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            at = parent;
        }
        return false;
    }

    // The top of the highest selected row in Thunar's window (a line mostly in the selection's
    // blue), -1 when no row is selected.
    int selectionTop()
    {
        const std::optional<QImage> image = windowCapture().capture(m_window.id, 4096);
        for (int y = 0; image && y < image->height(); ++y) {
            int blue = 0;
            for (int x = 0; x < image->width(); ++x) {
                const QColor colour = image->pixelColor(x, y);
                blue += colour.blue() > 180 && colour.red() < 110 && colour.green() > 100 && colour.green() < 170;
            }
            if (blue > image->width() / 3)
                return y;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        QVERIFY(windowList().availability().available);

        m_folder = QDir(m_session->home()).filePath(QStringLiteral("Tài liệu"));
        QVERIFY(QDir().mkpath(m_folder));
        for (int i = 0; i < 60; ++i) {
            QFile file(QStringLiteral("%1/tệp %2.txt").arg(m_folder).arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        m_thunar = m_session->start(QStringLiteral("thunar"), {m_folder});
        QVERIFY(m_thunar > 0);
        QVERIFY2(test::waitUntil([&] { return thunarWindow().has_value(); }), qPrintable(m_session->log(m_thunar)));
        m_window = *thunarWindow();
    }

    void cleanupTestCase()
    {
        m_desktop.reset();
        m_session.reset();
    }

    void listsThunarWithItsPid()
    {
        QCOMPARE(m_window.pid, m_thunar);
        QCOMPARE(m_window.program, QStringLiteral("Thunar"));
        QVERIFY2(m_window.title.contains(QStringLiteral("Tài liệu")), qPrintable(m_window.title));
        QVERIFY(m_window.frame.width() > 100 && m_window.frame.height() > 100);
        QVERIFY(!m_window.minimized);
    }

    void activatesAndCapturesThunar()
    {
        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == m_window.id; }, 10s));
        std::optional<QImage> image;
        // The window draws itself after it is mapped: ask until the picture shows something.
        QVERIFY(test::waitUntil(
            [&] {
                image = windowCapture().capture(m_window.id, 420);
                if (!image)
                    return false;
                QSet<QRgb> colours;
                for (int y = 0; y < image->height(); y += 7)
                    for (int x = 0; x < image->width(); x += 7)
                        colours.insert(image->pixel(x, y));
                return colours.size() > 4;
            },
            10s));
        QVERIFY(image->width() <= 420 && image->height() <= 420);

        // Minimized, it keeps the last picture; activated again, it comes back.
        QVERIFY(windowList().minimize(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return thunarWindow() && thunarWindow()->minimized; }, 10s));
        const std::optional<QImage> kept = windowCapture().capture(m_window.id, 420);
        QVERIFY(kept);
        QCOMPARE(kept->size(), image->size());
        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return thunarWindow() && !thunarWindow()->minimized; }, 10s));
    }

    // The list is kept between questions, so each change the window manager or the program
    // makes must reach it: once the server has it, a fresh list shows it.
    void theKeptListFollowsChanges()
    {
        const QString id = QString::number(m_window.id);
        const auto listed = [&]() -> std::optional<DesktopWindow> {
            for (const DesktopWindow &window : windowList().freshWindows())
                if (window.id == m_window.id)
                    return window;
            return std::nullopt;
        };
        QVERIFY(listed()); // read now, before the change
        QVERIFY(xdotool({QStringLiteral("set_window"), QStringLiteral("--name"), QStringLiteral("Renamed window"), id})
                    .succeeded());
        QCOMPARE(listed()->title, QStringLiteral("Renamed window"));

        const QPoint from = listed()->frame.topLeft();
        const QPoint to = from + QPoint(37, 23);
        // Where the server has the window (its client area, not its frame), as xdotool reads it.
        const auto position = [&] {
            const QByteArray output = xdotool({QStringLiteral("getwindowgeometry"), id}).output;
            const qsizetype at = output.indexOf("Position:");
            return at < 0 ? QByteArray() : output.mid(at, output.indexOf('\n', at) - at);
        };
        const QByteArray placed = position();
        QVERIFY(!placed.isEmpty());
        QVERIFY(
            xdotool({QStringLiteral("windowmove"), id, QString::number(to.x()), QString::number(to.y())}).succeeded());
        QVERIFY(test::waitUntil([&] { return position() != placed; }, 10s));
        QVERIFY(listed()->frame.topLeft() != from);

        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--info")});
        QVERIFY(test::waitUntil([&] { return m_session->hasWindow(zenity); }, 20s));
        const auto zenityListed = [&] {
            const QList<DesktopWindow> windows = windowList().freshWindows();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [&](const DesktopWindow &w) { return w.pid == zenity; });
        };
        QVERIFY(test::waitUntil(zenityListed, 20s)); // the window manager lists it after mapping it
        m_session->end(zenity);
        QVERIFY(!m_session->hasWindow(zenity));
        QVERIFY(test::waitUntil([&] { return !zenityListed(); }, 20s));
    }

    // A window's last image is kept for when it cannot be read (minimized), but not once it has
    // closed: windows opened and closed all day long would otherwise pile up their images. And the
    // X server may give a closed window's id to a new window: that one shows its own picture.
    void closedWindowsLeaveNoImageBehind()
    {
        auto *capture = dynamic_cast<X11WindowCapture *>(&windowCapture());
        QVERIFY(capture);
        const auto openZenity = [&](int width, int height) -> std::pair<qint64, DesktopWindowId> {
            const qint64 zenity = m_session->start(QStringLiteral("zenity"),
                                                   {QStringLiteral("--info"), QStringLiteral("--width=%1").arg(width),
                                                    QStringLiteral("--height=%1").arg(height)});
            DesktopWindowId id = 0;
            test::waitUntil(
                [&] {
                    for (const DesktopWindow &window : windowList().freshWindows())
                        if (window.pid == zenity)
                            id = window.id;
                    return id != 0;
                },
                20s);
            return {zenity, id};
        };
        const auto captured = [&](DesktopWindowId window) {
            std::optional<QImage> image;
            test::waitUntil([&] { return (image = capture->capture(window, 320)).has_value(); }, 10s);
            return image.value_or(QImage());
        };
        const auto [wide, wideWindow] = openZenity(520, 180);
        QVERIFY(wideWindow != 0);
        QVERIFY(!captured(wideWindow).isNull());
        m_session->end(wide);
        const auto [tall, tallWindow] = openZenity(240, 480);
        QVERIFY(tallWindow != 0);
        // A new window may first show at its natural size: its own picture turns tall soon after.
        QImage image;
        test::waitUntil(
            [&] {
                image = captured(tallWindow);
                return image.height() > image.width();
            },
            10s);
        QVERIFY2(image.height() > image.width(),
                 qPrintable(QStringLiteral("%1×%2, window %3 (the closed one was %4)")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(tallWindow)
                                .arg(wideWindow)));

        const auto [other, otherWindow] = openZenity(300, 300);
        QVERIFY(otherWindow != 0);
        m_session->end(tall);
        QVERIFY(!captured(otherWindow).isNull());
        const QList<DesktopWindowId> kept = capture->keptWindows();
        m_session->end(other);
        QVERIFY(kept.contains(otherWindow));
        QVERIFY2(!kept.contains(tallWindow), "the closed window's image is still kept");
    }

    // A window half covered by another is captured whole the first time: the covered half is
    // the window's own drawing, not the black of a pixmap it has not painted yet. Under a
    // compositing manager too, where the capture takes the window's picture without waiting.
    void theFirstCaptureOfACoveredWindowIsWhole_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("bare X server") << false;
        QTest::newRow("compositing manager") << true;
    }
    void theFirstCaptureOfACoveredWindowIsWhole()
    {
        QFETCH(bool, compositing);
        const qint64 compositor = compositing ? m_session->start(QStringLiteral("xcompmgr")) : -1;
        QVERIFY(test::waitUntil([&] { return compositorWatcher().isCompositing() == compositing; }, 20s));
        const auto start = [&](const QString &geometry, const QString &title) -> qint64 {
            return m_session->start(QStringLiteral("xmessage"),
                                    {QStringLiteral("-geometry"), geometry, QStringLiteral("-bg"),
                                     QStringLiteral("white"), QStringLiteral("-title"), title, title});
        };
        // xmessage names no process: its windows are told apart by their titles.
        const auto windowOf = [&](const QString &title) -> std::optional<DesktopWindow> {
            for (const DesktopWindow &window : windowList().freshWindows())
                if (window.title == title)
                    return window;
            return std::nullopt;
        };
        const QString underTitle = compositing ? QStringLiteral("under, composited") : QStringLiteral("under");
        const QString overTitle = compositing ? QStringLiteral("over, composited") : QStringLiteral("over");
        // A GTK window repaints on its own time once it is redirected.
        const qint64 under = m_session->start(QStringLiteral("zenity"),
                                              {QStringLiteral("--info"), QStringLiteral("--title=") + underTitle,
                                               QStringLiteral("--text=") + QString(400, QLatin1Char('x')),
                                               QStringLiteral("--width=500"), QStringLiteral("--height=300")});
        QVERIFY(test::waitUntil([&] { return windowOf(underTitle).has_value(); }, 20s));
        const DesktopWindow window = *windowOf(underTitle);
        const qint64 over = start(QStringLiteral("%1x%2+%3+%4")
                                      .arg(window.frame.width())
                                      .arg(window.frame.height())
                                      .arg(window.frame.center().x())
                                      .arg(window.frame.top()),
                                  overTitle);
        QVERIFY(test::waitUntil([&] { return windowOf(overTitle).has_value(); }, 20s));
        QVERIFY(windowList().activate(windowOf(overTitle)->id).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == windowOf(overTitle)->id; }, 10s));
        QTest::qWait(300); // both have drawn themselves on screen

        const std::optional<QImage> image = windowCapture().capture(window.id, 4096);
        QVERIFY(image);
        int black = 0;
        for (int y = image->height() / 4; y < image->height() * 3 / 4; y += 5)
            for (int x = image->width() * 3 / 4; x < image->width() - 5; x += 5)
                black += image->pixelColor(x, y) == Qt::black;
        image->save(test::outputFolder() + QStringLiteral("/covered-window-first-capture.png"));
        m_session->end(over);
        m_session->end(under);
        if (compositor > 0)
            m_session->end(compositor);
        QCOMPARE(black, 0);
    }

    // A busy program paints a window in pieces with pauses between them: the first capture of
    // the covered window waits until the pieces make the whole window.
    void aCoveredWindowPaintedInPiecesIsCapturedWhole()
    {
        QVERIFY(test::waitUntil([&] { return !compositorWatcher().isCompositing(); }, 20s));
        const auto windowOf = [&](const QString &title) -> std::optional<DesktopWindow> {
            for (const DesktopWindow &window : windowList().freshWindows())
                if (window.title == title)
                    return window;
            return std::nullopt;
        };
        PiecewisePainter painter("in pieces", QRect(120, 140, 400, 240));
        QVERIFY(test::waitUntil([&] { return windowOf(QStringLiteral("in pieces")).has_value(); }, 20s));
        QVERIFY(test::waitUntil([&] { return windowOf(QStringLiteral("in pieces cover")).has_value(); }, 20s));
        const DesktopWindowId cover = windowOf(QStringLiteral("in pieces cover"))->id;
        QVERIFY(windowList().activate(cover).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == cover; }, 10s));
        QVERIFY(test::waitUntil([&] { return painter.isIdle(); }, 10s));

        const std::optional<QImage> image
            = windowCapture().capture(windowOf(QStringLiteral("in pieces"))->id, 4096);
        QVERIFY(image);
        image->save(test::outputFolder() + QStringLiteral("/window-painted-in-pieces.png"));
        QCOMPARE(image->size(), QSize(400, 240));
        int unpainted = 0;
        for (int y = 0; y < image->height(); y += 5)
            for (int x = 0; x < image->width(); x += 5)
                unpainted += image->pixel(x, y) != (0xff000000 | PiecewisePainter::kColour);
        QCOMPARE(unpainted, 0);
    }

    // The window manager's focus changes are announced: Thunar minimized loses the focus, brought
    // back it takes it again, each time one announcement or more.
    void announcesFocusChanges()
    {
        QVERIFY(activationWatcher().start().ok());
        // Minimising changes the active window only when the window was the active one.
        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return windowList().activeWindow() == m_window.id; }, 20s));
        QSignalSpy changes(&activationWatcher(), &ActivationWatcher::activeWindowChanged);
        QVERIFY(windowList().minimize(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return !changes.isEmpty() && windowList().activeWindow() != m_window.id; }, 20s));
        changes.clear();
        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return !changes.isEmpty() && windowList().activeWindow() == m_window.id; }, 20s));
        activationWatcher().stop();
    }

    void findsThunarsTaskbarButton()
    {
        QList<QRect> zones;
        QVERIFY(test::waitUntil([&] { return !(zones = dockPanel().zones()).isEmpty(); }, 10s));
        std::optional<TaskbarButton> found;
        QVERIFY(test::waitUntil(
            [&] {
                for (const QRect &zone : std::as_const(zones))
                    for (int x = zone.left(); x <= zone.right() && !found; x += 6)
                        if (auto button = dockPanel().buttonAt({x, zone.center().y()});
                            button && button->window == m_window.id)
                            found = button;
                return found.has_value();
            },
            10s));
        QCOMPARE(found->pid, m_thunar);
        QVERIFY(dockPanel().inDockZone(found->frame.center()));
        QVERIFY(!dockPanel().inDockZone(m_window.frame.center()));
    }

    void seesAShiftDragOutOfThunar()
    {
        QVERIFY(inputMonitor().start().ok());
        QList<InputEvent> events;
        QObject listener;
        connect(&inputMonitor(), &InputMonitor::inputEvent, &listener,
                [&](const InputEvent &event) { events.append(event); });
        QVERIFY(!dragProbe().dragInProgress());

        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return thunarHasFocus(); }, 10s));
        // The detailed list fills the view with rows; select them all so a press on any row drags.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+2")}).succeeded());
        // A click on a file's name selects it; a press further along the name (too far from the
        // click to make a double click) drags it. Pressing beside a name draws a rubber band instead.
        // A busy Thunar may not have laid out the list yet and take the press for a rubber band:
        // the gesture is tried again, up to three times.
        const QRect frame = thunarWindow()->frame;
        const QPoint start(frame.left() + 240, frame.center().y());
        const auto dragOnce = [&] {
            events.clear();
            const quint64 before = dragProbe().changeCount();
            const bool pressed = xdotool({QStringLiteral("mousemove"), QString::number(start.x() - 25),
                                          QString::number(start.y()), QStringLiteral("click"), QStringLiteral("1")})
                                     .succeeded()
                && xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())})
                       .succeeded()
                && xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}).succeeded()
                && test::waitUntil([&] {
                       return std::any_of(events.cbegin(), events.cend(), [](const InputEvent &event) {
                           return event.type == InputEvent::Type::buttonPress && event.button == 1;
                       });
                   });
            // Relative motion only: absolute XTest motion makes no raw events. Shift is held over
            // several motions, so a check between two of them cannot miss it.
            QStringList drag{QStringLiteral("keydown"), QStringLiteral("shift")};
            for (int step = 0; step < 12; ++step)
                drag << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QStringLiteral("-12")
                     << QStringLiteral("4");
            const bool moved = pressed
                && xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-10"),
                            QStringLiteral("0")})
                       .succeeded()
                && xdotool(drag).succeeded();
            return moved && test::waitUntil([&] { return dragProbe().changeCount() > before; }, 10s);
        };
        const auto endGesture = [&] {
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
        };
        bool dragged = false;
        for (int attempt = 0; attempt < 3 && !dragged; ++attempt) {
            dragged = dragOnce();
            if (!dragged) {
                endGesture();
                QVERIFY(test::waitUntil([&] { return !dragProbe().dragInProgress(); }, 10s));
            }
        }
        QList<QUrl> urls;
        const bool carried = dragged && test::waitUntil([&] { return !(urls = dragProbe().fileUrls()).isEmpty(); }, 5s);
        const bool shiftSeen = test::waitUntil([&] {
            return std::any_of(events.cbegin(), events.cend(), [](const InputEvent &event) {
                return event.type == InputEvent::Type::motion && (event.modifiers & Qt::ShiftModifier)
                    && (event.buttons & Qt::LeftButton);
            });
        });
        if (dragged)
            endGesture();
        QVERIFY(dragged);
        QVERIFY(carried);
        QVERIFY(shiftSeen);
        QVERIFY(!urls.isEmpty());
        for (const QUrl &url : std::as_const(urls))
            QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(), m_folder);
        QVERIFY(test::waitUntil([&] { return !dragProbe().dragInProgress(); }, 10s));
        inputMonitor().stop();
    }

    // Remote-desktop servers and some tablets move the pointer to absolute places, which makes
    // no raw motion: while the left button is held, where the pointer goes is still reported.
    void seesAbsoluteMotionWhileTheButtonIsHeld()
    {
        QVERIFY(inputMonitor().start().ok());
        QList<QPoint> seen;
        QObject listener;
        recordMotions(listener, seen);
        bool pressed = false;
        connect(&inputMonitor(), &InputMonitor::inputEvent, &listener, [&pressed](const InputEvent &event) {
            pressed = pressed || event.type == InputEvent::Type::buttonPress;
        });
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("500")}).succeeded());
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}).succeeded());
        // A press handled after the next move already names where the pointer went: the moves
        // start once it has been seen where it was made.
        QVERIFY(test::waitUntil([&] { return pressed; }));
        QStringList missed;
        for (const int x : {380, 320, 400}) {
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(x), QStringLiteral("500")}).succeeded());
            if (!test::waitUntil([&] { return seen.contains(QPoint(x, 500)); }, 10s))
                missed << QString::number(x);
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        inputMonitor().stop();
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not seen at x = ") + missed.join(QLatin1String(", "))));
    }

    // Motions sent faster than the monitor's thread wakes still arrive one by one, so a quick
    // shake keeps its turns.
    void seesEachMotionOfAQuickShake()
    {
        QVERIFY(inputMonitor().start().ok());
        QList<InputEvent> events;
        QObject listener;
        connect(&inputMonitor(), &InputMonitor::inputEvent, &listener, [&](const InputEvent &event) {
            if (event.type == InputEvent::Type::motion)
                events.append(event);
        });
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")}).succeeded());
        QStringList shake;
        for (int turn = 0; turn < 6; ++turn)
            for (int step = 0; step < 4; ++step)
                shake << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                      << QString::number(turn % 2 ? -15 : 15) << QStringLiteral("0");
        QVERIFY(xdotool(shake).succeeded());
        // The turns, counted from the reported positions once the last step has come.
        const auto turns = [&] {
            int count = 0;
            int direction = 0;
            for (int i = 1; i < events.size(); ++i) {
                const int dx = events[i].position.x() - events[i - 1].position.x();
                if (dx == 0)
                    continue;
                if (direction != 0 && (dx > 0) != (direction > 0))
                    ++count;
                direction = dx;
            }
            return count;
        };
        const bool seen = test::waitUntil([&] { return turns() >= 5; }, 10s);
        inputMonitor().stop();
        QVERIFY2(seen, qPrintable(QStringLiteral("%1 motions, %2 turns").arg(events.size()).arg(turns())));
    }

    // A drag straight to the left with the button held, in bursts as a hand or a busy session
    // gives them: the reported positions never step back to the right. A position reported ahead
    // of motions not yet handled would, and the way back reads as a turn of the hand (a shake).
    void aStraightDragNeverStepsBack()
    {
        QVERIFY(inputMonitor().start().ok());
        QList<QPoint> seen;
        QObject listener;
        recordMotions(listener, seen);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("300")}).succeeded());
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}).succeeded());
        for (int burst = 0; burst < 40; ++burst) {
            QStringList steps;
            for (int step = 0; step < 4; ++step)
                steps << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QStringLiteral("-5")
                      << QStringLiteral("1");
            xdotool(steps);
            QCoreApplication::processEvents();
        }
        const std::optional<QPoint> end = m_session->pointer();
        QVERIFY(end && end->x() < 900);
        const bool arrived = test::waitUntil([&] { return !seen.isEmpty() && seen.constLast() == *end; }, 10s);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        inputMonitor().stop();
        QStringList back;
        for (qsizetype i = 1; i < seen.size(); ++i)
            if (seen[i].x() > seen[i - 1].x())
                back << QStringLiteral("%1 -> %2").arg(seen[i - 1].x()).arg(seen[i].x());
        QVERIFY2(arrived, qPrintable(QStringLiteral("last seen at %1,%2").arg(seen.value(seen.size() - 1).x()).arg(seen.value(seen.size() - 1).y())));
        QVERIFY2(back.isEmpty(), qPrintable(back.join(QLatin1String(", "))));
    }

    // Before the tests that change the keyboard map: openbox lets go of its keys and grabs them
    // again after each change, when it gets to it, and Alt+Tab is free in between.
    void theSwitcherChordSaysWhenTheWindowManagerOwnsIt()
    {
        SwitcherTrigger &trigger = switcherTrigger();
        // openbox binds Alt+Tab itself.
        const DesktopResult<void> refused = trigger.start({Qt::Key_Tab, Qt::AltModifier});
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().message.contains(QStringLiteral("Alt+Tab")), qPrintable(refused.error().message));
        QVERIFY(!trigger.isRunning());

        QVERIFY(trigger.start({Qt::Key_QuoteLeft, Qt::AltModifier}).ok());
        QSignalSpy steps(&trigger, &SwitcherTrigger::stepped);
        QSignalSpy released(&trigger, &SwitcherTrigger::modifierReleased);
        // The arrows step too, once the session holds the keyboard: from the first step on.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("key"),
                         QStringLiteral("grave")})
                    .succeeded());
        QVERIFY(test::waitUntil([&] { return steps.size() == 1; }));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+grave"), QStringLiteral("key"),
                         QStringLiteral("Left"), QStringLiteral("key"), QStringLiteral("Right"),
                         QStringLiteral("keyup"), QStringLiteral("alt")})
                    .succeeded());
        QVERIFY(test::waitUntil([&] { return released.size() == 1; }));
        QCOMPARE(steps.size(), 4);
        QCOMPARE(steps.at(0).first().toBool(), false);
        QCOMPARE(steps.at(1).first().toBool(), true);
        QCOMPARE(steps.at(2).first().toBool(), true);
        QCOMPARE(steps.at(3).first().toBool(), false);
        trigger.stop();
    }

    // A user quick on the keys presses the arrows right after the chord, before the switcher has
    // seen it: they step the switcher too, and none reaches the window in front.
    void arrowsTypedRightAfterTheChordStep()
    {
        SwitcherTrigger &trigger = switcherTrigger();
        QVERIFY(trigger.start({Qt::Key_QuoteLeft, Qt::AltModifier}).ok());
        QSignalSpy steps(&trigger, &SwitcherTrigger::stepped);
        QSignalSpy released(&trigger, &SwitcherTrigger::modifierReleased);
        // One batch with no pause between keys: the server takes them all before the switcher can
        // answer the first.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("key"),
                         QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("grave"),
                         QStringLiteral("Left"), QStringLiteral("grave"), QStringLiteral("Left"),
                         QStringLiteral("keyup"), QStringLiteral("alt")})
                    .succeeded());
        QVERIFY(test::waitUntil([&] { return released.size() == 1; }));
        trigger.stop();
        QList<bool> backward;
        for (const QList<QVariant> &step : std::as_const(steps))
            backward << step.first().toBool();
        QCOMPARE(backward, QList<bool>({false, true, false, true}));
    }

    // Owners' handlers reach the connection through the owner's pointer to the thread. Ending the
    // thread while an event is being handled must let that handler finish with the pointer intact.
    void anEventHandledWhileTheThreadEndsFindsItsConnection()
    {
        struct Owner
        {
            std::unique_ptr<X11EventThread> thread;
            std::atomic<bool> handling{false};
            std::atomic<bool> reachedRoot{false};
        } owner;
        owner.thread = std::make_unique<X11EventThread>(QStringLiteral("x11.test"), X11Display::open(), [&](XEvent &) {
            owner.handling = true;
            std::this_thread::sleep_for(100ms); // the owner starts ending the thread meanwhile
            owner.reachedRoot = owner.thread->display().root() != 0;
        });
        owner.thread->run([&] {
            X11Display &display = owner.thread->display();
            XSelectInput(display.get(), display.root(), PropertyChangeMask);
            XSync(display.get(), False); // selected before the other connection's change is made
        });
        std::unique_ptr<X11Display> other = X11Display::open();
        QVERIFY(other);
        const Atom name = XInternAtom(other->get(), "QB_TEST_PROPERTY", False);
        const long value = 1;
        XChangeProperty(other->get(), other->root(), name, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&value), 1);
        XSync(other->get(), False);
        QVERIFY(test::waitUntil([&] { return owner.handling.load(); }));
        owner.thread->stop();
        QVERIFY(owner.reachedRoot);
        owner.thread.reset();
    }

    // Each event is handled when it comes, wherever it falls between the thread's reads: one
    // sent only once the last was handled must not wait for something else to wake the thread
    // (a frozen keyboard waits for the very handler that would thaw it).
    void eachEventIsHandledWithoutAnotherToWakeTheThread()
    {
        QSemaphore handled;
        X11EventThread thread(QStringLiteral("x11.test"), X11Display::open(), [&](XEvent &event) {
            if (event.type == PropertyNotify)
                handled.release();
        });
        thread.run([&] {
            X11Display &display = thread.display();
            XSelectInput(display.get(), display.root(), PropertyChangeMask);
            XSync(display.get(), False);
        });
        std::unique_ptr<X11Display> other = X11Display::open();
        QVERIFY(other);
        const Atom name = XInternAtom(other->get(), "QB_TEST_PROPERTY", False);
        // Sent right as the thread finishes the last one, some land between its reads.
        constexpr int kEvents = 5000;
        for (long i = 0; i < kEvents; ++i) {
            XChangeProperty(other->get(), other->root(), name, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&i), 1);
            XFlush(other->get());
            QVERIFY2(handled.tryAcquire(1, 20000),
                     qPrintable(QStringLiteral("event %1 of %2 was not handled").arg(i + 1).arg(kEvents)));
        }
    }

    // With Alt+Tab taken out of its settings, openbox reads them again when told to; the
    // trigger says so, and the chord can be had. After the other tests of Alt+Tab: the session's
    // openbox keeps the change.
    void aReloadedWindowManagerIsAnnounced()
    {
        SwitcherTrigger &trigger = switcherTrigger();
        const KeyChord chord{Qt::Key_Tab, Qt::AltModifier};
        QVERIFY(!trigger.start(chord).ok());
        QSignalSpy reloaded(&trigger, &SwitcherTrigger::windowManagerReloaded);
        QFile shipped(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QString settings = QString::fromUtf8(shipped.readAll());
        for (const QString &key : {QStringLiteral("A-Tab"), QStringLiteral("A-S-Tab")})
            settings.remove(QRegularExpression(QStringLiteral("<keybind key=\"%1\">.*?</keybind>").arg(key),
                                               QRegularExpression::DotMatchesEverythingOption));
        const QString own = QDir(m_session->home()).filePath(QStringLiteral(".config/openbox/rc.xml"));
        QVERIFY(test::writeFile(own, settings.toUtf8()));
        QVERIFY(m_session->run(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}).succeeded());
        QVERIFY(test::waitUntil([&] { return !reloaded.isEmpty(); }));
        QVERIFY(test::waitUntil([&] { return trigger.start(chord).ok(); }));
        trigger.stop();
    }

    void takesLettersTypedIntoThunar()
    {
        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return thunarHasFocus(); }, 10s));
        QMutex lock;
        QString taken;
        const auto released = qScopeGuard([&] { keyInterceptor().release(); });
        // Letters are taken, except "t", which goes on to Thunar.
        QVERIFY(keyInterceptor()
                    .intercept(m_window.id, letterAndDigitChords(),
                               [&](const InterceptedKey &key) {
                                   if (key.key == Qt::Key_T)
                                       return KeyDecision::replay;
                                   QMutexLocker locked(&lock);
                                   taken += key.text;
                                   return KeyDecision::take;
                               })
                    .ok());
        QCOMPARE(keyInterceptor().interceptedWindow(), m_window.id);
        const int topBefore = selectionTop();
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("qbXt")})
                .succeeded());
        QVERIFY(test::waitUntil([&] {
            QMutexLocker locked(&lock);
            return taken == QLatin1String("qbX");
        }));
        // Thunar's type-ahead selects the first name starting with what it was typed: "t" finds
        // "tệp 00.txt", while "qbxt" (had the letters reached it) would find nothing.
        QVERIFY(test::waitUntil(
            [&] {
                const int top = selectionTop();
                return top >= 0 && (topBefore < 0 || top < topBefore);
            },
            10s));
        keyInterceptor().release();
        QCOMPARE(keyInterceptor().interceptedWindow(), DesktopWindowId(0));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }

    // Every key that types something in the current layout is taken with what it types: the
    // letters of a Vietnamese layout, "_" with Shift, and a dead key with the letter after it as
    // one letter. The keys stay taken across a change of layout.
    void takesEveryPrintableKeyOfTheLayout()
    {
        QVERIFY(windowList().activate(m_window.id).ok());
        QVERIFY(test::waitUntil([&] { return thunarHasFocus(); }, 10s));
        const auto layout = [&](const QStringList &arguments) {
            QVERIFY(m_session->run(QStringLiteral("setxkbmap"), arguments).succeeded());
        };
        const auto restore = qScopeGuard([&] { m_session->run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); });
        QMutex lock;
        QString taken;
        // Released before `taken` goes, whatever check fails: a key after that would write into it.
        const auto released = qScopeGuard([&] { keyInterceptor().release(); });
        QVERIFY(keyInterceptor()
                    .intercept(m_window.id, {printableKeys()},
                               [&](const InterceptedKey &key) {
                                   QMutexLocker locked(&lock);
                                   taken += key.text;
                                   return KeyDecision::take;
                               })
                    .ok());
        // Until xdotool sees a new layout it types a key missing from the old one on a spare key
        // of its own, which nothing grabbed: the keys are typed again until they arrive.
        ProcessResult typed;
        const auto typeUntilTaken = [&](const QStringList &keys, const QString &expected) {
            return test::waitUntil(
                [&] {
                    typed = xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")}
                                    + keys);
                    return test::waitUntil(
                        [&] {
                            QMutexLocker locked(&lock);
                            return taken.endsWith(expected);
                        },
                        2s);
                },
                30s);
        };
        const auto state = [&] {
            QMutexLocker locked(&lock);
            return QStringLiteral("taken \"%1\", Thunar focused %2, window %3, grab problem \"%4\", "
                                  "xdotool's exit %5 saying \"%6\"")
                .arg(taken)
                .arg(thunarHasFocus())
                .arg(keyInterceptor().interceptedWindow())
                .arg(keyInterceptor().grabProblem())
                .arg(typed.exitCode)
                .arg(QString::fromLocal8Bit(typed.output + typed.errorOutput).trimmed());
        };
        layout({QStringLiteral("vn")});
        QVERIFY2(typeUntilTaken({QStringLiteral("abreve"), QStringLiteral("uhorn"), QStringLiteral("underscore"),
                                 QStringLiteral("dstroke")},
                                QStringLiteral("ăư_đ")),
                 qPrintable(state()));
        layout({QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("intl")});
        QVERIFY2(typeUntilTaken({QStringLiteral("dead_acute"), QStringLiteral("e")}, QStringLiteral("é")),
                 qPrintable(state()));
        QCOMPARE(keyInterceptor().grabProblem(), QString());
    }

    // A key that only a changed keyboard map makes printable, held by another program on the
    // window, cannot be taken when the keys are grabbed again: the interceptor says so instead of
    // passing over it. Last: after a key map change the window manager grabs its own keys again
    // when it chooses, and a test after this one could find Alt+Tab free.
    void aKeyHeldElsewhereAfterAMapChangeIsSaid()
    {
        std::unique_ptr<X11Display> other = X11Display::open();
        QVERIFY(other);
        Display *display = other->get();
        int first = 0, last = 0;
        XDisplayKeycodes(display, &first, &last);
        // A keycode that types nothing now.
        KeyCode spare = 0;
        for (int code = last; code >= first && !spare; --code) {
            int perCode = 0;
            KeySym *syms = XGetKeyboardMapping(display, KeyCode(code), 1, &perCode);
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && syms[i] == NoSymbol;
            XFree(syms);
            if (empty)
                spare = KeyCode(code);
        }
        QVERIFY(spare);
        XGrabKey(display, spare, 0, Window(m_window.id), False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        QVERIFY(keyInterceptor()
                    .intercept(m_window.id, {printableKeys()}, [](const InterceptedKey &) { return KeyDecision::replay; })
                    .ok());
        QCOMPARE(keyInterceptor().grabProblem(), QString());
        KeySym slash[] = {XK_slash, XK_slash};
        XChangeKeyboardMapping(display, spare, 2, slash, 1);
        XSync(display, False);
        QVERIFY(test::waitUntil([&] { return !keyInterceptor().grabProblem().isEmpty(); }, 10s));
        keyInterceptor().release();
        KeySym none[] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display, spare, 2, none, 1);
        XUngrabKey(display, spare, 0, Window(m_window.id));
        XSync(display, False);
    }
};

QTEST_MAIN(X11DesktopTest)
#include "tst_X11Desktop.moc"
