/*
 * Checks the typed settings that sit on top of a property-list store. A value that is missing, of
 * the wrong type or out of range must read as the setting's default, and an accepted write must
 * reach the store under a fixed name. Most tests put values into a DefaultsStore directly, past
 * the checks of AppSettings, and then read them through an AppSettings built on that store. Others
 * write through AppSettings and look at the store, the file and the change signals. The last test
 * covers the program's name, version and plug-in lookups, which do not use the store.
 */
#include "AppSettings.h"
#include "BundleInfo.h"
#include "DefaultsStore.h"
#include "TestEnvironment.h"

#include <QMetaEnum>
#include <cmath>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

using Key = AppSettings::Key;

namespace {

// The typed reading of a choice setting, as its raw value.
qint64 typedChoice(const AppSettings &settings, Key key)
{
    // Goes through the typed accessors and not through value(), so that their conversion from raw
    // number to enum is what gets tested.
    switch (key) {
    case Key::qsStartLocation: return qint64(settings.qsStartLocation());
    case Key::tlThumbSize: return qint64(settings.tlThumbSize());
    case Key::dsShakeSensitivity: return qint64(settings.dsShakeSensitivity());
    // No data row expects -1, so a row for a key without a case above fails instead of passing by
    // chance.
    default: return -1;
    }
}

// A settings file as the program wrote it before the settings became one table, edited by hand
// in places: an integer where a bool belongs, text where a number belongs, a raw value that
// names no choice, and a key of another part of the program.
const char *const kEarlierFile
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "\t<key>dn.archiveFormat</key>\n"
      "\t<string>7z</string>\n"
      "\t<key>dn.disabledPresets</key>\n"
      "\t<array>\n"
      "\t\t<string>img.png</string>\n"
      "\t\t<string>pdf.txt</string>\n"
      "\t</array>\n"
      "\t<key>dn.jpegQuality</key>\n"
      "\t<string>high</string>\n"
      "\t<key>ds.enabled</key>\n"
      "\t<false/>\n"
      "\t<key>ds.shake</key>\n"
      "\t<integer>0</integer>\n"
      "\t<key>ds.shakeSensitivity</key>\n"
      "\t<integer>2</integer>\n"
      "\t<key>qs.autoRescanHours</key>\n"
      "\t<integer>0</integer>\n"
      "\t<key>qs.lastIndexed</key>\n"
      "\t<real>760000000.5</real>\n"
      "\t<key>qs.maxResults</key>\n"
      "\t<integer>750</integer>\n"
      "\t<key>qs.startLocation</key>\n"
      "\t<integer>1</integer>\n"
      "\t<key>tl.hoverDelay</key>\n"
      "\t<real>0.40000000000000002</real>\n"
      "\t<key>tl.thumbSize</key>\n"
      "\t<integer>5</integer>\n"
      "</dict>\n"
      "</plist>\n";

} // namespace

