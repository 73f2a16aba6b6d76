/*
 * Takes the donut controller from drag to drop with recorders in place of its window, result
 * panel, compress dialog and file revealer. Fixture wires them up: the ring's window logs into
 * PanelLog, the other outlets append a line of text to calls, and finished runs are added to
 * outcomes. Delays pass when a test advances the manual time, while conversions really run in the
 * background and are waited for with waitForRuns(). A test usually fires a drag with some files,
 * drops on a segment by its index and compares the recorded lines in order.
 */
#include "CompressFixture.h"
#include "DonutController.h"
#include "InputMonitor.h"
#include "ManualTime.h"
#include "MemoryRelief.h"
#include "SimInput.h"
#include "WorkerPool.h"

#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The ring's window as the controller drives it: what it was asked to do, in order.
struct PanelLog {
    // built counts constructions and alive falls again on destruction. Together they tell a reused
    // panel (built stays 1) from one that was released and made anew.
    int built = 0;
    int alive = 0;
    QList<QPoint> shownAt;
    int orderedOut = 0;
    // The callbacks the controller gave to its latest panel. Calling them is how a test drops on
    // the ring as the real window would.
    DonutDropActions actions;
};

class RecordingPanel final : public DonutPanelWindow
{
public:
    explicit RecordingPanel(PanelLog &log)
        : m_log(log)
    {
        ++m_log.built;
        ++m_log.alive;
    }
    ~RecordingPanel() override { --m_log.alive; }
    void showCentredAt(QPoint point) override { m_log.shownAt << point; }
    void orderOut() override { ++m_log.orderedOut; }

private:
    PanelLog &m_log;
};

// Member order matters: the controller is constructed from files and input, so both are declared
// before it, and the manual time comes first of all, so it is built before them and destroyed
// after them.
struct Fixture {
    explicit Fixture(const QStringList &tools = {})
        : files(tools)
        , controller(files.settings(), files.engines(), input, input)
    {
        // The factory is static and captures this fixture, so it holds for the whole process until
        // the destructor clears it.
        DonutController::setPanelFactory([this](DonutModel &, DonutDropActions actions) {
            panel.actions = std::move(actions);
            return std::make_unique<RecordingPanel>(panel);
        });
        // The second callback is left empty. The others write down the text the user would read,
        // so a wrong label fails a test as surely as a wrong call.
        controller.setResultPanel({[this](int count, const LiveText &target, const QString &, std::function<void()>) {
                                       calls << QStringLiteral("begin %1 %2").arg(count).arg(target.text());
                                   },
                                   {},
                                   [this](const ConvertOutcome &outcome, const LiveText &target) {
                                       calls << QStringLiteral("finish %1 ok, %2 failed, %3")
                                                    .arg(outcome.okCount)
                                                    .arg(outcome.failures.size())
                                                    .arg(target.text());
                                   },
                                   [this](const LiveText &title, const LiveText &detail) {
                                       calls << QStringLiteral("message ") + title.text() + QStringLiteral(" | ")
                                                    + detail.text();
                                   }});
        // A dash stands for no format chosen, which is what a drop on the compress segment itself
        // gives; a format of the outer ring is written by its raw value.
        controller.setCompressOpener([this](const QStringList &paths, std::optional<ArchiveFormat> format) {
            calls << QStringLiteral("compress %1 %2")
                         .arg(paths.size())
                         .arg(format ? rawValue(*format) : QStringLiteral("-"));
        });
        controller.setRevealer(
            [this](const QList<QUrl> &urls) { calls << QStringLiteral("reveal %1").arg(urls.size()); });
        QObject::connect(&controller, &DonutController::runFinished, &controller,
                         [this](const ConvertOutcome &outcome) { outcomes << outcome; });
        // Counts the reliefs instead of doing them. It is as process-wide as the panel factory and
        // is cleared with it.
        MemoryRelief::setReliefAction([this] { ++reliefs; });
        // A failure here marks the test as failed but returns from the constructor alone, so the
        // test body still runs.
        QVERIFY(input.start().ok());
    }
    // Background work is waited for first, because a run that is still going may use the fixture.
    // Then both static hooks are cleared, since they capture this object and the next test makes
    // another.
    ~Fixture()
    {
        waitForBackgroundWork();
        DonutController::setPanelFactory({});
        MemoryRelief::setReliefAction(nullptr);
    }

