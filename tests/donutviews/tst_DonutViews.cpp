/*
 * Checks the donut's ring, its drop handling, its floating panel and its settings pane through
 * real widgets. The ring tests load a DonutModel, move its hover point, then read the view's texts
 * and save a picture. The drop tests send drag events to the shown window, so they pass through
 * Qt's own routing before they change the model and reach the action callbacks. The pane tests
 * join settings, engines, a controller and simulated input, then click controls and read back both
 * the widgets and the stored values. Language is shared by the whole process, so it is put back
 * after each test.
 */
#include "AppSettings.h"
#include "CompressFixture.h"
#include "Controls.h"
#include "DonutController.h"
#include "DonutDropView.h"
#include "DonutPanel.h"
#include "DonutSegmentShape.h"
#include "DonutSettingsView.h"
#include "DonutView.h"
#include "Engines.h"
#include "Loc.h"
#include "PresetChip.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "SimInput.h"
#include "StatusPill.h"
#include "ToggleRow.h"
#include "UserInput.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <numbers>

using namespace qb;
using namespace qb::test;

namespace {

constexpr double kPi = std::numbers::pi;

// The action is the same for each preset made here; the tests that use them look at segment
// indexes and file counts, not at what a preset would do.
ConvertPreset preset(const QString &id, const QString &label, std::optional<QString> detail = std::nullopt)
{
    ConvertPreset p;
    p.id = id;
    p.label = label;
    p.detail = detail;
    p.action = ConvertAction::image(QStringLiteral("public.png"), QStringLiteral("png"));
    return p;
}

// The first presets of the real catalogue, in its order; mid() gives fewer if the catalogue is
// shorter than count.
QList<ConvertPreset> catalogueHead(int count)
{
    return ConvertPreset::all().mid(0, count);
}

// Local URLs to paths that are not created here: the tests need only names, counts and the fact
// that they are local.
QList<QUrl> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/donut/") + name);
    return urls;
}

// The drop view's point at an angle and radius from its centre (y down on screen).
QPointF viewPoint(double angle, double radius)
{
    // Angles run clockwise from 12 o'clock: (0, 150) gives (330, 180), above the centre, and (pi /
    // 2, 150) gives (480, 330), to its right. The model's hover() takes offsets with y up instead,
    // so its callers add the cosine where this subtracts it.
    return {330 + radius * std::sin(angle), 330 - radius * std::cos(angle)};
}

// Paints the widget without showing it. DrawChildren alone leaves out the window background, so
// the image is filled with a light grey first and see-through parts of the ring stay readable.
void savePng(QWidget &widget, const QString &name)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 238, 242));
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // carries on.
    QVERIFY(image.save(test::outputFolder() + QLatin1Char('/') + name));
}

// One drag's contents and the actions its source permits. QMimeData cannot be copied and the
// events hold just a pointer to it, so a Drag is passed by reference and must outlive the events
// sent with it.
struct Drag {
    QMimeData data;
    Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
};

// A drag from a file manager over `target`: the event goes to its window at the target's point,
// as the platform delivers it, and the window passes it to the widget that takes drops there.
bool send(QWidget &target, QEvent::Type type, QPointF at, Drag &drag, Qt::DropAction *answered = nullptr)
{
    // A widget has no window handle until its native window exists, so the target must be shown
    // before anything is sent. The early return leaves answered untouched.
    QWindow *window = target.window()->windowHandle();
    if (!window || !window->isExposed()) {
        qWarning("the drop target's window is not shown");
        return false;
    }
    const QPoint point = target.mapTo(target.window(), at.toPoint());
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(point, drag.allowed, &drag.data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &event);
        // The action is read after delivery, because the receiving widget writes its choice into
        // the event.
        if (answered)
            *answered = event.dropAction();
        return event.isAccepted();
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent event(point, drag.allowed, &drag.data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &event);
        if (answered)
            *answered = event.dropAction();
        return event.isAccepted();
    }
    // Any type other than enter and move is sent as a drop.
    QDropEvent event(QPointF(point), drag.allowed, &drag.data, Qt::LeftButton, {});
    QApplication::sendEvent(window, &event);
    if (answered)
        *answered = event.dropAction();
    return event.isAccepted();
}

} // namespace

