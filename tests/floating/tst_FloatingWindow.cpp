#include "ConvertPreset.h"
#include "DesktopServices.h"
#include "DonutModel.h"
#include "DonutPanel.h"
#include "FloatingWindow.h"
#include "ScreenFit.h"
#include "SimCompositor.h"
#include "WorkAreaPlacement.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace qb;

namespace {

// A frameless window with a translucent background that draws nothing itself.
std::unique_ptr<QWidget> floatingWindow(QSize size)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->resize(size);
    return window;
}

} // namespace

class FloatingWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimCompositor> m_compositor;

    // Starts or ends the simulated compositing manager and waits for the announcement.
    void setCompositing(bool on)
    {
        QSignalSpy changed(m_compositor.get(), &CompositorWatcher::compositingChanged);
        m_compositor->setRunning(on);
        QVERIFY(changed.wait());
    }

private slots:
    void init()
    {
        m_compositor = std::make_unique<SimCompositor>(true);
        DesktopServices services;
        services.compositor = m_compositor.get();
        installDesktopServices(services);
    }

    void cleanup()
    {
        resetDesktopServices();
        m_compositor.reset();
    }

    void fitted_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        const QRect area(0, 30, 1280, 770);
        QTest::newRow("inside: unchanged") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
        QTest::newRow("past the right and bottom: moved in") << QRect(1100, 700, 400, 300) << QRect(880, 500, 400, 300);
        QTest::newRow("above the work area: moved down") << QRect(100, -36, 400, 300) << QRect(100, 30, 400, 300);
        QTest::newRow("larger than the area: shrunk to it") << QRect(-40, -36, 1360, 840) << QRect(0, 30, 1280, 770);
        QTest::newRow("wider only: shrunk in width, kept in height")
            << QRect(10, 40, 1400, 200) << QRect(0, 40, 1280, 200);
        QTest::newRow("exactly the area") << area << area;
    }

    void fitted()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        QCOMPARE(ScreenFit::fitted(frame, QRect(0, 30, 1280, 770)), expected);
    }

    // Window manager frames of 1, 22, 1 and 5 pixels.
    void frameFor_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("merge window on 1280×800 with a bottom panel")
            << QSize(1360, 840) << QSize(1000, 640) << QRect(0, 0, 1280, 770) << QRect(0, 0, 1280, 770);
        QTest::newRow("merge window on 1366×768 with a top panel")
            << QSize(1360, 840) << QSize(1000, 640) << QRect(0, 30, 1366, 738) << QRect(2, 30, 1362, 738);
        QTest::newRow("fits: centred at its size")
            << QSize(940, 700) << QSize(940, 700) << QRect(0, 0, 1920, 1050) << QRect(489, 161, 942, 727);
        QTest::newRow("the minimum wins over a tiny screen")
            << QSize(1360, 840) << QSize(1000, 640) << QRect(0, 0, 800, 600) << QRect(0, 0, 1002, 667);
    }

    void frameFor()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, minimum);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(WorkAreaPlacement::frameFor(wanted, minimum, QMargins(1, 22, 1, 5), area), expected);
    }

    // Over a compositor the window is whole; without one it is cut to its shape, and the cut
    // follows the compositor as it comes and goes.
    void maskFollowsTheCompositor()
    {
        auto window = floatingWindow({200, 100});
        auto *floating = new FloatingWindow(window.get(), WindowRole::utility);
        floating->setShape(FloatingWindow::roundedRect(10, 12));
        QVERIFY(floating->isTranslucent());
        QVERIFY(window->mask().isEmpty());
        QSignalSpy changes(floating, &FloatingWindow::translucencyChanged);

        setCompositing(false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!floating->isTranslucent());
        QCOMPARE(FloatingWindow::of(window.get()), floating);
        const QRegion mask = window->mask();
        QVERIFY(mask.contains(QPoint(100, 50)));
        QVERIFY(mask.contains(QPoint(10, 50))); // the body's left edge
        QVERIFY(!mask.contains(QPoint(5, 50))); // the shadow's margin
        QVERIFY(!mask.contains(QPoint(11, 11))); // the rounded corner
        window->show();
        window->resize(300, 100);
        QVERIFY(window->mask().contains(QPoint(280, 50)));

        setCompositing(true);
        QVERIFY(floating->isTranslucent());
        QVERIFY(window->mask().isEmpty());
    }

    // Without a compositor the shape is filled with an opaque base before the content draws, so
    // nothing in it is left see-through (which would show black).
    void opaqueBaseUnderTheContent()
    {
        m_compositor->setRunning(false);
        QCoreApplication::processEvents();
        auto window = floatingWindow({120, 80});
        auto *floating = new FloatingWindow(window.get(), WindowRole::notification);
        floating->setBase(QColor(200, 40, 40, 100));
        const QImage image = window->grab().toImage();
        QCOMPARE(image.pixelColor(60, 40), QColor(200, 40, 40));
    }

    // A window opened from a panel comes up above it: shown panels leave the always-on-top layer
    // until every window or program opened meanwhile is hidden or gone; hidden panels stay.
    void panelsStepBackWhileAWindowIsOpen()
    {
        auto shelf = floatingWindow({200, 100});
        shelf->setWindowFlag(Qt::WindowStaysOnTopHint);
        auto *shelfFloating = new FloatingWindow(shelf.get(), WindowRole::utility);
        auto hidden = floatingWindow({200, 100});
        hidden->setWindowFlag(Qt::WindowStaysOnTopHint);
        auto *hiddenFloating = new FloatingWindow(hidden.get(), WindowRole::utility);
        shelf->show();
        QVERIFY(shelfFloating->isOnTop());

        QWidget dialog;
        auto process = std::make_unique<QObject>();
        FloatingWindow::stepBackWhileOpen(&dialog);
        FloatingWindow::stepBackWhileOpen(process.get());
        dialog.show();
        QVERIFY(!shelfFloating->isOnTop());
        QVERIFY(hiddenFloating->isOnTop());

        dialog.hide();
        QVERIFY(!shelfFloating->isOnTop()); // the program still runs
        process.reset();
        QVERIFY(shelfFloating->isOnTop());

        // Shown again later, it steps the panel back again.
        FloatingWindow::stepBackWhileOpen(&dialog);
        dialog.show();
        QVERIFY(!shelfFloating->isOnTop());
    }

    // The ring's window is cut to the inner ring, and to the outer ring while that shows.
    void donutMaskFollowsTheRing()
    {
        m_compositor->setRunning(false);
        QCoreApplication::processEvents();
        DonutModel model;
        QList<ConvertPreset> presets = ConvertPreset::all().mid(0, 5);
        presets.append(ConvertPreset::compressRing());
        model.load(presets, {QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))}, int(presets.size() - 1),
                   {ArchiveFormat::zip, ArchiveFormat::sevenZip});
        DonutPanel panel(model, {});
        const QPoint centre(330, 330);
        QVERIFY(panel.mask().contains(centre));
        QVERIFY(panel.mask().contains(centre + QPoint(220, 0))); // a hovered inner segment's edge
        QVERIFY(!panel.mask().contains(centre + QPoint(260, 0)));
        QVERIFY(!panel.mask().contains(QPoint(20, 20)));

        QVERIFY(model.hover({-130, 75})); // the compress segment opens the outer ring
        QVERIFY(model.ringShown());
        QVERIFY(panel.mask().contains(centre + QPoint(300, 0)));
        QVERIFY(!panel.mask().contains(QPoint(20, 20)));

        model.reset();
        QVERIFY(!panel.mask().contains(centre + QPoint(260, 0)));
    }
};

QTEST_MAIN(FloatingWindowTest)
#include "tst_FloatingWindow.moc"
