/*
 * Checks the arithmetic behind the donut and the model that holds its state, without drawing
 * anything. donutSegments() decides what a drag is offered, the model loads that and follows the
 * pointer through hover(), hitTest() names the segment or format under a point, and dropFor()
 * turns the hit into an action. Angles are in radians, clockwise from 12 o'clock, and segment 0 is
 * centred there. The presets and file names are made up, since most checks need just their ids,
 * counts and suffixes.
 */
#include "CompressFixture.h"
#include "DonutGeometry.h"
#include "DonutModel.h"
#include "DonutSegments.h"
#include "FileCategory.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qb;

namespace {

constexpr double kPi = std::numbers::pi;

// The action is an arbitrary plain one; the tests that use these presets look at ids and
// positions.
ConvertPreset preset(const QString &id)
{
    ConvertPreset p;
    p.id = id;
    p.label = id;
    p.action = ConvertAction::simple(ConvertAction::Kind::codeToTxt);
    return p;
}

// Regular presets come first, then mixed ones. They differ in id and label alone, so the prefix is
// what donutSegments() can tell them apart by when it has to drop one.
QList<ConvertPreset> presets(int regular, int mixed)
{
    QList<ConvertPreset> list;
    for (int i = 0; i < regular; ++i)
        list << preset(QStringLiteral("re.%1").arg(i));
    for (int i = 0; i < mixed; ++i)
        list << preset(QStringLiteral("mx.%1").arg(i));
    return list;
}

QStringList idsOf(const QList<ConvertPreset> &list)
{
    QStringList ids;
    for (const ConvertPreset &p : list)
        ids << p.id;
    return ids;
}

// The offset (y upwards) of a point at an angle and radius.
QPointF at(double angle, double radius)
{
    // Sine for x and cosine for y put angle 0 at the top: at(kPi / 2, 150) is (150, 0) apart from
    // rounding, which is 3 o'clock.
    return {radius * std::sin(angle), radius * std::cos(angle)};
}

// The files are not created; the model gets the name and the category from the path.
QList<QUrl> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/donut/") + name);
    return urls;
}

} // namespace

// Lets the hitTest table carry this type in a column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::optional<DonutHit>)

class DonutModelTest : public QObject
{
    Q_OBJECT
private slots:
    // The ring holds twelve segments. Eleven presets and the compress segment just fit. Ten
    // regular and two mixed make thirteen with it, so re.9 goes although mx.0 and mx.1 stand
    // behind it; with mixed presets alone, the last of them, mx.11, goes.
    void segments_data()
    {
        QTest::addColumn<int>("regular");
        QTest::addColumn<int>("mixed");
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one file kept: no compress segment") << 2 << 0 << 1 << false << QStringList{"re.0", "re.1"};
        QTest::newRow("two files replaced: no compress segment") << 2 << 0 << 2 << true << QStringList{"re.0", "re.1"};
        QTest::newRow("two files, nothing applies: compress alone")
            << 0 << 0 << 2 << false << QStringList{"dn.compress"};
        QTest::newRow("eleven presets: compress added, nothing removed")
            << 11 << 0 << 2 << false << QStringList{"dn.compress", "re.0", "re.1", "re.2", "re.3", "re.4",
                                                    "re.5",        "re.6", "re.7", "re.8", "re.9", "re.10"};
        QTest::newRow("twelve presets: the last regular one makes room")
            << 10 << 2 << 2 << false << QStringList{"dn.compress", "re.0", "re.1", "re.2", "re.3", "re.4",
                                                    "re.5",        "re.6", "re.7", "re.8", "mx.0", "mx.1"};
        QTest::newRow("twelve mixed presets: the last one goes")
            << 0 << 12 << 3 << false << QStringList{"dn.compress", "mx.0", "mx.1", "mx.2", "mx.3", "mx.4",
                                                    "mx.5",        "mx.6", "mx.7", "mx.8", "mx.9", "mx.10"};
    }

    void segments()
    {
        QFETCH(int, regular);
        QFETCH(int, mixed);
        QFETCH(int, fileCount);
        QFETCH(bool, replace);
        QFETCH(QStringList, expected);
        // The tools are left empty, and the check on ringFormats below still expects formats for
        // the compress segment: some need no extra tool.
        const DonutSegments result = donutSegments(presets(regular, mixed), fileCount,
                                                   replace ? DonutMode::replaceOriginal : DonutMode::keepOriginal, {});
        QCOMPARE(idsOf(result.presets), expected);
        // Read from the expected ids rather than from a column of its own. When the compress
        // segment is there it is first, at index 0, and the outer ring has formats exactly then.
        const bool compress = expected.first() == QLatin1String("dn.compress");
        QCOMPARE(result.compressIndex, compress ? std::optional(0) : std::nullopt);
        QCOMPARE(result.ringFormats.isEmpty(), !compress);
    }

