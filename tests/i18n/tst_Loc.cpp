/*
 * Tests text lookup, placeholder filling, the choice of the first language, saving and announcing
 * a change, and date format. Qt Test runs initTestCase first, then the slots in declaration order,
 * each fed by its _data twin if it has one, and cleanupTestCase last. The slots share the Loc
 * singleton and one standard DefaultsStore, so those that switch the language put Vietnamese back
 * at the end. The check of the starting language has to stay ahead of every slot that calls
 * setLanguage.
 */
#include "DefaultsStore.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace qb;
using namespace Qt::StringLiterals;

// Test columns carry their values through Qt's meta-type system. The outer optional tells a
// missing key from a stored one, and the QVariant inside holds either text or a number.
Q_DECLARE_METATYPE(std::optional<QVariant>)

class LocTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A zone without daylight saving, seven hours ahead of UTC.
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        // The store's path comes from the environment, so the environment must exist first.
        m_env = std::make_unique<test::TestEnvironment>();
        m_store = std::make_unique<DefaultsStore>(m_env->path(u"config/test.plist"_s));
        // Passes a plain pointer; m_store keeps ownership and has to outlive its use as the
        // standard store.
        DefaultsStore::setStandard(m_store.get());
    }

    // Takes the store out of use while it is still alive; m_store frees it later, with the test
    // object.
    void cleanupTestCase() { DefaultsStore::setStandard(nullptr); }

    // Depends on a store with nothing written yet, so a setLanguage call before this slot would
    // spoil it.
    void startsInVietnameseWithNoStoredChoice()
    {
        QCOMPARE(currentLanguage(), AppLanguage::vi);
        QCOMPARE(Loc::shared().language(), AppLanguage::vi);
        QCOMPARE(localized(u"Đóng"_s), u"Đóng"_s);
    }

    // The slot before this one looks up Vietnamese only, so the eight threads here reach the
    // English texts for the first time together. The language is set before they start and changed
    // again only after they are joined, so every lookup should give English.
    void firstEnglishLookupFromManyThreads()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        std::atomic<int> wrong = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            // Mismatches go into an atomic counter because a failing QCOMPARE would return from
            // the lambda only, not from the test.
            threads.emplace_back([&wrong] {
                for (int n = 0; n < 200; ++n) {
                    if (localized(u"Đóng kệ"_s) != u"Close shelf"_s
                        || localizedFormat(u"Thoát %@"_s, {u"Q"_s}) != u"Quit Q"_s)
                        ++wrong;
                }
            });
        }
        // Joined before the comparison, which can return early: destroying a thread that is still
        // joinable ends the process.
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void lookupAndFormat_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        const auto vi = AppLanguage::vi;
        const auto en = AppLanguage::en;
        QTest::newRow("vi as written") << vi << u"Thoát %@"_s << QStringList{u"Quillbrook"_s} << u"Thoát Quillbrook"_s;
        // The lookup takes the text with its placeholder still in it, and the argument goes into
        // the translation.
        QTest::newRow("en translated first")
            << en << u"Thoát %@"_s << QStringList{u"Quillbrook"_s} << u"Quit Quillbrook"_s;
        QTest::newRow("en plain text") << en << u"Đóng kệ"_s << QStringList() << u"Close shelf"_s;
        // A text without a translation comes back unchanged, in Vietnamese.
        QTest::newRow("en not in table") << en << u"Không có trong bảng"_s << QStringList() << u"Không có trong bảng"_s;
        QTest::newRow("en empty") << en << QString() << QStringList() << QString();
        // The argument count need not match: “b” has no placeholder and vanishes here, while in
        // the next row the second %@ has no argument and stays.
        QTest::newRow("surplus dropped") << en << u"Lỗi: %@"_s << QStringList{u"a"_s, u"b"_s} << u"Error: a"_s;
        QTest::newRow("missing stays") << en << u"%@ (mã %@)"_s << QStringList{u"x"_s} << u"x (code %@)"_s;
        QTest::newRow("no arguments") << en << u"%@ mục"_s << QStringList() << u"%@ items"_s;
        // Inserted text must not be scanned again. Replacing the first %@ over and over would put
        // z inside the first argument and give “xzy %@ items”.
        QTest::newRow("argument holding %@")
            << en << u"%@ %@ mục"_s << QStringList{u"x%@y"_s, u"z"_s} << u"x%@y z items"_s;
        QTest::newRow("last argument holding %@")
            << vi << u"%@ và %@"_s << QStringList{u"a"_s, u"%@"_s} << u"a và %@"_s;
        // Only the two characters %@ are replaced, so the percent sign after them survives: “%@%”
        // with 42 gives “42%”.
        QTest::newRow("en percent after placeholder")
            << en << u"Đang tải bản cập nhật… %@%"_s << QStringList{u"42"_s} << u"Downloading update… 42%"_s;
        QTest::newRow("vi percent after placeholder")
            << vi << u"Đang tải bản cập nhật… %@%"_s << QStringList{u"42"_s} << u"Đang tải bản cập nhật… 42%"_s;
        QTest::newRow("four arguments") << en << u"Đã lưu %@: %@ → %@ (giảm %@%)"_s
                                        << QStringList{u"a.pdf"_s, u"2 MB"_s, u"1 MB"_s, u"50"_s}
                                        << u"Saved a.pdf: 2 MB → 1 MB (50% smaller)"_s;
        QTest::newRow("line breaks") << en << u"Click qua khung mờ: “%@”\n→ Chọn: %@"_s
                                     << QStringList{u"Tài liệu"_s, u"/Users/a"_s}
                                     << u"Click through overlay: “Tài liệu”\n→ Selected: /Users/a"_s;
        QTest::newRow("percent only") << en << u"100%"_s << QStringList{u"x"_s} << u"100%"_s;
    }

    void lookupAndFormat()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        Loc::shared().setLanguage(language);
        QCOMPARE(localizedFormat(text, arguments), expected);
        // With no arguments, plain lookup and formatting have to agree, so these rows test both.
        if (arguments.isEmpty())
            QCOMPARE(localized(text), expected);
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    // Only the exact stored texts “vi” and “en” select a language. “EN”, “en-US” and the number 1
    // fall back to Vietnamese, and neither the role nor the preferred system languages change a
    // result in these rows.
    void resolveInitialLanguage_data()
    {
        QTest::addColumn<LocRole>("role");
        QTest::addColumn<std::optional<QVariant>>("stored");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<AppLanguage>("expected");
        const auto program = LocRole::program;
        const auto extension = LocRole::extension;
        // The values must have exactly the column's type, which is why stored texts are wrapped in
        // the optional by hand below.
        const std::optional<QVariant> absent;
        const QStringList english{u"en-US"_s};
        const QStringList vietnamese{u"vi-VN"_s, u"en-US"_s};
        QTest::newRow("program, absent") << program << absent << vietnamese << AppLanguage::vi;
        QTest::newRow("program, absent, English system") << program << absent << english << AppLanguage::vi;
        QTest::newRow("program, vi") << program << std::optional<QVariant>(u"vi"_s) << english << AppLanguage::vi;
        QTest::newRow("program, en") << program << std::optional<QVariant>(u"en"_s) << vietnamese << AppLanguage::en;
        QTest::newRow("program, EN") << program << std::optional<QVariant>(u"EN"_s) << english << AppLanguage::vi;
        QTest::newRow("program, en-US") << program << std::optional<QVariant>(u"en-US"_s) << english << AppLanguage::vi;
        QTest::newRow("program, number") << program << std::optional<QVariant>(qint64(1)) << english << AppLanguage::vi;
        // The previewer speaks as the program does: with no choice, Vietnamese on any system.
        QTest::newRow("extension, absent, vi-VN") << extension << absent << vietnamese << AppLanguage::vi;
        QTest::newRow("extension, absent, en-GB")
            << extension << absent << QStringList{u"en-GB"_s, u"vi"_s} << AppLanguage::vi;
        QTest::newRow("extension, absent, fr") << extension << absent << QStringList{u"fr"_s} << AppLanguage::vi;
        QTest::newRow("extension, absent, C locale") << extension << absent << QStringList{u"C"_s} << AppLanguage::vi;
        QTest::newRow("extension, absent, none") << extension << absent << QStringList() << AppLanguage::vi;
        QTest::newRow("extension, en-US stored")
            << extension << std::optional<QVariant>(u"en-US"_s) << vietnamese << AppLanguage::vi;
        QTest::newRow("extension, vi stored")
            << extension << std::optional<QVariant>(u"vi"_s) << english << AppLanguage::vi;
        QTest::newRow("extension, en stored")
            << extension << std::optional<QVariant>(u"en"_s) << vietnamese << AppLanguage::en;
    }

    void resolveInitialLanguage()
    {
        QFETCH(LocRole, role);
        QFETCH(std::optional<QVariant>, stored);
        QFETCH(QStringList, preferred);
        QFETCH(AppLanguage, expected);
        // The row's name goes into the file name, so a value stored by one row cannot reach the
        // next.
        DefaultsStore store(m_env->path(u"config/resolve-%1.plist"_s.arg(QTest::currentDataTag())));
        // An absent value writes nothing, which leaves the key missing.
        if (stored && stored->typeId() == QMetaType::QString)
            store.setString(QLatin1String(appLanguageKey), stored->toString());
        else if (stored)
            store.setInteger(QLatin1String(appLanguageKey), stored->toLongLong());
        // Needs the qb:: prefix, since the slot of the same name hides the function.
        QCOMPARE(qb::resolveInitialLanguage(role, store, preferred), expected);
    }

    void rawValuesAndNames()
    {
        QCOMPARE(rawValue(AppLanguage::vi), u"vi"_s);
        QCOMPARE(rawValue(AppLanguage::en), u"en"_s);
        QCOMPARE(appLanguageFromRaw(u"en"_s), std::optional(AppLanguage::en));
        // Matching is case-sensitive: “Vi” gives no language.
        QCOMPARE(appLanguageFromRaw(u"Vi"_s), std::nullopt);
        QCOMPARE(displayName(AppLanguage::vi), u"Tiếng Việt"_s);
        QCOMPARE(displayName(AppLanguage::en), u"English (US)"_s);
        QCOMPARE(allAppLanguages.front(), AppLanguage::vi);
    }

    void changeIsSavedThenAnnounced()
    {
        Loc &loc = Loc::shared();
        QSignalSpy observed(&loc, &Loc::languageChanged);
        QString storedWhenAnnounced;
        AppLanguage currentWhenObserved = AppLanguage::vi;
        // Reads the store while the signal is being delivered. If the announcement came before the
        // save, this would catch the old value, which the check after the call could not reveal.
        connect(&loc, &Loc::appLanguageChanged, this,
                [&] { storedWhenAnnounced = m_store->string(QLatin1String(appLanguageKey)); });
        connect(&loc, &Loc::languageChanged, this, [&] { currentWhenObserved = currentLanguage(); });

        loc.setLanguage(AppLanguage::en);
        QCOMPARE(observed.size(), 1);
        QCOMPARE(observed.at(0).at(0).value<AppLanguage>(), AppLanguage::en);
        QCOMPARE(currentWhenObserved, AppLanguage::en);
        QCOMPARE(storedWhenAnnounced, u"en"_s);
        QCOMPARE(m_store->string(QLatin1String(appLanguageKey)), u"en"_s);
        QCOMPARE(loc.property("language").value<AppLanguage>(), AppLanguage::en);

        loc.setLanguage(AppLanguage::vi);
        QCOMPARE(m_store->string(QLatin1String(appLanguageKey)), u"vi"_s);
        // The lambdas hold references to local variables, but their context object lives on; left
        // connected, they would write to dead variables at the next change.
        disconnect(&loc, nullptr, this, nullptr);
    }

    void sameLanguageAgainOnlyNotifiesObservers()
    {
        Loc &loc = Loc::shared();
        // The real change happens before the spies exist, so they see only the two repeated calls.
        loc.setLanguage(AppLanguage::en);
        QSignalSpy observed(&loc, &Loc::languageChanged);
        QSignalSpy announced(&loc, &Loc::appLanguageChanged);
        QSignalSpy written(m_store.get(), &DefaultsStore::changed);

        loc.setLanguage(AppLanguage::en);
        loc.setLanguage(AppLanguage::en);
        QCOMPARE(observed.size(), 2);
        QCOMPARE(announced.size(), 0);
        QCOMPARE(written.size(), 0);
        QCOMPARE(currentLanguage(), AppLanguage::en);
        // Comes after the counts, because going back to Vietnamese is a real change.
        loc.setLanguage(AppLanguage::vi);
    }

    void extensionNeverSavesNorAnnounces()
    {
        setLocRole(LocRole::extension);
        Loc &loc = Loc::shared();
        QSignalSpy observed(&loc, &Loc::languageChanged);
        QSignalSpy announced(&loc, &Loc::appLanguageChanged);
        QSignalSpy written(m_store.get(), &DefaultsStore::changed);

        loc.setLanguage(AppLanguage::en);
        QCOMPARE(localized(u"Đóng kệ"_s), u"Close shelf"_s);
        loc.setLanguage(AppLanguage::vi);
        // The role is restored before the comparisons, since a failing QCOMPARE leaves the slot at
        // once and later slots would run as the extension.
        setLocRole(LocRole::program);
        QCOMPARE(observed.size(), 2);
        QCOMPARE(announced.size(), 0);
        QCOMPARE(written.size(), 0);
    }

    void formatDate_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("expected");
        // Day 5 and month 3 differ, so a swapped order shows; 14:07 tells the 24-hour clock from
        // the 12-hour one.
        QTest::newRow("vi") << AppLanguage::vi << u"05/03/2025 14:07"_s;
        QTest::newRow("en") << AppLanguage::en << u"03/05/2025 2:07 PM"_s;
    }

    void formatDate()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, expected);
        Loc::shared().setLanguage(language);
        // 07:07 UTC is 14:07 in the test's time zone.
        const QDateTime instant(QDate(2025, 3, 5), QTime(7, 7), Qt::UTC);
        QCOMPARE(qb::formatDate(instant), expected);
        Loc::shared().setLanguage(AppLanguage::vi);
    }

private:
    // Members are destroyed in reverse order, so the store goes before the environment that gave
    // its path.
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<DefaultsStore> m_store;
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(LocTest)
#include "tst_Loc.moc"