// Functions ending in _data supply the rows for the test of the same name; QTest runs that test
// once per row.
class DonutViewsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row. The ring and control tests compare Vietnamese texts
    // without choosing a language themselves, so an English run left in place would break them.
    void cleanup() { Loc::shared().setLanguage(AppLanguage::vi); }

    // With more than one segment, each gives up 0.056 radians as a gap; a lone segment is the full
    // circle. The step counts match the sweep divided by 0.02, rounded down: 6.283 gives 314,
    // 3.086 gives 154 and 0.468 gives 23.
    void segmentOutline_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("sweep");
        QTest::newRow("one: full ring") << 1 << 314 << 2 * kPi;
        QTest::newRow("two") << 2 << 154 << kPi - 0.056;
        QTest::newRow("twelve") << 12 << 23 << 2 * kPi / 12 - 0.056;
    }

    void segmentOutline()
    {
        QFETCH(int, count);
        QFETCH(int, steps);
        QFETCH(double, sweep);
        // Segment 0 of count, in a band from radius 82 to 214. The probe at 148 below is midway
        // between the two, and the one at 70 falls in the hole.
        const DonutSegmentShape shape{0, count, 82, 214, 0};
        QCOMPARE(shape.steps(), steps);
        QVERIFY(std::abs(shape.sweep() - sweep) < 1e-9);
        const QPainterPath path = shape.path({330, 330});
        // A polyline of n steps has n + 1 points, once for each edge of the band: 2 * 24 + 1 = 49
        // elements for twelve segments.
        QCOMPARE(path.elementCount(), 2 * (steps + 1) + 1); // two polylines and the close
        // Segment 0 is centred at 12 o'clock: straight above the centre, inside the band.
        QVERIFY(path.contains(QPointF(330, 330 - 148)));
        QVERIFY(!path.contains(QPointF(330, 330 - 70)));
        // The point at 6 o'clock belongs to segment 0 only when that segment is the whole ring;
        // with two segments it lies in the other one.
        QVERIFY(!path.contains(QPointF(330, 330 + 148)) || count == 1);
    }

    // A hovered value of -1 means the pointer is on no segment. Each row has its own file name, so
    // the pictures do not overwrite one another.
    void ringPictures_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hovered");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("name");
        QTest::newRow("one segment") << 1 << -1 << false << "donut-1.png";
        QTest::newRow("two segments, one hovered") << 2 << 1 << false << "donut-2.png";
        QTest::newRow("twelve segments, replace mode") << 12 << 3 << true << "donut-12.png";
    }

    void ringPictures()
    {
        QFETCH(int, count);
        QFETCH(int, hovered);
        QFETCH(bool, replace);
        QFETCH(QString, name);
        DonutModel model;
        // No compress segment and no ring formats: these pictures show the inner ring alone.
        model.load(catalogueHead(count), files({"holiday.png"}), std::nullopt, {});
        model.setReplaceMode(replace);
        // Aims at the middle of the hovered segment, with y up: segment 3 of 12 is at a quarter
        // turn, (150, 0), and segment 1 of 2 at half a turn, (0, -150). hover() must report a
        // change, or the picture would show nothing lit.
        if (hovered >= 0)
            QVERIFY(
                model.hover({150 * std::sin(hovered * 2 * kPi / count), 150 * std::cos(hovered * 2 * kPi / count)}));
        DonutView view(model);
        view.resize(660, 660);
        savePng(view, name);
        // value() gives an empty string when there are fewer lines, so a missing line fails the
        // comparison instead of stopping the program.
        if (hovered < 0) {
            QCOMPARE(view.centreLines().value(0), QStringLiteral("holiday.png"));
            QCOMPARE(view.centreLines().value(2), QStringLiteral("Thả lên 1 định dạng"));
        } else {
            QCOMPARE(view.centreLines().value(0), QStringLiteral("Chuyển sang"));
        }
        QCOMPARE(view.modePillText(),
                 replace ? QStringLiteral("Alt Thay thế file gốc") : QStringLiteral("Shift Giữ file gốc"));
    }

    // Follows the pointer from the compress segment out to a format and away again, with the
    // centre text telling each stage apart.
    void outerRingPicture()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        test::CompressFixture tools({QStringLiteral("7zz"), QStringLiteral("zstd")});
        // The segments come from the same function the views are fed by, given five presets, three
        // files and the tools in the fixture. Its presets, compress index and ring formats belong
        // together and go into the model as one set.
        const DonutSegments offered
            = donutSegments(catalogueHead(5), 3, DonutMode::keepOriginal, tools.engines().snapshot());
        DonutModel model;
        model.load(offered.presets, files({"a.png", "b.png", "c.png"}), offered.compressIndex, offered.ringFormats);
        DonutView view(model);
        view.resize(660, 660);
        // Straight up at radius 150 is segment 0, which has to be the compress segment for the
        // text below to match.
        QVERIFY(model.hover({0, 150}));
        QCOMPARE(view.centreLines(),
                 (QStringList{"Compress 3 files", "Move out to the outer ring to choose a format"}));
        // Further out in the same direction the pointer is on the outer ring, over its first
        // format.
        QVERIFY(model.hover({0, 270}));
        QCOMPARE(view.centreLines(), (QStringList{"Compress to", label(offered.ringFormats.first())}));
        // The inner segment stays hovered while the pointer is on the outer ring, so moving out to
        // pick a format does not lose the choice to compress.
        QCOMPARE(model.hovered(), std::optional(0));
        savePng(view, "donut-outer-ring.png");
        model.clearHover();
        QCOMPARE(view.centreLines().value(0), QStringLiteral("3 files"));
    }

    // Move is not answered in any row, even when it is the sole action on offer: a source told
    // that its files were moved may delete them. Copy wins when allowed, then link, and copy is
    // the fallback.
    void dropAction_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<int>("expected");
        QTest::newRow("move only: copy") << int(Qt::MoveAction) << int(Qt::CopyAction);
        QTest::newRow("move and link: link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
        QTest::newRow("copy and move: copy") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
        QTest::newRow("everything: copy")
            << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::CopyAction);
    }

    void dropAction()
    {
        QFETCH(int, allowed);
        QFETCH(int, expected);
        // Compared as int, the type of the data columns, so a failure prints the two flag values.
        QCOMPARE(int(donutDropAction(Qt::DropActions(allowed))), expected);
    }

    // Walks one shown drop view through several drags. Three segments put their centres at 0, 2 pi
    // / 3 and 4 pi / 3: compress first, then the two presets. The outer ring has zip at the top
    // and tar at the bottom.
    void dropTargetTracksAndDrops()
    {
        DonutModel model;
        model.load({ConvertPreset::compressRing(), preset("a", "A"), preset("b", "B")}, files({"a.png", "b.png"}), 0,
                   {ArchiveFormat::zip, ArchiveFormat::tar});
        QStringList calls;
        DonutDropActions actions;
        actions.drop = [&](int index, const QList<QUrl> &urls) {
            calls << QStringLiteral("drop %1 %2").arg(index).arg(urls.size());
        };
        // A missing format is written as "-", which sets a drop on the compress segment itself
        // apart from one on the outer ring.
        actions.compress = [&](std::optional<ArchiveFormat> format, const QList<QUrl> &urls) {
            calls << QStringLiteral("compress %1 %2")
                         .arg(format ? rawValue(*format) : QStringLiteral("-"))
                         .arg(urls.size());
        };
        DonutDropView view(model, actions);
        // The window must be on screen before the first event, since send() refuses one that is
        // not exposed.
        QVERIFY(showWindow(&view));
        Drag drag;
        // The web address is a third URL, yet the expected calls say 2: only local files are
        // handed on.
        drag.data.setUrls(files({"a.png", "b.png"}) << QUrl(QStringLiteral("https://example.org/x")));

        Qt::DropAction answered = Qt::IgnoreAction;
        // The hole takes no drop, but the enter must still be accepted: Qt sends drag moves only
        // to a widget that accepted the enter.
        QVERIFY(send(view, QEvent::DragEnter, viewPoint(0, 40), drag)); // entering over the hole
        // The hole ends between these two moves: radius 79 is refused, radius 80 is taken and
        // lights segment 0.
        QVERIFY(!send(view, QEvent::DragMove, viewPoint(0, 79), drag));
        QVERIFY(send(view, QEvent::DragMove, viewPoint(0, 80), drag, &answered));
        QCOMPARE(answered, Qt::CopyAction);
        QCOMPARE(model.hovered(), std::optional(0));
        // Hovering the compress segment opens the outer ring, which the next move needs in order
        // to land on a format.
        QVERIFY(model.ringShown());
        // Half a turn at radius 300 is on the outer ring. With two formats that is index 1, tar,
        // although the inner segments under that angle are presets.
        QVERIFY(send(view, QEvent::DragMove, viewPoint(kPi, 300), drag));
        QCOMPARE(model.hoveredRing(), std::optional(1));
        QVERIFY(send(view, QEvent::Drop, viewPoint(kPi, 300), drag));
        // The callback must not run inside the drop event. QTRY_COMPARE then runs the event loop
        // until the call arrives.
        QVERIFY(calls.isEmpty()); // handed on after the drop event
        QTRY_COMPARE(calls, QStringList{QStringLiteral("compress tar 2")});

        // Each drop ends a drag: the next one enters again.
        QVERIFY(send(view, QEvent::DragEnter, viewPoint(2 * kPi / 3, 150), drag));
        // 2 pi / 3 is the middle of segment 1, a plain preset, so the outer ring closes again.
        QVERIFY(!model.ringShown());
        QVERIFY(send(view, QEvent::Drop, viewPoint(2 * kPi / 3, 150), drag));
        QTRY_COMPARE(calls.last(), QStringLiteral("drop 1 2"));
        // Released on the inner compress segment without going out to a format.
        QVERIFY(send(view, QEvent::DragEnter, viewPoint(0, 150), drag));
        QVERIFY(send(view, QEvent::Drop, viewPoint(0, 150), drag));
        QTRY_COMPARE(calls.last(), QStringLiteral("compress - 2"));

        QVERIFY(send(view, QEvent::DragEnter, viewPoint(0, 20), drag));
        QVERIFY(!send(view, QEvent::Drop, viewPoint(0, 20), drag)); // the hole cancels
        // The refused drop is followed by a leave, after which no segment may stay lit.
        QDragLeaveEvent leave;
        QApplication::sendEvent(view.windowHandle(), &leave);
        QCOMPARE(model.hovered(), std::nullopt);

        Drag text;
        text.data.setText(QStringLiteral("words"));
        QVERIFY(!send(view, QEvent::DragEnter, viewPoint(0, 150), text));
        // A drag with web addresses only. The enter is made with the good drag and just the drop
        // carries this data, so the refusal has to come from the drop step's own check of the
        // files.
        Drag web;
        web.data.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
        QVERIFY(send(view, QEvent::DragEnter, viewPoint(0, 150), drag));
        QVERIFY(!send(view, QEvent::Drop, viewPoint(0, 150), web)); // no local file: refused
        // Lets a call that was put off run now. Without this the count could still be 3 merely
        // because a wrong fourth call had not arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(calls.size(), 3);
    }

    // The window must float above others without taking focus, so that a drag in another program
    // goes on undisturbed while the panel appears.
    void panelIsAFloatingDiscThatNeverTakesTheKeyboard()
    {
        DonutModel model;
        model.load({preset("a", "A")}, files({"a.png"}), std::nullopt, {});
        DonutPanel panel(model, {});
        QVERIFY(panel.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(panel.size(), QSize(660, 660));
        QVERIFY(panel.dropView()->acceptDrops());
        // The ring view covers the drop view but takes neither drops nor mouse events, so a drag
        // over the painted ring goes to the drop view beneath it.
        QVERIFY(!panel.dropView()->ringView()->acceptDrops());
        QVERIFY(panel.dropView()->ringView()->testAttribute(Qt::WA_TransparentForMouseEvents));
        panel.showCentredAt({400, 400});
        QVERIFY(panel.isVisible());
        // Only checks that the point is inside the panel. A 660-wide panel centred exactly on 400
        // would start at 70, but the test does not insist on that.
        QVERIFY(panel.geometry().contains(QPoint(400, 400)));
        panel.orderOut();
        QVERIFY(!panel.isVisible());
    }

    void pane_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("vi") << int(AppLanguage::vi);
        QTest::newRow("en") << int(AppLanguage::en);
    }

    // Builds the pane once per language with brotli as the one tool installed, so found and
    // missing tools appear side by side.
    void pane()
    {
        QFETCH(int, language);
        const bool english = AppLanguage(language) == AppLanguage::en;
        Loc::shared().setLanguage(AppLanguage(language));
        test::CompressFixture fixture({QStringLiteral("brotli")});
        SimInput input;
        DonutController controller(fixture.settings(), fixture.engines(), input, input);
        // Applies the saved settings before the pane is built; the running status checked below
        // depends on it.
        controller.apply();
        DonutSettingsView pane(fixture.settings(), controller, fixture.engines());
        pane.resize(660, 1000);
        pane.show();
        // Wrapped text makes the height depend on the width, so the height is asked for again at
        // 660 once the pane is shown. The picture then has neither cut-off rows nor empty space.
        pane.resize(660, pane.hasHeightForWidth() ? pane.heightForWidth(660) : pane.sizeHint().height());
        QCoreApplication::processEvents();

        QVERIFY(pane.enabledRow()->isOn());
        QCOMPARE(pane.statusPill()->text(), english ? QStringLiteral("Running") : QStringLiteral("Đang chạy"));
        QVERIFY(!pane.generalCard()->hasFooter());
        QCOMPARE(pane.qualityLabel()->text(), QStringLiteral("85%"));
        QCOMPARE(pane.categoryTitles().size(), 14);
        const QList<SettingsRow *> tools = pane.toolRows();
        QCOMPARE(tools.size(), 7);
        QCOMPARE(tools.at(1)->titleLabel()->text(), QStringLiteral("ffmpeg"));
        // A missing tool's row lists the formats it would add and the command that installs it; a
        // found one shows its path instead.
        QCOMPARE(tools.at(1)->subtitleLabel()->text(),
                 english
                     ? QStringLiteral("MP3, OGG, OPUS, WEBM, MKV, GIF and less common audio/video formats · Install "
                                      "with: sudo apt install ffmpeg")
                     : QStringLiteral("MP3, OGG, OPUS, WEBM, MKV, GIF và các định dạng âm thanh/video ít gặp · Cài "
                                      "bằng: sudo apt install ffmpeg"));
        // Only brotli of the three compressors: found, with its path.
        QCOMPARE(tools.at(4)->subtitleLabel()->text(), fixture.path(QStringLiteral("tools/brotli")));
        // The language code is part of the name, so the two rows keep separate pictures.
        savePng(pane, QStringLiteral("donut-pane-") + rawValue(AppLanguage(language)) + QStringLiteral(".png"));
    }

    // Clicks real controls and checks both directions: the stored value changes, and the pane
    // follows what is stored.
    void paneControlsWriteTheSettings()
    {
        test::CompressFixture fixture;
        // Engine lookup is pointed at the fixture's own folder, so an ffmpeg installed on the
        // machine running the test does not unlock the audio chips. detect() comes before the pane
        // is built, as the chips' first state depends on its result.
        EngineLocations places;
        places.ffmpegPaths = {fixture.path(QStringLiteral("tools/ffmpeg"))};
        places.programFolders = {fixture.path(QStringLiteral("tools"))};
        Engines engines(places);
        engines.detect();
        SimInput input;
        DonutController controller(fixture.settings(), engines, input, input);
        controller.apply();
        DonutSettingsView pane(fixture.settings(), controller, engines);
        pane.resize(pane.sizeHint()); // as tall as it wants: the settings window scrolls it
        QVERIFY(showWindow(&pane));
        AppSettings &settings = fixture.settings();

        // Off: saved, the trigger stops, the keys fade, the result switches lock; the rest stays.
        QVERIFY(click(pane.enabledRow()->toggle()));
        QVERIFY(!settings.value<bool>(AppSettings::Key::dnEnabled));
        QVERIFY(!controller.isActive());
        QCOMPARE(pane.statusPill()->text(), QStringLiteral("Đang tắt"));
        QCOMPARE(pane.keysOpacity(), 0.55);
        QVERIFY(!pane.revealRow()->isEnabled());
        QVERIFY(!pane.hudRow()->isEnabled());
        QVERIFY(pane.qualitySlider()->isEnabled());
        // The second click must undo the first completely: the trigger runs again and the keys
        // regain full opacity.
        QVERIFY(click(pane.enabledRow()->toggle()));
        QVERIFY(controller.isActive());
        QCOMPARE(pane.keysOpacity(), 1.0);

        // The ends of the slider are used rather than fixed positions, so the check holds whatever
        // its step size: the lowest quality is stored as the fraction 0.3 and shown as 30%.
        pane.qualitySlider()->setValue(pane.qualitySlider()->minimum());
        QCOMPARE(settings.value<double>(AppSettings::Key::dnJPEGQuality), 0.3);
        QCOMPARE(pane.qualityLabel()->text(), QStringLiteral("30%"));
        pane.qualitySlider()->setValue(pane.qualitySlider()->maximum());
        QCOMPARE(pane.qualityLabel()->text(), QStringLiteral("100%"));

        // A chip hides its preset and shows it again; a stored id twice takes two clicks.
        PresetChip *jpeg = nullptr;
        PresetChip *mp3 = nullptr;
        // Chips are looked up by preset id, not position, so a reordered catalogue does not
        // matter. Both pointers are checked before use, since an id that is gone would leave one
        // null.
        for (PresetChip *chip : pane.chips()) {
            if (chip->presetId() == QLatin1String("img.jpg"))
                jpeg = chip;
            if (chip->presetId() == QLatin1String("au.mp3"))
                mp3 = chip;
        }
        QVERIFY(jpeg && mp3);
        QCOMPARE(jpeg->state().symbol, QStringLiteral("checkmark.circle.fill"));
        QVERIFY(click(jpeg));
        QCOMPARE(settings.value<QStringList>(AppSettings::Key::dnDisabledPresets), QStringList{"img.jpg"});
        QCOMPARE(jpeg->state().symbol, QStringLiteral("circle"));
        // Written behind the pane's back, with the id stored twice. The first click takes away one
        // copy and the chip stays hidden; the second takes the other and it shows again. The
        // unrelated "x" must survive both.
        settings.setValue(AppSettings::Key::dnDisabledPresets, QStringList{"img.jpg", "x", "img.jpg"});
        QVERIFY(click(jpeg));
        QVERIFY(jpeg->state().hidden);
        QVERIFY(click(jpeg));
        QVERIFY(!jpeg->state().hidden);
        QCOMPARE(settings.value<QStringList>(AppSettings::Key::dnDisabledPresets), QStringList{"x"});

        // Without ffmpeg the audio chip is locked, and stays locked when clicked.
        QVERIFY(mp3->state().locked);
        QCOMPARE(mp3->toolTip(), QStringLiteral("Cần cài công cụ mở rộng (xem phần trên)"));
        QVERIFY(click(mp3));
        // Locked and hidden are separate states, and a chip can be in both at once.
        QVERIFY(mp3->state().locked && mp3->state().hidden);
        QCOMPARE(qobject_cast<StatusPill *>(pane.toolRows().at(1)->trailing())->text(), QStringLiteral("Chưa cài"));
        fixture.install(QStringLiteral("ffmpeg")); // installed while the pane is open
        // Installing the tool changes nothing in the pane by itself. The check button looks for
        // the tools again, which unlocks the chip and puts the path in the tool's row.
        QVERIFY(mp3->state().locked);
        QVERIFY(click(pane.checkButton()));
        QVERIFY(!mp3->state().locked);
        QCOMPARE(pane.toolRows().at(1)->subtitleLabel()->text(), fixture.path(QStringLiteral("tools/ffmpeg")));
    }

    // The setting and the actual state may differ: the switch stays on, as the user left it, while
    // the pill says off and the card gains a footer. With a working input the same card has none.
    void paneSaysWhyTheTriggerCannotRun()
    {
        test::CompressFixture fixture;
        SimInput input;
        input.setUnavailable(QStringLiteral("Phiên Wayland không cho chương trình xem cửa sổ, chuột và phím của chương "
                                            "trình khác. Hãy đăng nhập vào phiên X11 để dùng tính năng này."));
        DonutController controller(fixture.settings(), fixture.engines(), input, input);
        controller.apply();
        DonutSettingsView pane(fixture.settings(), controller, fixture.engines());
        QVERIFY(pane.enabledRow()->isOn());
        QCOMPARE(pane.statusPill()->text(), QStringLiteral("Đang tắt"));
        QVERIFY(pane.generalCard()->hasFooter());
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(DonutViewsTest)
#include "tst_DonutViews.moc"
