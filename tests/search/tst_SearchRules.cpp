/*
 * Checks the rules for folding text, counting graphemes, ordering and filtering rows, storing
 * index roots and turning paths into file URLs, without any window. Most tests are table-driven:
 * Qt Test calls the slot ending in _data first, then runs the slot of the same name once per row,
 * fetching the columns by name. The ordering tables are written as short strings, which the
 * helpers at the top turn into FileItems and back into names. The settings tests go through a
 * DefaultsStore on a file, so they cover what is stored as well as what is in memory.
 */
#include "DefaultsStore.h"
#include "IndexPaths.h"
#include "IndexSettings.h"
#include "RowOrdering.h"
#include "SearchKey.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

using namespace qb;

namespace {

// A package also counts as a directory here, so code that sorts folders first must look at
// isPackage to keep the two apart. The id comes from the name alone: two rows with the same name
// share an id, even if one is in a subfolder.
FileItem row(const QString &name, bool dir = false, bool inCurrent = true, bool package = false)
{
    FileItem item;
    item.id = QStringLiteral("/f/") + name;
    item.name = name;
    item.folded = foldSearchKey(name);
    item.isDirectory = dir || package;
    item.isPackage = package;
    item.inCurrentFolder = inCurrent;
    return item;
}

QStringList names(const FileItems &rows)
{
    QStringList out;
    for (const FileItem &item : rows)
        out << item.name;
    return out;
}

// Rows are written "name", "name/" for a folder, "name@" for a package and "sub:name" for a
// row of a subfolder.
FileItems rows(const QStringList &written)
{
    FileItems out;
    // Taken by value because the markers are cut off in place. "sub:abc" becomes the name "abc"
    // with inCurrent false, and "A.app@" becomes "A.app" with package true.
    for (QString entry : written) {
        const bool sub = entry.startsWith(QLatin1String("sub:"));
        if (sub)
            entry.remove(0, 4);
        const bool dir = entry.endsWith(QLatin1Char('/'));
        const bool package = entry.endsWith(QLatin1Char('@'));
        if (dir || package)
            entry.chop(1);
        out << row(entry, dir, !sub, package);
    }
    return out;
}

} // namespace

class SearchRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("vietnamese") << QStringLiteral("Báo Cáo Đợt 1") << QStringLiteral("bao cao dot 1");
        QTest::newRow("capital d stroke") << QStringLiteral("Đ") << QStringLiteral("d");
        QTest::newRow("small d stroke") << QStringLiteral("đường") << QStringLiteral("duong");
        QTest::newRow("combining marks") << QStringLiteral("Tie\u0302\u0301ng") << QStringLiteral("tieng");
        QTest::newRow("punctuation kept") << QStringLiteral(" A_b%50\"x ") << QStringLiteral(" a_b%50\"x ");
        QTest::newRow("other scripts") << QStringLiteral("Ünïcödé ÉTÉ") << QStringLiteral("unicode ete");
        // Folding must not leave a Hangul syllable split into its letters, as plain canonical
        // decomposition would.
        QTest::newRow("hangul stays composed") << QStringLiteral("한국") << QStringLiteral("한국");
        QTest::newRow("empty") << QString() << QString();
    }
    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldSearchKey(text), folded);
    }

    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("ascii") << QStringLiteral("ab") << 2;
        QTest::newRow("combining") << QStringLiteral("e\u0301e\u0301") << 2;
        // The emoji is a surrogate pair, so this string has three UTF-16 units but two graphemes;
        // size() would give the wrong count.
        QTest::newRow("emoji pair") << QStringLiteral("a\U0001F44D") << 2;
        QTest::newRow("three") << QStringLiteral("50%") << 3;
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(graphemeCount(text), count);
    }

    void ordering_data()
    {
        QTest::addColumn<QStringList>("input"); // listing order (for filtering) or raw (for sorting)
        QTest::addColumn<QString>("query"); // empty: sort by the listing order
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("folder before file")
            << QStringList{"alpha", "zeta/"} << QString() << QStringList{"zeta", "alpha"};
        QTest::newRow("numeric and case")
            << QStringList{"file10", "File2", "file1"} << QString() << QStringList{"file1", "File2", "file10"};
        QTest::newRow("package among files")
            << QStringList{"b.txt", "A.app@", "c/"} << QString() << QStringList{"c", "A.app", "b.txt"};
        // Both names fold to "a", so the sort has to be stable to keep the input order.
        QTest::newRow("equal names stay") << QStringList{"a", "A"} << QString() << QStringList{"a", "A"};
        // An empty but non-null query goes to filterRows, not to the sort: the folder "a" stays
        // behind "b" because filtering keeps the order it is given.
        QTest::newRow("empty query keeps all") << QStringList{"b", "a/"} << QStringLiteral("") << QStringList{"b", "a"};
        // The query folds to "d". "cat" drops out, and "odd" comes last because it matches inside
        // the name and not at its start.
        QTest::newRow("d stroke matches d")
            << QStringList{"Đà", "dog", "cat", "odd"} << QStringLiteral("Đ") << QStringList{"Đà", "dog", "odd"};
        QTest::newRow("tones ignored both ways")
            << QStringList{"Hà Nội", "ha noi"} << QStringLiteral("há") << QStringList{"Hà Nội", "ha noi"};
        // Being in the current folder outranks a prefix match: "xabc" matches only at position 1
        // but still precedes "abc" from the subfolder.
        QTest::newRow("current folder first")
            << QStringList{"sub:abc", "xabc"} << QStringLiteral("ab") << QStringList{"xabc", "abc"};
        QTest::newRow("prefix first") << QStringList{"xab", "ab2"} << QStringLiteral("ab") << QStringList{"ab2", "xab"};
        // Matches at positions 7 and 1 rank the same; only a match at position 0 moves a row
        // forward.
        QTest::newRow("later positions keep order")
            << QStringList{"xxxxxxxab", "xab"} << QStringLiteral("ab") << QStringList{"xxxxxxxab", "xab"};
    }
    void ordering()
    {
        QFETCH(QStringList, input);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        FileItems list = rows(input);
        // isNull, not isEmpty: a null query selects the sort, while QStringLiteral("") must still
        // reach the filter.
        if (query.isNull()) {
            sortForListing(list);
            QCOMPARE(names(list), expected);
        } else {
            QCOMPARE(names(filterRows(list, query)), expected);
        }
    }

    void settingsAddRemove_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("op"); // "+path" adds, "-path" removes
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("trailing slash is the same")
            << QStringList{"/u/a/Docs"} << "+/u/a/Docs/" << false << QStringList{"/u/a/Docs"};
        QTest::newRow("inside a root") << QStringList{"/u/a"} << "+/u/a/Docs" << false << QStringList{"/u/a"};
        // "/u/a" is a string prefix of "/u/ab" but not its parent, so containment has to be
        // decided at a slash.
        QTest::newRow("sibling prefix") << QStringList{"/u/a"} << "+/u/ab" << true << QStringList{"/u/a", "/u/ab"};
        // Both roots under "/u/a" go, the others keep their order, and the new root is appended at
        // the end instead of taking an old one's place.
        QTest::newRow("outer folder replaces inner") << QStringList{"/V/X", "/u/a/Desktop", "/u/b", "/u/a/Docs"}
                                                     << "+/u/a" << true << QStringList{"/V/X", "/u/b", "/u/a"};
        QTest::newRow("slash takes all") << QStringList{"/u/a", "/v"} << "+/" << true << QStringList{"/"};
        QTest::newRow("nothing after slash") << QStringList{"/"} << "+/u" << false << QStringList{"/"};
        QTest::newRow("dots resolved") << QStringList{} << "+/u//a/./b/../c" << true << QStringList{"/u/a/c"};
        // The two spellings count as one path, and the root keeps the spelling it was stored with.
        QTest::newRow("combining equals precomposed")
            << QStringList{"/u/Tie\u0302\u0301ng"} << QStringLiteral("+/u/Tiếng") << false
            << QStringList{"/u/Tie\u0302\u0301ng"};
        QTest::newRow("remove keeps order")
            << QStringList{"/a", "/b", "/c"} << "-/b" << true << QStringList{"/a", "/c"};
        // Removal compares the text as given, so "/u/a/" does not match "/u/a" and the root stays.
        // The changed column is compared only for adds.
        QTest::newRow("remove is not standardised") << QStringList{"/u/a"} << "-/u/a/" << true << QStringList{"/u/a"};
    }
    void settingsAddRemove()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, op);
        QFETCH(bool, changed);
        QFETCH(QStringList, after);
        test::TestEnvironment env;
        DefaultsStore store(env.path(QStringLiteral("defaults.plist")));
        // The list is written before IndexSettings is built, and roots() must then return it as
        // stored, combining marks included.
        store.setStringList(IndexSettings::key, start);
        IndexSettings settings(store);
        QCOMPARE(settings.roots(), start);
        if (op.startsWith(QLatin1Char('+')))
            QCOMPARE(settings.add(op.mid(1)), changed);
        else
            settings.remove(op.mid(1));
        QCOMPARE(settings.roots(), after);
        // The fallback makes a missing key fail the comparison, even in a row that would expect an
        // empty list.
        QCOMPARE(store.stringList(IndexSettings::key).value_or(QStringList{"absent"}), after);
        // What was written is what the next start reads.
        DefaultsStore reread(store.filePath());
        QCOMPARE(IndexSettings(reread).roots(), after);
    }

    void fileUrlsKeepEveryByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray("/home/an/notes.txt");
        QTest::newRow("Vietnamese") << QByteArray("/home/an/Tài liệu/Bản sao.txt");
        // Left unescaped in a URL, "#" would start a fragment, "?" a query, and "%41" would read
        // as "A".
        QTest::newRow("URL characters") << QByteArray("/tmp/a#b?c%41 d;e");
        QTest::newRow("root") << QByteArray("/");
        // The bytes ff and e9 are not valid UTF-8 here, so an ordinary decode would replace them
        // and lose the path.
        QTest::newRow("not UTF-8") << QByteArray("/tmp/d\xff/caf\xe9");
        // The first three bytes have the form of an encoded surrogate, which UTF-8 forbids, and
        // "%FF" is literal text. Neither may come back as a single byte ff.
        QTest::newRow("escaped-looking bytes") << QByteArray("/tmp/\xed\xb3\xbf%FF");
    }
    void fileUrlsKeepEveryByte()
    {
        QFETCH(QByteArray, bytes);
        const QString path = pathFromBytes(bytes);
        const QUrl url = fileUrl(path);
        QVERIFY(url.isValid());
        QVERIFY(url.isLocalFile());
        QCOMPARE(pathToBytes(pathFromUrl(url)), bytes);
        // Only valid UTF-8 has to agree with Qt's own conversion; other names need only survive
        // the round trip through fileUrl and pathFromUrl.
        if (bytes.isValidUtf8()) {
            QCOMPARE(url, QUrl::fromLocalFile(path));
            QCOMPARE(url.toLocalFile(), path);
        }
    }

    void settingsHomeAndStoredForms()
    {
        test::TestEnvironment env;
        DefaultsStore store(env.path(QStringLiteral("defaults.plist")));
        IndexSettings empty(store);
        QVERIFY(empty.roots().isEmpty());
        QVERIFY(empty.rootURLs().isEmpty());
        // The tilde is expanded before storing, so roots() holds an absolute path and rootURLs()
        // can be built from it.
        QVERIFY(empty.add(QStringLiteral("~/Music")));
        QCOMPARE(empty.roots(), QStringList{QDir::homePath() + "/Music"});
        QCOMPARE(empty.rootURLs(), QList<QUrl>{QUrl::fromLocalFile(QDir::homePath() + "/Music")});

        // A value of the wrong type under the key reads as no roots; the string is not taken as a
        // list of one.
        store.setString(IndexSettings::key, QStringLiteral("/not/a/list"));
        QVERIFY(IndexSettings(store).roots().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SearchRulesTest)
#include "tst_SearchRules.moc"
