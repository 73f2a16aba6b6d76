#include "DesktopSession.h"
#include "DragProbe.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// The program as a user meets it: a PNG dragged out of Thunar with Shift held opens the ring at
// the pointer; dropped on the JPG segment (12 o'clock for one PNG) it becomes a JPEG beside
// the source and the result panel reports it. Screenshots of the ring and the result panel go
// to test-output.
class DonutDesktopTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    QString m_folder;
    qint64 m_thunar = -1;
    qint64 m_program = -1;

    ProcessResult xdotool(const QStringList &arguments) { return m_session->run(QStringLiteral("xdotool"), arguments); }

    std::optional<DesktopWindow> windowOf(qint64 pid, const std::function<bool(const DesktopWindow &)> &match)
    {
        for (const DesktopWindow &window : windowList().windows())
            if (window.pid == pid && match(window))
                return window;
        return std::nullopt;
    }
    std::optional<DesktopWindow> thunarWindow()
    {
        return windowOf(m_thunar, [](const DesktopWindow &w) { return w.program == QLatin1String("Thunar"); });
    }
    // The program's shown windows, found by its process: its panels keep off the window list,
    // since they skip the taskbar.
    std::optional<DesktopWindow> ownWindow(const std::function<bool(const QRect &frame)> &match)
    {
        const ProcessResult found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(m_program)});
        for (const QByteArray &id : found.output.split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const ProcessResult geometry = xdotool(
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id.trimmed())});
            QMap<QByteArray, int> values;
            for (const QByteArray &line : geometry.output.split('\n'))
                if (const qsizetype equals = line.indexOf('='); equals > 0)
                    values.insert(line.left(equals), line.mid(equals + 1).toInt());
            const QRect frame(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
            if (match(frame)) {
                DesktopWindow window;
                window.id = id.trimmed().toULongLong();
                window.pid = m_program;
                window.frame = frame;
                return window;
            }
        }
        return std::nullopt;
    }
    std::optional<DesktopWindow> ringWindow()
    {
        return ownWindow([](const QRect &frame) { return frame.size() == QSize(660, 660); });
    }

    // Presses on the file, then drags it with relative motion (absolute XTest motion makes no raw
    // events) while Shift is held over several motions.
    void shiftDragOutOfThunar(QPoint start)
    {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+2")}); // the detailed list
        xdotool({QStringLiteral("mousemove"), QString::number(start.x() - 25), QString::number(start.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QStringList drag{QStringLiteral("mousemove_relative"),
                         QStringLiteral("--"),
                         QStringLiteral("-10"),
                         QStringLiteral("0"),
                         QStringLiteral("keydown"),
                         QStringLiteral("shift")};
        for (int step = 0; step < 12; ++step)
            drag << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QStringLiteral("12")
                 << QStringLiteral("6");
        xdotool(drag);
    }

    // A hand keeps moving while it drags: small moves keep motion events coming while the
    // program decides, as they would for a user.
    bool waitNudging(const std::function<bool()> &done, std::chrono::milliseconds timeout)
    {
        int nudge = 1;
        return test::waitUntil(
            [&] {
                xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(nudge),
                         QStringLiteral("0")});
                nudge = -nudge;
                return done();
            },
            timeout);
    }

    // What this process saw of the drags, to tell a drag Thunar never started from one the
    // program did not take.
    QString dragsSeen()
    {
        QStringList files;
        for (const QUrl &url : dragProbe().fileUrls())
            files << url.fileName();
        return QStringLiteral("drags started: %1; under way: %2; files: %3")
            .arg(dragProbe().changeCount())
            .arg(dragProbe().dragInProgress())
            .arg(files.join(QStringLiteral(", ")));
    }

    void release()
    {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    }

    void saveCapture(DesktopWindowId window, const QString &name)
    {
        if (const std::optional<QImage> image = windowCapture().capture(window, 2048))
            image->save(test::outputFolder() + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        dragProbe().changeCount(); // counts drags from here on
        QVERIFY(m_session->useThunarListView());

        m_folder = QDir(m_session->home()).filePath(QStringLiteral("Ảnh"));
        QVERIFY(QDir().mkpath(m_folder));
        // Enough pictures to fill the list, so a press anywhere on it lands on one.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 140, 200));
        for (int i = 0; i < 40; ++i)
            QVERIFY(picture.save(QStringLiteral("%1/ảnh %2.png").arg(m_folder).arg(i, 2, 10, QLatin1Char('0'))));

        m_thunar = m_session->start(QStringLiteral("thunar"), {m_folder});
        QVERIFY(m_thunar > 0);
        QVERIFY2(test::waitUntil([&] { return thunarWindow().has_value(); }), qPrintable(m_session->log(m_thunar)));

        // The program itself, on the session's X server (this test runs offscreen).
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "xcb");
        m_program = m_session->start(QStringLiteral(QB_PROGRAM));
        qputenv("QT_QPA_PLATFORM", platform);
        QVERIFY(m_program > 0);
    }

    void cleanupTestCase()
    {
        if (m_program > 0)
            m_session->end(m_program);
        if (m_thunar > 0)
            m_session->end(m_thunar);
        m_desktop.reset();
        m_session.reset();
    }

    void shiftDragOntoTheJpegSegmentConverts()
    {
        // The program may still be starting: the gesture is tried again until the ring opens.
        std::optional<DesktopWindow> ring;
        QStringList failures;
        for (int attempt = 0; attempt < 6 && !ring; ++attempt) {
            const DesktopWindow thunar = *thunarWindow();
            QVERIFY(windowList().activate(thunar.id).ok());
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            shiftDragOutOfThunar({thunar.frame.left() + 240, thunar.frame.center().y()});
            if (!waitNudging([&] { return (ring = ringWindow()).has_value(); }, 5s)) {
                failures << dragsSeen();
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                release();
            }
        }
        QVERIFY2(ring, qPrintable(failures.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_session->log(m_program)));

        // Onto the first segment, straight above the centre, then drop.
        const QPoint centre = ring->frame.center();
        QStringList move;
        const QPoint at = m_session->pointer().value_or(centre);
        const QPoint delta = centre - QPoint(0, 150) - at;
        QPoint moved;
        for (int step = 1; step <= 8; ++step) {
            const QPoint next = delta * step / 8;
            move << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                 << QString::number(next.x() - moved.x()) << QString::number(next.y() - moved.y());
            moved = next;
        }
        xdotool(move);
        // Released only once the ring shows the segment lit (the accent fill), so the drop lands
        // where the pointer is; small moves keep the drag's position messages coming.
        const bool lit = waitNudging(
            [&] {
                const std::optional<QImage> image = windowCapture().capture(ring->id, 2048);
                if (!image || image->width() < 660)
                    return false;
                const QColor fill = image->pixelColor(330, 330 - 120);
                return fill.blue() > 200 && fill.red() < 120;
            },
            15s);
        saveCapture(ring->id, QStringLiteral("donut-desktop-ring.png"));
        release();
        QVERIFY(lit);

        // The dragged picture gets its JPEG beside it; the PNG stays (Shift keeps it).
        QStringList jpegs;
        QVERIFY2(test::waitUntil(
                     [&] {
                         jpegs = QDir(m_folder).entryList({QStringLiteral("*.jpg")}, QDir::Files);
                         return !jpegs.isEmpty();
                     },
                     30s),
                 qPrintable(m_session->log(m_program)));
        QCOMPARE(jpegs.size(), 1);
        const QString jpeg = m_folder + QLatin1Char('/') + jpegs.first();
        QVERIFY(test::waitUntil([&] { return QImage(jpeg).size() == QSize(64, 48); }, 10s));
        QVERIFY(QFileInfo::exists(m_folder + QLatin1Char('/') + QFileInfo(jpeg).completeBaseName()
                                  + QStringLiteral(".png")));
        QCOMPARE(QDir(m_folder).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 40);

        // The result panel: a small window of the program at the top of the screen.
        std::optional<DesktopWindow> panel;
        QVERIFY(test::waitUntil(
            [&] {
                return (panel = ownWindow([](const QRect &frame) {
                            return frame.size() != QSize(660, 660) && frame.top() < 200 && frame.height() < 200;
                        }))
                    .has_value();
            },
            10s));
        saveCapture(panel->id, QStringLiteral("donut-desktop-result.png"));
        QVERIFY(test::waitUntil([&] { return !ringWindow().has_value(); }, 10s)); // the ring went
    }
};

QTEST_MAIN(DonutDesktopTest)
#include "tst_DonutDesktop.moc"
