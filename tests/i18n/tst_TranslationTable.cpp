/*
 * Checks the Vietnamese–English text table from three sides: the shipped pairs keep the wording
 * rules, the lookup returns what the table holds, and the checker and parser themselves catch bad
 * input. The shipped pairs come from translationPairs() and go through test::translationDefects,
 * buildEnglishTable and localized(), while the checker and parser tests feed in small hand-made
 * data. Tests that call localized() switch the language shared through Loc to English and put
 * Vietnamese back at the end. The settings store is installed once before the first test and taken
 * away after the last.
 */
#include "DefaultsStore.h"
#include "GivenPairs.h"
#include "Loc.h"
#include "TestEnvironment.h"
#include "TranslationInvariants.h"
#include "TranslationTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace qb;
using namespace Qt::StringLiterals;

namespace {

// Words that send a Linux user to a program, place or key they do not have. The key sense of
// "Space" (the space bar) stays; the workspace sense does not.
QStringList foreignWordsIn(const QString &text)
{
    // These are regular expressions, matched with case except for the last one, whose (?i) and
    // optional space catch "Menu Bar" as well as "menubar". The \\b marks keep short words whole,
    // so "Mac" is not found inside "Machine" nor "Option" inside "Options".
    static const QStringList foreign = {
        u"\\bmacOS\\b"_s,
        u"\\bMac\\b"_s,
        u"\\bFinder\\b"_s,
        u"System Settings"_s,
        u"Cài đặt hệ thống"_s,
        u"Privacy & Security"_s,
        u"Quyền riêng tư"_s,
        u"Tự động ho[áa]"_s,
        u"\\bAutomation\\b"_s,
        u"Login Items"_s,
        u"mục đăng nhập"_s,
        u"/Applications"_s,
        u"\\.app\\b"_s,
        u"Activity Monitor"_s,
        u"autoreleasepool"_s,
        u"\\bbrew\\b"_s,
        u"AppleScript"_s,
        u"Quick Look"_s,
        u"qlmanage"_s,
        u"Mission Control"_s,
        u"AirDrop"_s,
        u"⌘"_s,
        u"⌥"_s,
        u"⇧"_s,
        u"⏎"_s,
        u"⌫"_s,
        u"\\bOption\\b"_s,
        u"\\bCmd\\b"_s,
        u"\\bSpaces?\\b"_s,
        u"(?i)\\bmenu ?bar\\b"_s,
    };
    // Texts that may keep a word above, and why.
    static const QStringList allowed = {
        // The space bar opens the previewer and types into the search field.
        u"(?:[Nn]hấn|phím|[Pp]ress(?:ing)?) Space|Space key"_s,
    };
    // Allowed phrases are cut out before the search rather than excusing the whole text, so a
    // second, wrong use is still found. "Press Space in another Space" becomes " in another
    // Space", and the remaining word is reported.
    QString rest = text;
    for (const QString &allow : allowed)
        rest.remove(QRegularExpression(allow));
    QStringList found;
    for (const QString &word : foreign) {
        // The pattern is returned, not the words it matched, so a failure message shows which
        // entry of the list fired. One text can give several patterns.
        if (rest.contains(QRegularExpression(word)))
            found << word;
    }
    return found;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TranslationTableTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The environment comes first because the store's file path lies inside it.
        m_env = std::make_unique<test::TestEnvironment>();
        m_store = std::make_unique<DefaultsStore>(m_env->path(u"config/test.plist"_s));
        // Only a raw pointer is handed over; m_store keeps ownership, so the store has to outlive
        // its use as the standard one.
        DefaultsStore::setStandard(m_store.get());
    }

    // Runs before the members are destroyed, so the standard store never points at a deleted
    // object.
    void cleanupTestCase() { DefaultsStore::setStandard(nullptr); }

    void dataFileKeepsEveryRule()
    {
        // The interface's 783 texts and the program's own messages added since; the source scan
        // of test_source_texts keeps the table complete.
        const QList<TranslationPair> pairs = translationPairs();
        // A lower bound, so new texts can be added without touching this test while a large loss
        // of rows still fails it.
        QVERIFY(pairs.size() >= 783);
        const QStringList defects = test::translationDefects(pairs);
        QVERIFY2(defects.isEmpty(), qPrintable(defects.join(u'\n')));
        QVERIFY(buildEnglishTable(pairs).defect.isEmpty());
        // A hash keeps one value per key, so equal sizes show that no pair was dropped or merged
        // on the way into the lookup table.
        QCOMPARE(englishTable().size(), pairs.size());
    }