// Qt Test runs the private slots; one ending in _data runs first and fills the table that its
// namesake then goes through row by row. Each row builds its own environment, store and settings,
// so rows do not share these objects.
class AppSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void tableHasOneRowPerKey()
    {
        // The keys come from the enum's own meta data, so a key added without a table row fails
        // here with no edit to this test.
        const QMetaEnum keys = QMetaEnum::fromType<Key>();
        QCOMPARE(AppSettings::table().size(), keys.keyCount());
        QSet<QString> names;
        for (int i = 0; i < keys.keyCount(); ++i) {
            const Key key = Key(keys.value(i));
            const AppSettings::Row &row = AppSettings::row(key);
            QCOMPARE(row.key, key);
            names.insert(QString::fromLatin1(row.name));
            // The number of choices is positive for choice rows and for no others.
            QCOMPARE(row.choices > 0, row.type == AppSettings::Type::choice);
        }
        // A set drops duplicates: two keys sharing one stored name would leave it one short of the
        // key count.
        QCOMPARE(names.size(), keys.keyCount());
    }

    // The names and defaults are listed here again on purpose: files written by earlier
    // versions depend on them, so a change to the table must show up as a failure.
    void freshStoreGivesTheDefaultsAndWritesNothing_data()
    {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("name");
        // A QVariant column lets flags, numbers, texts and lists share one table. The whole
        // numbers are spelled qint64 because the test compares the type as well as the value.
        QTest::addColumn<QVariant>("value");
        // The stored name doubles as the row's tag, so a failure report names the setting.
        const auto row
            = [](Key key, const char *name, QVariant v) { QTest::newRow(name) << key << QString(name) << v; };
        row(Key::qsTypeInFinder, "qs.typeInFinder", true);
        row(Key::qsIncludeSubfolders, "qs.includeSubfolders", true);
        row(Key::qsSyncFinderSelection, "qs.syncFinderSelection", true);
        row(Key::qsFinderFollowsPanel, "qs.finderFollows", true);
        row(Key::qsPanelFollowsFinder, "qs.followFinder", true);
        row(Key::qsStartLocation, "qs.startLocation", qint64(0));
        row(Key::qsMaxResults, "qs.maxResults", qint64(300));
        row(Key::qsAutoRescanHours, "qs.autoRescanHours", qint64(6));
        row(Key::tlPreviewEnabled, "tl.previewEnabled", true);
        row(Key::tlSwitcherEnabled, "tl.switcherEnabled", true);
        row(Key::tlPeekEnabled, "tl.peekEnabled", true);
        row(Key::tlHoverDelay, "tl.hoverDelay", 0.18);
        row(Key::tlThumbSize, "tl.thumbSize", qint64(1));
        row(Key::bkEnabled, "bk.enabled", true);
        row(Key::bkExtendedDetection, "bk.extendedDetection", true);
        row(Key::bkCoveredEnabled, "bk.coveredEnabled", true);
        row(Key::bkHoverEnabled, "bk.hoverEnabled", true);
        row(Key::dsEnabled, "ds.enabled", true);
        row(Key::dsShakeEnabled, "ds.shake", true);
        row(Key::dsShakeSensitivity, "ds.shakeSensitivity", qint64(1));
        row(Key::dsStatusItemDrop, "ds.statusDrop", true);
        row(Key::dsRemoveAfterDragOut, "ds.removeAfterDrag", false);
        row(Key::dsAdvancedMode, "ds.advancedMode", false);
        row(Key::dsMoveMode, "ds.moveMode", false);
        row(Key::dsCloseWhenEmpty, "ds.closeWhenEmpty", true);
        row(Key::dnEnabled, "dn.enabled", true);
        row(Key::dnRevealResult, "dn.reveal", false);
        row(Key::dnShowHUD, "dn.hud", true);
        row(Key::dnJPEGQuality, "dn.jpegQuality", 0.85);
        row(Key::dnArchiveFormat, "dn.archiveFormat", QStringLiteral("zip"));
        row(Key::dnArchiveMethod, "dn.archiveMethod", qint64(3));
        row(Key::dnArchiveSplitOn, "dn.archiveSplitOn", false);
        row(Key::dnArchiveSplitValue, "dn.archiveSplitValue", 100.0);
        row(Key::dnArchiveSplitUnit, "dn.archiveSplitUnit", qint64(0));
        row(Key::dnDisabledPresets, "dn.disabledPresets", QStringList());
    }
    void freshStoreGivesTheDefaultsAndWritesNothing()
    {
        QFETCH(Key, key);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        AppSettings settings(store);
        const QVariant read = settings.value<QVariant>(key);
        // QVariant's comparison converts between numeric types, so an int 6 would equal a qint64
        // 6. The type needs its own check.
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
        // Reading a default must not store it; the key stays absent until someone sets it.
        QVERIFY(!store.contains(name));
        // Writing the default back stores it under exactly this name, and changes nothing.
        QSignalSpy spy(&settings, &AppSettings::changed);
        QVERIFY(settings.setValue(key, value));
        QVERIFY(store.contains(name));
        // The value read before and after is the same default, so listeners hear nothing although
        // the store gained a key.
        QCOMPARE(spy.count(), 0);
        // A new AppSettings has nothing left over from the first one, so this answer has to come
        // from the store.
        QCOMPARE(AppSettings(store).value<QVariant>(key), value);
    }

    void readsAFileWrittenByEarlierVersions()
    {
        test::TestEnvironment env;
        const QString path = env.path("config/Quillbrook.plist");
        // The file is in place before the store is made on its path, so the store starts from the
        // earlier contents.
        QVERIFY(test::writeFile(path, kEarlierFile));
        DefaultsStore store(path);
        AppSettings settings(store);
        QCOMPARE(settings.value<QString>(Key::dnArchiveFormat), QStringLiteral("7z"));
        QCOMPARE(settings.value<QStringList>(Key::dnDisabledPresets), QStringList({"img.png", "pdf.txt"}));
        QCOMPARE(settings.value<double>(Key::dnJPEGQuality), 0.85); // text where a number belongs
        QCOMPARE(settings.value<bool>(Key::dsEnabled), false);
        QCOMPARE(settings.value<bool>(Key::dsShakeEnabled), false); // 0 and 1 read as bools
        QCOMPARE(settings.dsShakeSensitivity(), DSShakeSensitivity::high);
        // Zero is a valid number of hours and must not be mistaken for a missing value, which
        // would read as 6.
        QCOMPARE(settings.value<qint64>(Key::qsAutoRescanHours), qint64(0));
        QCOMPARE(settings.qsMaxResults(), qint64(750));
        QCOMPARE(settings.qsStartLocation(), QSStartLocation::home);
        // The file's 0.40000000000000002 is 0.4 written with 17 digits; both name the same double.
        QCOMPARE(settings.value<double>(Key::tlHoverDelay), 0.4);
        // The file holds 5. The typed accessor and the raw reading on the next line must agree on
        // the same fallback.
        QCOMPARE(settings.tlThumbSize(), TLThumbSize::medium);
        QCOMPARE(settings.value<qint64>(Key::tlThumbSize), qint64(1)); // no such size: the default
        QCOMPARE(settings.value<bool>(Key::tlPeekEnabled), true); // absent

        // Writing one value keeps the rest of the file, including keys the table does not hold.
        QVERIFY(settings.setValue(Key::dsEnabled, true));
        // A second store on the same path shows what reached the file, not what the first store
        // holds in memory.
        DefaultsStore reread(path);
        QCOMPARE(reread.boolValue("ds.enabled", false), true);
        QCOMPARE(reread.integer("qs.maxResults", 0), qint64(750));
        QCOMPARE(reread.doubleValue("qs.lastIndexed", 0), 760000000.5);
        // The mistyped text is still there: reading it as 0.85 above did not rewrite it, and
        // neither did saving another key.
        QCOMPARE(reread.string("dn.jpegQuality"), QStringLiteral("high"));
    }

    void storedValuesAndFallbacks()
    {
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        // These go straight into the store, which takes types that setValue would refuse.
        store.setString("qs.maxResults", "500");
        store.setInteger("dn.archiveFormat", 4);
        store.setString("dn.disabledPresets", "not a list");
        AppSettings settings(store);
        // The text "500" is not parsed as a number, so the default of 300 applies.
        QCOMPARE(settings.qsMaxResults(), qint64(300));
        QCOMPARE(settings.value<QString>(Key::dnArchiveFormat), QStringLiteral("zip"));
        QCOMPARE(settings.value<QStringList>(Key::dnDisabledPresets), QStringList());
        store.setInteger("qs.maxResults", 500);
        // The same 500 stored as an integer is accepted. A fresh AppSettings keeps the check
        // independent of whether the earlier one notices a change made behind its back.
        QCOMPARE(AppSettings(store).qsMaxResults(), qint64(500));
    }

    void choicesReadTheirRawValuesOrTheDefault_data()
    {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("read");
        QTest::newRow("start location, first")
            << Key::qsStartLocation << QVariant(qint64(0)) << qint64(QSStartLocation::finder);
        QTest::newRow("start location, last")
            << Key::qsStartLocation << QVariant(qint64(2)) << qint64(QSStartLocation::global);
        // A value out of range gives the default, not the nearest choice: 7 reads as finder and
        // not as global, the last one. In the same way -1 for the thumb size reads as medium and
        // not as small.
        QTest::newRow("start location, past the end")
            << Key::qsStartLocation << QVariant(qint64(7)) << qint64(QSStartLocation::finder);
        QTest::newRow("thumb size, small") << Key::tlThumbSize << QVariant(qint64(0)) << qint64(TLThumbSize::small);
        QTest::newRow("thumb size, negative")
            << Key::tlThumbSize << QVariant(qint64(-1)) << qint64(TLThumbSize::medium);
        QTest::newRow("thumb size, just past")
            << Key::tlThumbSize << QVariant(qint64(3)) << qint64(TLThumbSize::medium);
        // The text "2" would be a valid raw value if it were parsed; as text it gives the default.
        QTest::newRow("thumb size, text")
            << Key::tlThumbSize << QVariant(QStringLiteral("2")) << qint64(TLThumbSize::medium);
        QTest::newRow("sensitivity, high")
            << Key::dsShakeSensitivity << QVariant(qint64(2)) << qint64(DSShakeSensitivity::high);
        // A real without a fraction counts as a whole number, so 0.0 reads as raw value 0. The
        // next row's 2.5 is not cut down to 2, which would be high, but reads as the default,
        // medium.
        QTest::newRow("sensitivity, low as a whole real")
            << Key::dsShakeSensitivity << QVariant(0.0) << qint64(DSShakeSensitivity::low);
        QTest::newRow("sensitivity, fraction")
            << Key::dsShakeSensitivity << QVariant(2.5) << qint64(DSShakeSensitivity::medium);
    }
    void choicesReadTheirRawValuesOrTheDefault()
    {
        QFETCH(Key, key);
        QFETCH(QVariant, stored);
        QFETCH(qint64, read);
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        const QString name = QString::fromLatin1(AppSettings::row(key).name);
        // The row's own type picks the setter, so that text reaches the store as text and a real
        // as a real. Storing everything as an integer would hide the cases these rows are about.
        if (stored.typeId() == QMetaType::QString)
            store.setString(name, stored.toString());
        else if (stored.typeId() == QMetaType::Double)
            store.setDouble(name, stored.toDouble());
        else
            store.setInteger(name, stored.toLongLong());
        QCOMPARE(typedChoice(AppSettings(store), key), read);
    }

    // Every key, stored with a value of the wrong shape, reads as its default, and setting such
    // a value is refused.
    void valuesOfTheWrongShapeReadAsTheDefault_data()
    {
        QTest::addColumn<Key>("key");
        QTest::addColumn<QVariant>("stored");
        const QString path = QStringLiteral("../../../../etc/passwd");
        for (const AppSettings::Row &row : AppSettings::table()) {
            // One row for each setting in the table, new ones included: a text setting gets an
            // integer and any other type gets a text, so the stored type is wrong in each case.
            const QVariant wrong = row.type == AppSettings::Type::text ? QVariant(qint64(1)) : QVariant(path);
            QTest::addRow("%s, %s", row.name, wrong.typeName()) << row.key << wrong;
        }
        // The rows added through this helper have the right type and an unacceptable value, so the
        // test also tries to set them and expects a refusal.
        const auto add = [](Key key, const char *what, const QVariant &stored) {
            QTest::addRow("%s, %s", AppSettings::row(key).name, what) << key << stored;
        };
        add(Key::dnArchiveFormat, "a path", path);
        // The trailing line feed is a case of its own, because `$` in a Perl-style regular
        // expression also matches just before it.
        add(Key::dnArchiveFormat, "a format with a line feed", QStringLiteral("zip\n"));
        add(Key::qsStartLocation, "past the choices", QVariant(qint64(3)));
        add(Key::qsMaxResults, "zero", QVariant(qint64(0)));
        add(Key::qsAutoRescanHours, "negative", QVariant(qint64(-6)));
        // 24 * 365 is 8760 hours, beyond the longest interval accepted.
        add(Key::qsAutoRescanHours, "a year", QVariant(qint64(24 * 365)));
        add(Key::tlHoverDelay, "negative", QVariant(-1.0));
        add(Key::tlHoverDelay, "an hour", QVariant(3600.0));
        // NaN compares false with both ends of a range, so a check that only rejects values below
        // or above the limits would let it through.
        add(Key::tlHoverDelay, "not a number", QVariant(std::nan("")));
        add(Key::dnJPEGQuality, "above 1", QVariant(85.0));
        add(Key::dnArchiveMethod, "past the methods", QVariant(qint64(6)));
        add(Key::dnArchiveSplitValue, "zero", QVariant(0.0));
        add(Key::dnArchiveSplitValue, "negative", QVariant(-100.0));
        add(Key::dnArchiveSplitUnit, "past the units", QVariant(qint64(2)));
        // One bad id spoils the whole list: it reads as the default, an empty list, and not as the
        // remaining "img.png".
        add(Key::dnDisabledPresets, "an empty id", QVariant(QStringList{"img.png", ""}));
        // The NUL is appended as a QChar, because a QString made from a plain C string would end
        // before it.
        add(Key::dnDisabledPresets, "an id with a NUL", QVariant(QStringList{QString("img.png") + QChar(u'\0')}));
    }
    void valuesOfTheWrongShapeReadAsTheDefault()
    {
        QFETCH(Key, key);
        QFETCH(QVariant, stored);
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        const AppSettings::Row &row = AppSettings::row(key);
        const QString name = QString::fromLatin1(row.name);
        switch (stored.typeId()) {
        case QMetaType::QString: store.setString(name, stored.toString()); break;
        case QMetaType::Double: store.setDouble(name, stored.toDouble()); break;
        case QMetaType::QStringList: store.setStringList(name, stored.toStringList()); break;
        default: store.setInteger(name, stored.toLongLong()); break;
        }
        // Without this check, a setter that stored nothing would pass unnoticed, since an absent
        // value reads as the default too.
        QVERIFY(store.contains(name));
        AppSettings settings(store);
        QCOMPARE(settings.value<QVariant>(key), row.fallback);
        // Only rows of the setting's own type get here, where the value itself is the reason for
        // refusal. Refusal by type gives a different message and is tested in
        // changesAreSignalledOnceAndWritten.
        if (stored.metaType() == row.fallback.metaType()) {
            // This must come before the call that warns. Qt Test also fails the row if the
            // expected message never arrives, so the warning itself is checked.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refuses the value"));
            QVERIFY(!settings.setValue(key, stored));
        }
        // The refused call must leave the reading as it was, with the bad value still in the
        // store.
        QCOMPARE(settings.value<QVariant>(key), row.fallback);
    }

    // Despite the name, a number outside the accepted range is not moved to the nearest limit: -5
    // reads as 300 and not as 1, the smallest count accepted here.
    void maxResultsIsClampedForTheSqlLimit_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("read");
        // Values the program never sets read as the default.
        QTest::newRow("zero") << qint64(0) << qint64(300);
        QTest::newRow("negative") << qint64(-5) << qint64(300);
        QTest::newRow("one") << qint64(1) << qint64(1);
        QTest::newRow("in range") << qint64(2000) << qint64(2000);
        // 1 << 40 is 1,099,511,627,776, too large for 32 bits; it reads as the default and not as
        // some largest count.
        QTest::newRow("past 32 bits") << qint64(1LL << 40) << qint64(300);
    }
    void maxResultsIsClampedForTheSqlLimit()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, read);
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        store.setInteger("qs.maxResults", stored);
        QCOMPARE(AppSettings(store).qsMaxResults(), read);
    }

    void changesAreSignalledOnceAndWritten()
    {
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        AppSettings settings(store);
        QSignalSpy spy(&settings, &AppSettings::changed);
        // The key tap follows its setting this way.
        std::optional<bool> trigger;
        // The connection ends with `settings` when the test returns, so the references to local
        // variables are not used after that.
        connect(&settings, &AppSettings::changed, this, [&](Key key) {
            if (key == Key::qsTypeInFinder)
                trigger = settings.value<bool>(key);
        });
        QVERIFY(settings.setValue(Key::qsTypeInFinder, false));
        // The handler reads the setting itself, so this shows that the new value can already be
        // read when the signal is sent.
        QCOMPARE(trigger, std::optional<bool>(false));
        QCOMPARE(store.boolValue("qs.typeInFinder", true), false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Key>(), Key::qsTypeInFinder);
        // Emptied so that a second, unwanted signal would fill it again and be seen below.
        trigger.reset();
        QVERIFY(settings.setValue(Key::qsTypeInFinder, false));
        QCOMPARE(spy.count(), 1); // the same value again
        QVERIFY(!trigger);

        QVERIFY(settings.setValue(Key::qsAutoRescanHours, 0)); // an int for a qint64 setting
        QCOMPARE(spy.count(), 2);
        QCOMPARE(settings.value<qint64>(Key::qsAutoRescanHours), qint64(0));
        QCOMPARE(store.integer("qs.autoRescanHours", 6), qint64(0));
        QVERIFY(settings.setValue(Key::dsShakeSensitivity, DSShakeSensitivity::low));
        QCOMPARE(store.integer("ds.shakeSensitivity", 1), qint64(0));
        QCOMPARE(settings.dsShakeSensitivity(), DSShakeSensitivity::low);
        // Conversion goes one way: a whole number is accepted for a real setting, while 2.5 for a
        // whole-number setting is refused further down.
        QVERIFY(settings.setValue(Key::tlHoverDelay, 1)); // a whole number for a real
        QCOMPARE(store.object("tl.hoverDelay"), std::optional<QVariant>(1.0));
        QVERIFY(settings.setValue(Key::dnDisabledPresets, QStringList{"img.png", "pdf.txt"}));
        QCOMPARE(store.stringList("dn.disabledPresets"), QStringList({"img.png", "pdf.txt"}));
        // The empty list is the default, but it differs from the two ids set just before, so this
        // counts as a change and is signalled.
        QVERIFY(settings.setValue(Key::dnDisabledPresets, QStringList()));
        QCOMPARE(store.stringList("dn.disabledPresets"), QStringList()); // written, not removed
        // The six are one for typing in Finder, one for the rescan hours, one for the sensitivity,
        // one for the hover delay and two for the presets. Repeating false added none.
        QCOMPARE(spy.count(), 6);

        // A value of another kind is refused: nothing changes, nothing is written.
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refuses a value of type"));
        QVERIFY(!settings.setValue(Key::qsMaxResults, QStringLiteral("500")));
        QVERIFY(!settings.setValue(Key::qsMaxResults, 2.5));
        // Writing is stricter than reading: a 0 or 1 found in a file reads as a bool, but an
        // integer passed by code is refused.
        QVERIFY(!settings.setValue(Key::dsEnabled, qint64(1)));
        QVERIFY(!settings.setValue(Key::dnArchiveFormat, QStringList{"zip"}));
        QCOMPARE(spy.count(), 6);
        // None of these three keys was written earlier in this test, so finding one here would
        // mean that a refused value was stored.
        QVERIFY(!store.contains("qs.maxResults") && !store.contains("ds.enabled")
                && !store.contains("dn.archiveFormat"));
    }

    void unchangedValueStillReplacesAWrongTypeInTheFile()
    {
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        // The text is not a bool, so the setting reads as its default, true, which is also the
        // value set below.
        store.setString("ds.enabled", "yes");
        AppSettings settings(store);
        QCOMPARE(settings.value<bool>(Key::dsEnabled), true);
        QSignalSpy spy(&settings, &AppSettings::changed);
        // The store's own signal counts writes, which the settings' signal cannot show when the
        // value read stays the same.
        QSignalSpy writes(&store, &DefaultsStore::changed);
        // The comparison has to be with what is stored. Comparing only the values read, true and
        // true, would skip the write and leave "yes" in place.
        QVERIFY(settings.setValue(Key::dsEnabled, true));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(store.object("ds.enabled"), std::optional<QVariant>(true));
        QCOMPARE(writes.count(), 1);
        QVERIFY(settings.setValue(Key::dsEnabled, true));
        QCOMPARE(writes.count(), 1); // already on disk as it is
    }

    void bundleInformation()
    {
        test::TestEnvironment env;
        QCOMPARE(appDisplayName(), QStringLiteral("Quillbrook"));
        QVERIFY(!appVersion().isEmpty());
        test::writeFile(env.path("info.json"), R"({"CFBundleName":"Named"})");
        BundleInfo::setInfoFile(env.path("info.json"));
        // The file has no CFBundleDisplayName, so the name is taken from CFBundleName.
        QCOMPARE(appDisplayName(), QStringLiteral("Named"));
        // The file gives neither version nor build, so "1.0" and "1" are the fallbacks.
        QCOMPARE(appVersion(), QStringLiteral("1.0"));
        QCOMPARE(appBuild(), QStringLiteral("1"));
        // The same file is rewritten without another call to setInfoFile, so the new contents must
        // be picked up on the next reading.
        test::writeFile(env.path("info.json"), R"({"CFBundleDisplayName":"","CFBundleVersion":7})");
        QCOMPARE(appDisplayName(), QString("")); // an empty text is a value
        // The version is the number 7 and not a text, so the fallback is used and 7 is not
        // converted.
        QCOMPARE(appBuild(), QStringLiteral("1"));
        // The info file is set for the whole process, so it is let go before this environment
        // ends.
        BundleInfo::setInfoFile({});

        // The release text is cut at the first dash, and the next line shows a two-part version
        // filled up with a zero to three parts.
        QCOMPARE(BundleInfo::versionFromRelease("6.1.0-18-amd64"), QStringLiteral("6.1.0"));
        QCOMPARE(BundleInfo::versionFromRelease("5.15"), QStringLiteral("5.15.0"));
        QVERIFY(osVersionText().startsWith("Linux "));

        // Writing a file inside it makes Lanternglass.appex a folder. Other.APPEX is a plain file
        // with its ending in capitals, and notes.txt has another ending; neither may be listed.
        test::writeFile(env.path("plugins/Lanternglass.appex/Lanternglass"), "x");
        test::writeFile(env.path("plugins/notes.txt"), "x");
        test::writeFile(env.path("plugins/Other.APPEX"), "x");
        BundleInfo::setPlugInFolder(env.path("plugins"));
        QCOMPARE(builtInPlugInURLs(), QStringList({env.path("plugins/Lanternglass.appex")}));
        // A folder that does not exist gives an empty list and not a failure.
        BundleInfo::setPlugInFolder(env.path("missing"));
        QVERIFY(builtInPlugInURLs().isEmpty());
    }
};

// This main creates a QCoreApplication, so the test runs without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_AppSettings.moc"