    // The format follows the suffix of the name. The 8 by 8 size is checked again on the converted
    // picture.
    QString image(const QString &name)
    {
        const QString path = files.path(name);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(path);
        return path;
    }
    // The names start again at photo0.png on each call, so a second call in one test writes the
    // same files again.
    QList<QUrl> images(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls << QUrl::fromLocalFile(image(QStringLiteral("photo%1.png").arg(i)));
        return urls;
    }
    // A motion with the left button held, as during a drag. The controller takes the place of the
    // ring from the last such point and, at the drop, the mode from its modifiers.
    void pointerAt(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        input.send({InputEvent::Type::motion, 0, Qt::Key(0), point, modifiers, Qt::LeftButton});
    }
    // Gives -1 when the preset is not offered. drop() treats that as out of range and starts
    // nothing, so a missing preset shows up as a timeout in waitForRuns().
    int presetIndex(const QString &id) const
    {
        const QList<ConvertPreset> &presets = const_cast<DonutController &>(controller).model().presets();
        for (int i = 0; i < presets.size(); ++i) {
            if (presets.at(i).id == id)
                return i;
        }
        return -1;
    }
    // Keeps the event loop turning so that results from the background are delivered. The 60 s are
    // real time, apart from the manual clock, and running out of them gives false.
    bool waitForRuns(int count)
    {
        return QTest::qWaitFor([&] { return outcomes.size() >= count; }, 60000);
    }

    test::ManualTime time;
    test::CompressFixture files;
    SimInput input;
    DonutController controller;
    PanelLog panel;
    QStringList calls;
    QList<ConvertOutcome> outcomes;
    int reliefs = 0;
};

} // namespace

class DonutControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void opensAtThePointerAndHidesAfterTheDragEnds()
    {
        Fixture f;
        f.pointerAt({400, 300});
        f.controller.fire(f.images(1), DonutMode::keepOriginal);
        QVERIFY(f.controller.isShown());
        QCOMPARE(f.panel.shownAt, QList<QPoint>{QPoint(400, 300)});
        // A single file has nothing to be bundled with, so no compress segment is offered.
        QCOMPARE(f.controller.model().compressIndex(), std::nullopt);
        QVERIFY(f.presetIndex(QStringLiteral("img.jpg")) >= 0);

        f.controller.dragEnded();
        // The ring must outlive the end of the drag by a moment: it is still up after 200 ms and
        // gone after 260 ms.
        f.time.advance(200ms);
        QVERIFY(f.controller.isShown());
        f.time.advance(60ms);
        QVERIFY(!f.controller.isShown());
        QCOMPARE(f.panel.orderedOut, 1);
        QVERIFY(f.controller.model().presets().isEmpty());

        // The hidden panel is kept 15 s, then released with an immediate relief.
        f.time.advance(14.9s);
        // The hide fell somewhere in the last 60 ms, so at most 14.96 s have passed since then.
        // The next 200 ms take that to at least 15.1 s, past the limit on either count.
        QCOMPARE(f.panel.alive, 1);
        QCOMPARE(f.reliefs, 0);
        f.time.advance(200ms);
        QCOMPARE(f.panel.alive, 0);
        QCOMPARE(f.reliefs, 1);
    }

    void secondDragWithinFifteenSecondsReusesThePanel()
    {
        Fixture f;
        f.controller.fire(f.images(1), DonutMode::keepOriginal);
        f.controller.hide();
        // 10 s is within the 15 s for which a hidden panel is kept. Without the cancelled release,
        // the 20 s that follow would destroy the panel while it is shown.
        f.time.advance(10s);
        f.controller.fire(f.images(1), DonutMode::keepOriginal);
        f.time.advance(20s); // shown: the pending release was cancelled
        QCOMPARE(f.panel.built, 1);
        QCOMPARE(f.panel.alive, 1);
        f.controller.hide();
        // Just past the 15 s after the second hide, so the next drag has to build a second panel.
        f.time.advance(15.1s);
        f.controller.fire(f.images(1), DonutMode::keepOriginal);
        QCOMPARE(f.panel.built, 2);
    }

    void modeChangeSwapsTheCompressSegment()
    {
        Fixture f;
        f.controller.fire(f.images(2), DonutMode::keepOriginal);
        QCOMPARE(f.controller.model().compressIndex(), std::optional(0));
        QVERIFY(!f.controller.model().ringFormats().isEmpty());
        // Straight up at radius 150 lies the middle of segment 0, here the compress segment, and
        // hovering it opens the outer ring.
        QVERIFY(f.controller.model().hover({0, 150}));
        QVERIFY(f.controller.model().ringShown());

        // The segments are rebuilt for the files already being dragged: the count stays at 2, but
        // hover and outer ring go, because their indexes belonged to the old segments.
        f.controller.modeChanged(DonutMode::replaceOriginal);
        QVERIFY(f.controller.model().replaceMode());
        QCOMPARE(f.controller.model().compressIndex(), std::nullopt);
        QVERIFY(f.controller.model().ringFormats().isEmpty());
        QCOMPARE(f.controller.model().hovered(), std::nullopt);
        QCOMPARE(f.controller.model().fileCount(), 2);

        f.controller.modeChanged(DonutMode::keepOriginal);
        QCOMPARE(f.controller.model().compressIndex(), std::optional(0));
        QVERIFY(!f.controller.model().replaceMode());
    }

    void noSegmentShowsWhy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QString>("detail");
        QStringList images;
        // Taken from the preset table itself, so a preset added there later is switched off here
        // too.
        for (const ConvertPreset &preset : ConvertPreset::presets(FileCategory::images))
            images << preset.id;
        QTest::newRow("every image preset switched off")
            << "photo.png" << images
            << "Loại file này chưa được hỗ trợ hoặc bạn đã tắt hết các định dạng trong Cài đặt.";
        QTest::newRow("audio without ffmpeg")
            << "song.wma" << QStringList()
            << "Loại file này cần cài thêm LibreOffice hoặc ffmpeg (xem Cài đặt ▸ Donut chuyển đổi).";
    }

    void noSegmentShowsWhy()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, disabled);
        QFETCH(QString, detail);
        Fixture f;
        f.files.settings().setValue(AppSettings::Key::dnDisabledPresets, disabled);
        // One letter is content enough, since the file is offered here but not converted.
        QVERIFY(test::writeFile(f.files.path(file), "x"));
        f.controller.fire({QUrl::fromLocalFile(f.files.path(file))}, DonutMode::keepOriginal);
        QVERIFY(!f.controller.isShown());
        QCOMPARE(f.panel.built, 0);
        QCOMPARE(f.calls, QStringList{QStringLiteral("message Chưa có định dạng để chuyển đổi | ") + detail});
    }

    // Switching off each preset does not touch the compress segment. With one file the same
    // settings would give a message in place of the ring.
    void twoFilesAlwaysOpenWithTheCompressSegment()
    {
        Fixture f;
        QStringList all;
        for (const ConvertPreset &preset : ConvertPreset::all())
            all << preset.id;
        f.files.settings().setValue(AppSettings::Key::dnDisabledPresets, all);
        f.controller.fire(f.images(2), DonutMode::keepOriginal);
        QVERIFY(f.controller.isShown());
        QCOMPARE(f.controller.model().presets().size(), 1);
        QCOMPARE(f.controller.model().presets().first().action.kind, ConvertAction::Kind::compressRing);
    }

    void switchedOffFiresNothing()
    {
        Fixture f;
        // The setting is turned off without calling apply(), so fire() has to look at it by
        // itself. Unlike a file without segments, this gives no message.
        f.files.settings().setValue(AppSettings::Key::dnEnabled, false);
        f.controller.fire(f.images(1), DonutMode::keepOriginal);
        QVERIFY(!f.controller.isShown());
        QVERIFY(f.calls.isEmpty());
    }

    void applyFollowsTheSwitchAndTheSession()
    {
        Fixture f;
        f.controller.apply();
        QVERIFY(f.controller.isActive());
        QVERIFY(f.controller.inactiveReason().isEmpty());

        f.controller.fire(f.images(1), DonutMode::keepOriginal);
        f.files.settings().setValue(AppSettings::Key::dnEnabled, false);
        f.controller.apply(); // off while shown: the ring hides at once
        QVERIFY(!f.controller.isActive());
        QVERIFY(!f.controller.isShown());

        f.files.settings().setValue(AppSettings::Key::dnEnabled, true);
        // The reason reported by the input has to come out of inactiveReason() word for word.
        f.input.setUnavailable(QStringLiteral("Phiên Wayland"));
        f.controller.apply();
        QVERIFY(!f.controller.isActive());
        QCOMPARE(f.controller.inactiveReason(), QStringLiteral("Phiên Wayland"));
    }

    void triggerGestureOpensTheRing()
    {
        Fixture f;
        // The other tests call fire() directly. Here apply() makes the controller listen, and the
        // ring has to open from input events alone.
        f.controller.apply();
        f.input.send({InputEvent::Type::buttonPress, 1, Qt::Key(0), {100, 100}, {}, Qt::LeftButton});
        f.input.beginDrag(f.images(1));
        f.pointerAt({120, 110}, Qt::ShiftModifier);
        QVERIFY(f.controller.isShown());
        // The ring opens where Shift was seen during the drag, not at (100, 100) where the button
        // went down.
        QCOMPARE(f.panel.shownAt, QList<QPoint>{QPoint(120, 110)});
        f.input.send({InputEvent::Type::buttonRelease, 1, Qt::Key(0), {120, 110}, Qt::ShiftModifier, {}});
        QVERIFY(f.controller.isHidePending());
        f.time.advance(DonutController::kHideDelay);
        QVERIFY(!f.controller.isShown());
    }

    // Shift wins over Alt, Alt over the mode the drag began with, and that mode decides when
    // neither is held. The expected column says whether the original is replaced.
    void dropModifiersDecideTheMode_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("dragReplaces");
        QTest::addColumn<bool>("expected");
        QTest::newRow("shift keeps whatever the drag") << int(Qt::ShiftModifier) << true << false;
        QTest::newRow("alt replaces") << int(Qt::AltModifier) << false << true;
        QTest::newRow("both keep") << int(Qt::ShiftModifier | Qt::AltModifier) << true << false;
        QTest::newRow("neither: the drag keeps") << 0 << false << false;
        QTest::newRow("neither: the drag replaces") << 0 << true << true;
    }

    void dropModifiersDecideTheMode()
    {
        QFETCH(int, held);
        QFETCH(bool, dragReplaces);
        QFETCH(bool, expected);
        Fixture f;
        QList<bool> replaced;
        QMutex lock;
        ConversionRoutes routes;
        // Stands in for the converter, which may run on a worker thread, hence the lock. It notes
        // the mode and gives an error, so nothing is converted, yet the run still finishes and
        // waitForRuns() returns.
        routes.convert = [&](const QString &, const QString &, const ConvertPreset &,
                             const ConvertOptions &options) -> ConvertResult<QList<Produced>> {
            QMutexLocker locker(&lock);
            replaced << options.replaceOriginal;
            return ConvertError{QStringLiteral("stopped here")};
        };
        f.controller.setRoutes(routes);
        const QList<QUrl> urls = f.images(1);
        f.controller.fire(urls, dragReplaces ? DonutMode::replaceOriginal : DonutMode::keepOriginal);
        // Sent after the ring has opened and right before the drop, because the keys held at the
        // drop decide and not those at the start.
        f.pointerAt({50, 50}, Qt::KeyboardModifiers(held));
        f.controller.drop(f.presetIndex(QStringLiteral("img.jpg")), urls);
        QVERIFY(!f.controller.isShown());
        QVERIFY(f.waitForRuns(1));
        // Comparing the whole list also proves that one file is converted once.
        QCOMPARE(replaced, QList<bool>{expected});
    }

    void dropOutOfRangeOnlyHides()
    {
        Fixture f;
        const QList<QUrl> urls = f.images(1);
        f.controller.fire(urls, DonutMode::keepOriginal);
        // The first index past the end, and -1 below: the two nearest values outside the valid
        // range.
        f.controller.drop(int(f.controller.model().presets().size()), urls);
        f.controller.fire(urls, DonutMode::keepOriginal);
        f.controller.drop(-1, urls);
        QVERIFY(!f.controller.isShown());
        // A run started by mistake would report late. Its work is finished first and its events
        // are delivered after that, so the empty lists mean something.
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        QVERIFY(f.calls.isEmpty());
        QVERIFY(f.outcomes.isEmpty());
    }

    void compressOpensTheDialogLater()
    {
        Fixture f;
        const QList<QUrl> urls = f.images(2);
        f.controller.fire(urls, DonutMode::keepOriginal);
        f.panel.actions.drop(0, urls); // the compress segment
        QVERIFY(!f.controller.isShown());
        // The ring goes at once but the dialog waits: still nothing after 100 ms, opened by 160
        // ms.
        f.time.advance(100ms);
        QVERIFY(f.calls.isEmpty());
        f.time.advance(60ms);
        QCOMPARE(f.calls, QStringList{QStringLiteral("compress 2 -")});

        f.controller.fire(urls, DonutMode::keepOriginal);
        f.panel.actions.compress(ArchiveFormat::tar, urls); // a format of the outer ring
        QVERIFY(!f.controller.isShown());
        f.time.advance(DonutController::kCompressDelay);
        QCOMPARE(f.calls.last(), QStringLiteral("compress 2 tar"));
    }

    void convertsBesideTheSourceAndReports()
    {
        Fixture f;
        f.files.settings().setValue(AppSettings::Key::dnRevealResult, true);
        const QList<QUrl> urls = f.images(1);
        f.controller.fire(urls, DonutMode::keepOriginal);
        f.panel.actions.drop(f.presetIndex(QStringLiteral("img.jpg")), urls);
        QVERIFY(f.waitForRuns(1));
        // The result keeps the folder and base name of the source, with the new suffix.
        const QString jpeg = QFileInfo(urls.first().toLocalFile()).path() + QStringLiteral("/photo0.jpg");
        QCOMPARE(f.outcomes.first().outputs, QStringList{jpeg});
        QVERIFY(QFileInfo::exists(urls.first().toLocalFile()));
        QCOMPARE(QImage(jpeg).size(), QSize(8, 8));
        // The order counts: progress begins, then the result is reported, and the file is revealed
        // last.
        QCOMPARE(f.calls,
                 (QStringList{QStringLiteral("begin 1 JPG"), QStringLiteral("finish 1 ok, 0 failed, JPG"),
                              QStringLiteral("reveal 1")}));
    }

    void progressOffReportsOnlyFailures_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no failure: nothing shown") << false << QStringList{};
        QTest::newRow("a failure is shown anyway, nothing revealed")
            << true << QStringList{QStringLiteral("finish 0 ok, 1 failed, JPG")};
    }

    void progressOffReportsOnlyFailures()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, expected);
        Fixture f;
        f.files.settings().setValue(AppSettings::Key::dnShowHUD, false);
        f.files.settings().setValue(AppSettings::Key::dnRevealResult, true);
        const QList<QUrl> urls = f.images(1);
        // The source is deleted before the drag is fired. The ring still offers JPG for its name,
        // and the conversion then fails for want of a file.
        if (fails)
            QVERIFY(QFile::remove(urls.first().toLocalFile()));
        f.controller.fire(urls, DonutMode::keepOriginal);
        f.controller.drop(f.presetIndex(QStringLiteral("img.jpg")), urls);
        QVERIFY(f.waitForRuns(1));
        // The row's own list stays empty because no panel is shown, but the reveal has its own
        // setting and still happens.
        if (!fails)
            expected << QStringLiteral("reveal 1");
        QCOMPARE(f.calls, expected);
    }
};

QTEST_MAIN(DonutControllerTest)
#include "tst_DonutController.moc"
