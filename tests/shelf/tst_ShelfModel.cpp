/*
 * Checks the shelf's model without a controller: what an entry reads from disk, the caption and
 * total, selection and its anchor, thumbnails, remembered modes and the busy text. The tests that
 * need entries write small real files, append them to a local ShelfModel and compare its state
 * after a few calls. Language and settings are shared by the whole process, and a new model takes
 * its modes from the settings, so init() resets them before each test.
 */
#include "AppSettings.h"
#include "ByteCountText.h"
#include "Loc.h"
#include "ShelfModel.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

// The file has to be written before make() is called, because the entry takes its size from what
// is on disk at that moment.
ShelfItem fileItem(const QString &path, qint64 bytes)
{
    test::writeFile(path, QByteArray(bytes, 'x'));
    return ShelfItem::make(QUrl::fromLocalFile(path), false);
}

} // namespace

class ShelfModelTest final : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        // Both modes are reset because a test may leave one switched on, and the next model built
        // would start in it.
        AppSettings::shared().setValue(AppSettings::Key::dsAdvancedMode, false);
        AppSettings::shared().setValue(AppSettings::Key::dsMoveMode, false);
    }

    void itemsReadTheirKindAndSize()
    {
        QDir(m_env.root()).mkpath("folder");
        const ShelfItem folder = ShelfItem::make(QUrl::fromLocalFile(m_env.path("folder")), false);
        QVERIFY(folder.isDirectory);
        // The size is optional: a folder and a missing file have none, which is different from a
        // size of 0.
        QVERIFY(!folder.size);
        const ShelfItem file = fileItem(m_env.path("a.bin"), 1234);
        QVERIFY(!file.isDirectory);
        QCOMPARE(file.size, 1234);
        const ShelfItem missing = ShelfItem::make(QUrl::fromLocalFile(m_env.path("nothing")), true);
        QVERIFY(!missing.isDirectory);
        QVERIFY(!missing.size);
        QVERIFY(missing.isTemporary);
        // Two items of the same file are two entries.
        QVERIFY(ShelfItem::make(file.url, false) != ShelfItem::make(file.url, false));
    }

    void captionCountsEntriesAndBytes()
    {
        ShelfModel model;
        QCOMPARE(model.caption(), QString("Thả file vào đây"));
        QCOMPARE(model.totalSize(), 0);
        // An empty shelf does not count as fully selected, although no entry is left unselected.
        QVERIFY(!model.allSelected());
        QVERIFY(model.selectedItems().isEmpty());
        QDir(m_env.root()).mkpath("dir");
        // The folder counts as an entry but adds no bytes, so three entries total 1000 + 2000 =
        // 3000.
        model.appendItems({fileItem(m_env.path("one"), 1000), fileItem(m_env.path("two"), 2000),
                           ShelfItem::make(QUrl::fromLocalFile(m_env.path("dir")), false)});
        QCOMPARE(model.totalSize(), 3000);
        QCOMPARE(model.caption(), QString("3 mục · ") + byteCountText(3000));
        // The same model answers in the new language at once, so the caption must not be kept from
        // an earlier call.
        Loc::shared().setLanguage(AppLanguage::en);
        QCOMPARE(model.caption(), QString("3 items · ") + byteCountText(3000));
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void selectionFollowsClicksAndShiftClicks_data()
    {
        // Entries A..E; each step is "t" (toggle) or "e" (extend) and an entry letter.
        QTest::addColumn<QStringList>("steps");
        // Letters stand in shelf order, not in the order of the clicks.
        QTest::addColumn<QString>("selected");
        // Must name an entry in every row, since the test reads its first character.
        QTest::addColumn<QString>("anchor");
        QTest::newRow("toggle selects and anchors") << QStringList{"tB"} << "B"
                                                    << "B";
        // The anchor may point at an entry that is no longer selected.
        QTest::newRow("toggle twice deselects, anchor stays") << QStringList{"tB", "tB"} << ""
                                                              << "B";
        QTest::newRow("range from the anchor") << QStringList{"tB", "eD"} << "BCD"
                                               << "B";
        // Extending only adds: B is selected and anchored, eD adds C and D, and eA adds A while C
        // and D stay.
        QTest::newRow("range back past the anchor keeps all") << QStringList{"tB", "eD", "eA"} << "ABCD"
                                                              << "B";
        QTest::newRow("extend without anchor toggles") << QStringList{"eC"} << "C"
                                                       << "C";
        // The step "r" removes an entry. With B gone there is no anchor, so eD acts as a toggle:
        // it selects D alone and anchors it.
        QTest::newRow("extend after the anchor left toggles") << QStringList{"tB", "rB", "eD"} << "D"
                                                              << "D";
    }

    void selectionFollowsClicksAndShiftClicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, selected);
        QFETCH(QString, anchor);
        ShelfModel model;
        // Ids are new on each run, so letters are mapped to them here and the result is translated
        // back below.
        QHash<QChar, QUuid> ids;
        QList<ShelfItem> items;
        for (const QChar letter : QStringLiteral("ABCDE")) {
            items.append(fileItem(m_env.path(letter), 1));
            ids.insert(letter, items.last().id);
        }
        model.appendItems(items);
        for (const QString &step : steps) {
            const QUuid id = ids.value(step[1]);
            if (step[0] == 't')
                model.toggleSelection(id);
            else if (step[0] == 'e')
                model.extendSelection(id);
            else
                model.removeItems({id});
        }
        QString got;
        for (const ShelfItem &item : model.selectedItems())
            got += ids.key(item.id);
        QCOMPARE(got, selected);
        QCOMPARE(model.anchorID(), std::optional<QUuid>(ids.value(anchor[0])));
    }

    // With two of two entries selected the answer is true; the third arrives unselected and makes
    // it false until selectAll() runs.
    void allSelectedIsFalseOnceAnEntryArrives()
    {
        ShelfModel model;
        model.appendItems({fileItem(m_env.path("a"), 1), fileItem(m_env.path("b"), 1)});
        for (const ShelfItem &item : model.items())
            model.toggleSelection(item.id);
        QVERIFY(model.allSelected());
        model.appendItems({fileItem(m_env.path("c"), 1)});
        QVERIFY(!model.allSelected());
        model.selectAll();
        QVERIFY(model.allSelected());
    }

    void removingEntriesClearsTheirSelectionAnchorAndThumbnails()
    {
        ShelfModel model;
        model.appendItems({fileItem(m_env.path("a"), 1), fileItem(m_env.path("b"), 1)});
        const QUuid a = model.items()[0].id;
        const QUuid b = model.items()[1].id;
        model.toggleSelection(a);
        // The last toggle moves the anchor to b, so removing a must leave both the anchor and b's
        // selection alone.
        model.toggleSelection(b);
        model.setThumb(a, QImage(4, 4, QImage::Format_RGB32));
        // Records a request by hand, so that the removal has something to clear here too.
        model.thumbRequested().insert(a, 112);
        model.removeItems({a});
        QCOMPARE(model.items().size(), 1);
        QCOMPARE(model.selected(), QSet<QUuid>{b});
        QCOMPARE(model.anchorID(), std::optional<QUuid>(b));
        QVERIFY(!model.thumbs().contains(a));
        QVERIFY(!model.thumbRequested().contains(a));
        // A thumbnail that arrives for an entry that left is not kept.
        model.setThumb(a, QImage(4, 4, QImage::Format_RGB32));
        QVERIFY(!model.thumbs().contains(a));
    }

    void leavingTheListModeDropsTheSelectionAndIsRemembered()
    {
        // Must be set before the model is built, since the constructor is what picks up the stored
        // mode.
        AppSettings::shared().setValue(AppSettings::Key::dsAdvancedMode, true);
        ShelfModel model;
        QVERIFY(model.advanced()); // a new shelf opens in the mode used last
        model.appendItems({fileItem(m_env.path("a"), 1)});
        model.toggleSelection(model.items()[0].id);
        model.setAdvanced(false);
        QVERIFY(model.selected().isEmpty());
        QVERIFY(!model.anchorID());
        QCOMPARE(AppSettings::shared().value<bool>(AppSettings::Key::dsAdvancedMode), false);
        // Going back to the list mode does not restore the selection that was dropped.
        model.setAdvanced(true);
        QVERIFY(model.selected().isEmpty());
        model.setMoveMode(true);
        QCOMPARE(AppSettings::shared().value<bool>(AppSettings::Key::dsMoveMode), true);
        // A second model, built after the change, shows that the mode went through the settings
        // and not just the first object.
        QVERIFY(ShelfModel().moveMode());
    }

    // Both messages have the same words, so only the token tells them apart. Clearing with the
    // first token must leave the second message standing, as when a late clean-up for an old
    // message runs after a new one has appeared.
    void aBusyTextIsClearedOnlyByItsOwnToken()
    {
        ShelfModel model;
        const quint64 first = model.showBusyText("Đã sao chép");
        const quint64 second = model.showBusyText("Đã sao chép"); // the same words, shown again
        model.clearBusyText(first);
        QCOMPARE(model.busyText(), std::optional<QString>("Đã sao chép"));
        model.clearBusyText(second);
        QVERIFY(!model.busyText());
    }
};

// No GUI application is needed: the only images are QImage objects, which work without one.
QTEST_GUILESS_MAIN(ShelfModelTest)
#include "tst_ShelfModel.moc"