    void ringFormatsFollowTheTools()
    {
        test::CompressFixture none;
        const QList<ArchiveFormat> bare
            = donutSegments(presets(1, 0), 2, DonutMode::keepOriginal, none.engines().snapshot()).ringFormats;
        QList<ArchiveFormat> expected;
        // Built from the same availability test the code can use, so this proves order and
        // completeness. The fixed list of missing formats below would catch an availability test
        // that says yes too often.
        for (ArchiveFormat format : allArchiveFormats()) {
            if (isAvailable(format, none.engines().snapshot()))
                expected << format;
        }
        QCOMPARE(bare, expected);
        for (ArchiveFormat missing : {ArchiveFormat::sevenZip, ArchiveFormat::rar, ArchiveFormat::tarZst,
                                      ArchiveFormat::tarBr, ArchiveFormat::tarLrz, ArchiveFormat::wim})
            QVERIFY(!bare.contains(missing));
        QCOMPARE(bare.value(0), ArchiveFormat::zip);

        test::CompressFixture tools({QStringLiteral("7zz"), QStringLiteral("zstd")});
        const QList<ArchiveFormat> more
            = donutSegments(presets(1, 0), 2, DonutMode::keepOriginal, tools.engines().snapshot()).ringFormats;
        // 7-Zip takes its place right behind zip instead of being appended as a late find.
        QCOMPARE(more.value(1), ArchiveFormat::sevenZip); // declaration order
        QVERIFY(more.contains(ArchiveFormat::tarZst));
    }

    void realSelectionForDraggedImages()
    {
        test::TestEnvironment env;
        const QStringList paths{env.path(QStringLiteral("a.png")), env.path(QStringLiteral("b.png"))};
        // This overload selects from the real presets by the dragged paths, so the limit is
        // checked on a true selection and not on made-up ids.
        const DonutSegments result = donutSegments(paths, DonutMode::keepOriginal, {}, {});
        QCOMPARE(result.presets.first().action.kind, ConvertAction::Kind::compressRing);
        QVERIFY(result.presets.size() <= kMaxDonutPresets);
        QVERIFY(std::any_of(result.presets.cbegin(), result.presets.cend(),
                            [](const ConvertPreset &p) { return p.id == QLatin1String("img.jpg"); }));
    }

    void loadReplaceAndReset()
    {
        DonutModel model;
        // Three presets and the compress segment make four, each a quarter turn wide. The angle
        // 0.1 used below is therefore well inside segment 0, which reaches to kPi / 4, about
        // 0.785.
        const DonutSegments offered = donutSegments(presets(3, 0), 2, DonutMode::keepOriginal, {});
        model.load(offered.presets, files({"a.png", "b.png"}), offered.compressIndex, offered.ringFormats);
        QCOMPARE(model.fileCount(), 2);
        QCOMPARE(model.firstName(), QStringLiteral("a.png"));
        QCOMPARE(model.categoryTitle(), FileCategories::title(FileCategory::images));
        QCOMPARE(model.categorySymbol(), FileCategories::symbol(FileCategory::images));
        QCOMPARE(model.compressIndex(), std::optional(0));
        QCOMPARE(model.ringOffset(), 0.0);

        QVERIFY(model.hover(at(0.1, 150))); // the compress segment opens the outer ring
        QVERIFY(model.ringShown());
        // What was hovered is forgotten, since its index may now mean another segment or none.
        model.replaceSegments(presets(3, 0), std::nullopt, {});
        QVERIFY(!model.ringShown());
        QCOMPARE(model.hovered(), std::nullopt);
        QCOMPARE(model.fileCount(), 2); // the files stay

        // Set first so that reset() has something to undo.
        model.setReplaceMode(true);
        model.reset();
        QVERIFY(!model.replaceMode());
        QVERIFY(model.presets().isEmpty());
        QCOMPARE(model.fileCount(), 0);
        QCOMPARE(model.firstName(), QString());
        QVERIFY(model.icon().isNull());
        // The category stays until the next load.
        QCOMPARE(model.categoryTitle(), FileCategories::title(FileCategory::images));

        // Without files there is no name and the category falls back to mixed, replacing the one
        // that reset() had left.
        model.load(presets(1, 0), {}, std::nullopt, {});
        QCOMPARE(model.fileCount(), 0);
        QCOMPARE(model.firstName(), QString());
        QCOMPARE(model.categoryTitle(), FileCategories::title(FileCategory::mixed));
    }