    void givenPairsMatchExactly()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        // The exact count guards the loop below: a list that had shrunk or become empty would
        // otherwise pass with little or nothing compared.
        QCOMPARE(test::givenPairs().size(), 136);
        for (const TranslationPair &pair : test::givenPairs())
            QCOMPARE(localized(pair.vietnamese), pair.english);
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void everyPairIsLookedUp()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        for (const TranslationPair &pair : translationPairs())
            QCOMPARE(localized(pair.vietnamese), pair.english);
        Loc::shared().setLanguage(AppLanguage::vi);
        // In Vietnamese the key is itself the text to show, so the lookup has to hand it back
        // unchanged even though an English pair exists.
        for (const TranslationPair &pair : translationPairs())
            QCOMPARE(localized(pair.vietnamese), pair.vietnamese);
    }

    void noTextNamesAnotherPlatform()
    {
        QStringList found;
        for (const TranslationPair &pair : translationPairs()) {
            // Both sides are searched, since a Vietnamese text can name a foreign program that its
            // English leaves out, and the other way round.
            for (const QString &text : {pair.vietnamese, pair.english}) {
                for (const QString &word : foreignWordsIn(text))
                    found << u"%1: “%2”"_s.arg(word, text);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void foreignWordsAreFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("workspace") << u"Kéo sang cửa sổ hoặc Space khác"_s << true;
        QTest::newRow("workspace en") << u"drag to another window or Space"_s << true;
        QTest::newRow("space bar vi") << u"Nhấn Space để xem"_s << false;
        QTest::newRow("space bar en") << u"Preview with the Space key"_s << false;
        QTest::newRow("space bar and workspace") << u"Press Space in another Space"_s << true;
        QTest::newRow("finder") << u"Open in Finder"_s << true;
        QTest::newRow("file manager") << u"Open in file manager"_s << false;
        QTest::newRow("key glyph") << u"Hoàn tác (⌘Z)"_s << true;
        QTest::newRow("erase glyph") << u"Bỏ khỏi kệ (⌫)"_s << true;
        QTest::newRow("delete key named") << u"Bỏ khỏi kệ (Delete)"_s << false;
        QTest::newRow("brew") << u"Cài bằng: brew install unar"_s << true;
        QTest::newRow("apt") << u"Cài bằng: sudo apt install unar"_s << false;
        QTest::newRow("menu bar") << u"Thả file lên biểu tượng menu bar"_s << true;
        QTest::newRow("menu bar en") << u"Drop files on the menubar icon"_s << true;
        QTest::newRow("tray") << u"Drop files on the tray icon"_s << false;
        QTest::newRow("menu button") << u"Nút menu trên thanh tiêu đề"_s << false;
        // Stays acceptable because the search for macOS respects case and wants a whole word;
        // these are names of files found in archives, not directions to the user.
        QTest::newRow("macos dropped files") << u"__MACOSX, .DS_Store"_s << false;
    }

    void foreignWordsAreFound()
    {
        QFETCH(QString, text);
        QFETCH(bool, foreign);
        // Only whether something was found is compared, so a row stays valid when a text matches
        // more than one pattern.
        QCOMPARE(!foreignWordsIn(text).isEmpty(), foreign);
    }

    void checkerFindsEachDefect_data()
    {
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("rule");
        QTest::newRow("missing placeholder") << u"%@ mục"_s << u"items"_s << u"placeholders"_s;
        // Both sides hold the same placeholders and differ only in their order, which shows that
        // the rule compares sequence and not just number.
        QTest::newRow("placeholders swapped") << u"%@ %.2f"_s << u"%.2f %@"_s << u"placeholders"_s;
        // The text ends in a placeholder followed by a real percent sign: "%@%" filled with 40
        // reads "40%". Only the sign is lost here, so the placeholder rule alone would not notice.
        QTest::newRow("literal percent lost") << u"Đang tải… %@%"_s << u"Loading… %@"_s << u"symbol %"_s;
        QTest::newRow("plain apostrophe") << u"Không mở được"_s << u"Couldn't open"_s << u"apostrophe"_s;
        QTest::newRow("three dots") << u"Đang lưu…"_s << u"Saving..."_s << u"three dots"_s;
        QTest::newRow("full stop added") << u"Sẵn sàng"_s << u"Ready."_s << u"full stop"_s;
        QTest::newRow("full stop lost") << u"Sẵn sàng."_s << u"Ready"_s << u"full stop"_s;
        QTest::newRow("ellipsis lost") << u"Chọn…"_s << u"Choose"_s << u"ellipsis"_s;
        QTest::newRow("leading space lost") << u" khi giải nén"_s << u"when extracted"_s << u"spaces"_s;
        QTest::newRow("trailing space lost") << u"Sửa "_s << u"Edited"_s << u"spaces"_s;
        QTest::newRow("key glyph lost") << u"Hiện trong Finder (⌘⏎)"_s << u"Show in Finder"_s << u"symbol ⌘"_s;
        QTest::newRow("line break lost") << u"a\n→ Chọn: %@"_s << u"a → Selected: %@"_s << u"symbol \n"_s;
        QTest::newRow("pictograph kept") << u"Kệ đã ghim (📌)"_s << u"Pinned (📌)"_s << u"pictograph"_s;
        QTest::newRow("feature renamed") << u"Bật Brisknav"_s << u"Enable navigation"_s << u"name Brisknav"_s;
        QTest::newRow("quick search") << u"Tìm kiếm nhanh"_s << u"Fast search"_s << u"name Quick Search"_s;
        QTest::newRow("file manager wording") << u"Hiện trong trình quản lý tệp"_s << u"Show in the file manager"_s
                                              << u"wording"_s;
        QTest::newRow("file manager wording, capital")
            << u"Trình quản lý tệp chưa chạy"_s << u"The file manager is not running"_s << u"wording"_s;
        QTest::newRow("untranslated") << u"Đóng kệ"_s << u"Đóng kệ"_s << u"Vietnamese left"_s;
        // Appending the combining acute accent gives "e" plus U+0301, which NFC would join into
        // the single letter "é". The text looks the same on screen but compares as different.
        QTest::newRow("decomposed") << u"Đóng"_s << u"Close"_s.append(QChar(0x0301)) << u"English not NFC"_s;
        QTest::newRow("empty") << u"Đóng"_s << QString() << u"no English"_s;
        QTest::newRow("count without singular") << u"%@ kệ đang mở"_s << u"%@ shelves open"_s << u"count without"_s;
        QTest::newRow("count of a total") << u"Dùng %@/%@ trang"_s << u"Using %@/%@ pages"_s << u"count without"_s;
        QTest::newRow("adjective before the count")
            << u"Bỏ qua %@ file có mật khẩu"_s << u"Skipped %@ password-protected files"_s << u"count without"_s;
        QTest::newRow("two counts") << u"%@ tệp • %@ thư mục"_s << u"%@ files • %@ folders"_s << u"two counts"_s;
        QTest::newRow("singular still plural") << u"%@ kệ|%@ shelves"_s << u"%@ shelves"_s << u"still plural"_s;
        QTest::newRow("singular loses its number") << u"%@ kệ|one shelf"_s << u"%@ shelves"_s << u"singular: placeholders"_s;
        QTest::newRow("singular of nothing counted") << u"Đóng|Close"_s << u"Close"_s << u"counts nothing"_s;
    }

    // A Vietnamese text written "text|singular" carries the English for a count of one.
    void checkerFindsEachDefect()
    {
        QFETCH(QString, vietnamese);
        QFETCH(QString, english);
        QFETCH(QString, rule);
        // Everything after the first bar is the singular, and it is empty when there is no bar. It
        // has to be read before the next statement cuts the bar off: "%@ kệ|one shelf" gives "one
        // shelf" here and "%@ kệ" as the key.
        const QString one = vietnamese.section(u'|', 1);
        vietnamese = vietnamese.section(u'|', 0, 0);
        const QStringList defects = test::translationDefects({{vietnamese, english, one}});
        // The rule name needs to appear somewhere in the joined defects, so a row may break
        // further rules without failing.
        QVERIFY2(defects.join(u'\n').contains(rule), qPrintable(defects.join(u'\n')));
    }

    void checkerAcceptsSoundPairs()
    {
        // Each pair comes close to a rule without breaking it: the pictograph becomes "pin icon",
        // and a singular keeps both placeholders of "%@/%@". The last pair names Finder on both
        // sides and still passes, because foreign platform words are the concern of
        // noTextNamesAnotherPlatform, not of this checker.
        const QList<TranslationPair> sound = {
            {u"%@ (mã %@)"_s, u"%@ (code %@)"_s},
            {u"Đã lưu %@: %@ → %@ (giảm %@%)"_s, u"Saved %@: %@ → %@ (%@% smaller)"_s},
            {u"Kệ đã ghim (📌) sẽ không tự đóng"_s, u"Pinned shelves (pin icon) won’t close automatically"_s},
            {u"%@ kệ đang mở"_s, u"%@ shelves open"_s, u"%@ shelf open"_s},
            {u"Hiện trong trình quản lý file"_s, u"Show in the file manager"_s},
            {u"Hiển thị %@/%@ mục"_s, u"Showing %@/%@ items"_s, u"Showing %@/%@ item"_s},
            {u"Chưa cho phép điều khiển Finder: Cài đặt hệ thống › Tự động hóa."_s,
             u"Finder control is not allowed: System Settings › Automation."_s},
        };
        const QStringList defects = test::translationDefects(sound);
        QVERIFY2(defects.isEmpty(), qPrintable(defects.join(u'\n')));
    }

    void duplicateTextIsADefect()
    {
        // The first and third pairs share a key but disagree on the English, so neither could be
        // chosen without guessing.
        const QList<TranslationPair> pairs = {{u"Mở"_s, u"Open"_s}, {u"Đóng"_s, u"Close"_s}, {u"Mở"_s, u"Show"_s}};
        const EnglishTableResult built = buildEnglishTable(pairs);
        QVERIFY(built.defect.contains(u"Mở"_s));
        // A defect empties the whole table instead of keeping the rows read so far, so callers
        // never work with half a table.
        QVERIFY(built.table.isEmpty());
        // The repeated key counts as one defect, not one for each row that holds it.
        QCOMPARE(test::translationDefects(pairs).size(), 1);
    }

    void twoKeysMayShareTheirEnglish()
    {
        // Keys must be unique, but values need not be: two Vietnamese spellings lead to "%@
        // files". Texts that read the same in both languages, such as "100%", still have their own
        // row.
        const EnglishTableResult built = buildEnglishTable(translationPairs());
        QCOMPARE(built.table.value(u"%@ file"_s), u"%@ files"_s);
        QCOMPARE(built.table.value(u"%@ tệp"_s), u"%@ files"_s);
        QCOMPARE(built.table.value(u"100%"_s), u"100%"_s);
        QCOMPARE(built.table.value(u"700 MB – CD"_s), u"700 MB – CD"_s);
    }

    void malformedDataIsReported_data()
    {
        // The rows break the data at different depths: the JSON syntax, the outer type, the length
        // of a row and the type of a cell.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("[[\"a\", \"b\"");
        QTest::newRow("object") << QByteArray("{\"a\": \"b\"}");
        QTest::newRow("one column") << QByteArray("[[\"a\"]]");
        QTest::newRow("number") << QByteArray("[[\"a\", 1]]");
    }

    void malformedDataIsReported()
    {
        QFETCH(QByteArray, json);
        const TranslationPairsResult result = parseTranslationPairs(json);
        QVERIFY(!result.error.isEmpty());
        // Parsing is all or nothing, so an error never comes with a partial list that a caller
        // might use by mistake.
        QVERIFY(result.pairs.isEmpty());
    }

private:
    // Declared before the store so that it is destroyed after it; members go in reverse order, and
    // the store's file lies in this environment.
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<DefaultsStore> m_store;
};

// Starts the tests with a core application only, so no display is needed. The .moc include below
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TranslationTableTest)
#include "tst_TranslationTable.moc"
