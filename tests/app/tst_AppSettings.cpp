#include "AppSettings.h"
#include "BundleInfo.h"
#include "DefaultsStore.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace qb;

class AppSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void freshStoreGivesTheDefaultsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const char *p, const char *k, QVariant v) { QTest::newRow(p) << QString(p) << QString(k) << v; };
        row("qsTypeInFinder", "qs.typeInFinder", true);
        row("qsIncludeSubfolders", "qs.includeSubfolders", true);
        row("qsSyncFinderSelection", "qs.syncFinderSelection", true);
        row("qsFinderFollowsPanel", "qs.finderFollows", true);
        row("qsPanelFollowsFinder", "qs.followFinder", true);
        row("qsStartLocationRaw", "qs.startLocation", qint64(0));
        row("qsMaxResults", "qs.maxResults", qint64(300));
        row("qsAutoRescanHours", "qs.autoRescanHours", qint64(6));
        row("tlPreviewEnabled", "tl.previewEnabled", true);
        row("tlSwitcherEnabled", "tl.switcherEnabled", true);
        row("tlPeekEnabled", "tl.peekEnabled", true);
        row("tlHoverDelay", "tl.hoverDelay", 0.18);
        row("tlThumbSizeRaw", "tl.thumbSize", qint64(1));
        row("dsEnabled", "ds.enabled", true);
        row("dsShakeEnabled", "ds.shake", true);
        row("dsShakeSensitivityRaw", "ds.shakeSensitivity", qint64(1));
        row("dsStatusItemDrop", "ds.statusDrop", true);
        row("dsRemoveAfterDragOut", "ds.removeAfterDrag", false);
        row("dsAdvancedMode", "ds.advancedMode", false);
        row("dsMoveMode", "ds.moveMode", false);
        row("dsCloseWhenEmpty", "ds.closeWhenEmpty", true);
        row("dnEnabled", "dn.enabled", true);
        row("dnRevealResult", "dn.reveal", false);
        row("dnShowHUD", "dn.hud", true);
        row("dnJPEGQuality", "dn.jpegQuality", 0.85);
        row("dnArchiveFormat", "dn.archiveFormat", QStringLiteral("zip"));
        row("dnArchiveMethod", "dn.archiveMethod", qint64(3));
        row("dnArchiveSplitOn", "dn.archiveSplitOn", false);
        row("dnArchiveSplitValue", "dn.archiveSplitValue", 100.0);
        row("dnArchiveSplitUnit", "dn.archiveSplitUnit", qint64(0));
        row("dnDisabledPresets", "dn.disabledPresets", QStringList());
    }
    void freshStoreGivesTheDefaultsAndWritesNothing()
    {
        QFETCH(QString, property);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        AppSettings settings(store);
        const QVariant read = settings.property(property.toLatin1().constData());
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
        QVERIFY(!store.contains(key));
        // Writing the value back stores it under exactly this key, also when unchanged.
        QVERIFY(settings.setProperty(property.toLatin1().constData(), value));
        QVERIFY(store.contains(key));
        QCOMPARE(AppSettings(store).property(property.toLatin1().constData()), value);
    }

    void storedValuesAndFallbacks()
    {
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        store.setString("qs.maxResults", "500");
        store.setInteger("qs.startLocation", 7);
        store.setInteger("tl.thumbSize", -1);
        store.setInteger("ds.shakeSensitivity", 2);
        store.setInteger("dn.archiveFormat", 4);
        store.setString("dn.disabledPresets", "not a list");
        AppSettings settings(store);
        QCOMPARE(settings.qsMaxResults(), qint64(300));
        QCOMPARE(settings.qsStartLocation(), QSStartLocation::finder);
        QCOMPARE(settings.qsStartLocationRaw(), qint64(7)); // kept as stored
        QCOMPARE(settings.tlThumbSize(), TLThumbSize::medium);
        QCOMPARE(settings.dsShakeSensitivity(), DSShakeSensitivity::high);
        QCOMPARE(settings.dnArchiveFormat(), QStringLiteral("zip"));
        QCOMPARE(settings.dnDisabledPresets(), QStringList());
        store.setInteger("qs.maxResults", 500);
        QCOMPARE(AppSettings(store).qsMaxResults(), qint64(500));
        QVERIFY(!choiceFromRaw<TLThumbSize>(-1));
        QCOMPARE(choiceFromRaw<QSStartLocation>(1), QSStartLocation::home);
    }

    void maxResultsIsClampedForTheSqlLimit_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("read");
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(-5) << qint64(1);
        QTest::newRow("one") << qint64(1) << qint64(1);
        QTest::newRow("in range") << qint64(2000) << qint64(2000);
        QTest::newRow("past 32 bits") << qint64(1LL << 40) << qint64(2000);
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

    void setterSideEffectsAndNotifications()
    {
        test::TestEnvironment env;
        DefaultsStore store(env.path("config/s.plist"));
        AppSettings settings(store);
        std::optional<bool> trigger;
        int rescans = 0;
        settings.setTypeInFinderHook([&](bool on) { trigger = on; });
        settings.setAutoRescanHook([&] { ++rescans; });
        QSignalSpy spy(&settings, &AppSettings::qsTypeInFinderChanged);
        settings.setQsTypeInFinder(false);
        QCOMPARE(trigger, std::optional<bool>(false));
        QCOMPARE(store.boolValue("qs.typeInFinder", true), false);
        QCOMPARE(spy.count(), 1);
        settings.setQsAutoRescanHours(0);
        QCOMPARE(rescans, 1);
        QCOMPARE(store.integer("qs.autoRescanHours", 6), qint64(0));
        settings.setDnDisabledPresets({"img.png", "pdf.txt"});
        QCOMPARE(store.stringList("dn.disabledPresets"), QStringList({"img.png", "pdf.txt"}));
        settings.setDnDisabledPresets({});
        QCOMPARE(store.stringList("dn.disabledPresets"), QStringList()); // written, not removed
    }

    void bundleInformation()
    {
        test::TestEnvironment env;
        QCOMPARE(appDisplayName(), QStringLiteral("Quillbrook"));
        QVERIFY(!appVersion().isEmpty());
        test::writeFile(env.path("info.json"), R"({"CFBundleName":"Named"})");
        BundleInfo::setInfoFile(env.path("info.json"));
        QCOMPARE(appDisplayName(), QStringLiteral("Named"));
        QCOMPARE(appVersion(), QStringLiteral("1.0"));
        QCOMPARE(appBuild(), QStringLiteral("1"));
        test::writeFile(env.path("info.json"), R"({"CFBundleDisplayName":"","CFBundleVersion":7})");
        QCOMPARE(appDisplayName(), QString("")); // an empty text is a value
        QCOMPARE(appBuild(), QStringLiteral("1"));
        BundleInfo::setInfoFile({});

        QCOMPARE(BundleInfo::versionFromRelease("6.1.0-18-amd64"), QStringLiteral("6.1.0"));
        QCOMPARE(BundleInfo::versionFromRelease("5.15"), QStringLiteral("5.15.0"));
        QVERIFY(osVersionText().startsWith("Linux "));

        test::writeFile(env.path("plugins/Lanternglass.appex/Lanternglass"), "x");
        test::writeFile(env.path("plugins/notes.txt"), "x");
        test::writeFile(env.path("plugins/Other.APPEX"), "x");
        BundleInfo::setPlugInFolder(env.path("plugins"));
        QCOMPARE(builtInPlugInURLs(), QStringList({env.path("plugins/Lanternglass.appex")}));
        BundleInfo::setPlugInFolder(env.path("missing"));
        QVERIFY(builtInPlugInURLs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_AppSettings.moc"