    void ringOffsetTurnsWithTheCompressSegment()
    {
        DonutModel model;
        model.load(presets(8, 0), files({"a.png"}), 3, {ArchiveFormat::zip});
        // Segment 3 of 8 is centred at 3 * 2 * kPi / 8, which is 3 * kPi / 4. Turning the outer
        // ring by that much centres its first format on the compress segment.
        QCOMPARE(model.ringOffset(), 3 * kPi / 4);
    }

    // A segment reaches half its width to either side of its centre, and its starting edge belongs
    // to it. With twelve, each is 30 degrees wide, so segment 0 ends at 15 degrees, or kPi / 12.
    // With two, 9 o'clock starts the upper half and 3 o'clock the lower.
    void segmentIndex_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("expected");
        QTest::newRow("one preset: any angle") << 1 << 4.0 << 0.0 << 0;
        QTest::newRow("two: 9 o'clock is the upper half") << 2 << 3 * kPi / 2 << 0.0 << 0;
        QTest::newRow("two: just before 3 o'clock") << 2 << kPi / 2 - 1e-9 << 0.0 << 0;
        QTest::newRow("two: 3 o'clock is the lower half") << 2 << kPi / 2 << 0.0 << 1;
        QTest::newRow("two: just before 9 o'clock") << 2 << 3 * kPi / 2 - 1e-9 << 0.0 << 1;
        QTest::newRow("twelve: below the first boundary") << 12 << kPi / 12 - 1e-6 << 0.0 << 0;
        QTest::newRow("twelve: above the first boundary") << 12 << kPi / 12 + 1e-6 << 0.0 << 1;
        QTest::newRow("twelve: below the last boundary") << 12 << 2 * kPi - kPi / 12 - 1e-6 << 0.0 << 11;
        QTest::newRow("offset turns the ring") << 4 << 3 * kPi / 4 << 3 * kPi / 4 << 0;
        // Angle 0 lies 135 degrees behind the offset, which wraps to 225. Adding half a segment
        // gives 270, and 270 / 90 is 3: the point is right on an edge and goes to the segment that
        // starts there.
        QTest::newRow("offset, angle behind it") << 4 << 0.0 << 3 * kPi / 4 << 3;
    }

    void segmentIndex()
    {
        QFETCH(int, count);
        QFETCH(double, angle);
        QFETCH(double, offset);
        QFETCH(int, expected);
        // The qualifier is needed because the test slot of the same name hides the free function.
        QCOMPARE(qb::segmentIndex(count, angle, offset), expected);
    }

    // The inner ring covers radius 80 to 230, both included, and the outer one 230 to just under
    // 325. At 230 they meet, and an open outer ring takes the point. 4.19 is about 240 degrees,
    // the centre of the last of three segments; kPi falls to the second of two formats.
    void hitTest_data()
    {
        QTest::addColumn<bool>("ringShown");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("angle");
        QTest::addColumn<std::optional<DonutHit>>("expected");
        using K = DonutHit::Kind;
        const std::optional<DonutHit> none;
        QTest::newRow("hole at 79") << false << 79.0 << 0.0 << none;
        QTest::newRow("inner edge at 80") << false << 80.0 << 0.0 << std::optional(DonutHit{K::segment, 0});
        QTest::newRow("outer edge at 230, ring closed")
            << false << 230.0 << 4.19 << std::optional(DonutHit{K::segment, 2});
        QTest::newRow("outer band, ring closed") << false << 260.0 << 0.0 << none;
        QTest::newRow("230 with the ring open: the format wins")
            << true << 230.0 << 0.0 << std::optional(DonutHit{K::ring, 0});
        QTest::newRow("324 still the format") << true << 324.0 << kPi << std::optional(DonutHit{K::ring, 1});
        QTest::newRow("325 beyond the ring") << true << 325.0 << 0.0 << none;
    }

    void hitTest()
    {
        QFETCH(bool, ringShown);
        QFETCH(double, radius);
        QFETCH(double, angle);
        QFETCH(std::optional<DonutHit>, expected);
        DonutModel model;
        model.load(presets(3, 0), files({"a.png", "b.png"}), 0, {ArchiveFormat::zip, ArchiveFormat::tar});
        // The outer ring has no switch of its own here: hovering the compress segment is what
        // opens it.
        if (ringShown)
            QVERIFY(model.hover(at(0, 150))); // over the compress segment
        QCOMPARE(model.ringShown(), ringShown);
        QCOMPARE(model.hitTest(at(angle, radius)), expected);
    }

    void hoverOpensAndClosesTheOuterRing()
    {
        DonutModel model;
        model.load(presets(3, 0), files({"a.png", "b.png"}), 0, {ArchiveFormat::zip, ArchiveFormat::tar});
        QSignalSpy changes(&model, &DonutModel::changed);
        QVERIFY(model.hover(at(0, 150)));
        QCOMPARE(model.hovered(), std::optional(0));
        QVERIFY(model.ringShown());
        // Taken as a baseline, so the test does not fix how many signals opening the ring sends,
        // just that the next move within the segment adds none.
        const int afterOpen = int(changes.size());
        QVERIFY(model.hover(at(0.01, 160))); // the same segment: nothing to redraw
        QCOMPARE(changes.size(), afterOpen);
        // Radius 280 lies in the outer ring, and half a turn from the top is format 1, tar.
        QVERIFY(model.hover(at(kPi, 280))); // a format: the compress segment stays lit
        QCOMPARE(model.hoveredRing(), std::optional(1));
        QCOMPARE(model.hovered(), std::optional(0));
        // The index in a drop counts within the ring that was hit: 1 is the second format here. A
        // drop on the compress segment itself gives index 0 and no format.
        QCOMPARE(model.dropFor(*model.hitTest(at(kPi, 280))),
                 (DonutDrop{DonutDrop::Kind::compress, 1, ArchiveFormat::tar}));
        model.clearHover();
        QCOMPARE(model.hoveredRing(), std::nullopt);
        QVERIFY(model.ringShown()); // leaving keeps the ring; hiding resets it
        QVERIFY(model.hover(at(4.19, 150))); // another segment closes it
        QVERIFY(!model.ringShown());
        QCOMPARE(model.hoveredRing(), std::nullopt);
        QCOMPARE(model.dropFor(*model.hitTest(at(4.19, 150))), (DonutDrop{DonutDrop::Kind::convert, 2, std::nullopt}));
        QCOMPARE(model.dropFor(*model.hitTest(at(0, 150))), (DonutDrop{DonutDrop::Kind::compress, 0, std::nullopt}));
        QVERIFY(model.hover(at(0, 150)));
        QVERIFY(model.ringShown());
        // The result tells whether there is something under the pointer to drop on; the hole has
        // nothing and also closes the ring.
        QVERIFY(!model.hover(at(0, 50))); // the hole closes it
        QVERIFY(!model.ringShown());
        QCOMPARE(model.hovered(), std::nullopt);
        QVERIFY(model.hover(at(0, 150)));
        QVERIFY(!model.hover(at(0, 325))); // beyond the outer ring: closed too
        QVERIFY(!model.ringShown());
    }

    // The panel is centred on the pointer, then kept 6 inside the screen. At (720, 450) that is
    // 720 - 330 = 390 and 450 - 330 = 120. At x = 10 it would be -320, so it becomes 6. On the
    // second screen 1450 - 330 = 1120 would reach into the first, so x becomes 1446.
    void panelPlacement_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("middle of the screen") << QPoint(720, 450) << QPoint(390, 120);
        QTest::newRow("10 from the left edge") << QPoint(10, 450) << QPoint(6, 120);
        QTest::newRow("bottom right corner") << QPoint(1439, 899) << QPoint(1440 - 6 - 660, 900 - 6 - 660);
        QTest::newRow("second screen keeps it there") << QPoint(1450, 300) << QPoint(1440 + 6, 6);
        QTest::newRow("off every screen: the primary") << QPoint(-500, 450) << QPoint(6, 120);
    }

    void panelPlacement()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, expected);
        // The screens lie side by side and differ in height, so clamping to the wrong one gives
        // another origin.
        const QList<QRect> screens{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
        QCOMPARE(donutPanelOrigin(pointer, QSize(660, 660), screens, screens.first()), expected);
        // Without any screen the panel is only centred.
        QCOMPARE(donutPanelOrigin(pointer, QSize(660, 660), {}, std::nullopt), pointer - QPoint(330, 330));
    }

    void panelLargerThanTheScreenKeepsItsBottomRightInside()
    {
        // Both margins cannot be kept when 660 goes into 400. Centring gives -130, the left margin
        // asks for 6 and the right one for -266; the right and bottom win, so the panel runs out
        // at the top left.
        QCOMPARE(donutPanelOrigin({200, 200}, QSize(660, 660), {QRect(0, 0, 400, 400)}, std::nullopt),
                 QPoint(400 - 6 - 660, 400 - 6 - 660));
    }
};

QTEST_MAIN(DonutModelTest)
#include "tst_DonutModel.moc"
