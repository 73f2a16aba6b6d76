/*
 * Table-driven Qt tests that feed plain values into the quick-search panel's decision functions
 * and compare what comes back, with no window involved. A slot ending in _data fills a table, and
 * Qt Test then runs the slot of the same base name once per row, where QFETCH reads the cells by
 * column name. Column names and types therefore have to agree between the two slots. The path
 * tests assume the home folder /home/an. The interface language is state shared by the whole
 * process, so the slot that changes it sets it back to Vietnamese for the slots that follow.
 */
#include "BreadcrumbLevels.h"
#include "Loc.h"
#include "NameHighlight.h"
#include "PanelPlacement.h"
#include "SearchKeyTable.h"
#include "SearchViewTexts.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace qb;
namespace PP = PanelPlacement;

// Qt Test keeps table cells by metatype, and highlight_data() has a column of optional ranges. The
// macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(std::optional<HighlightRange>)

// The quick-search panel's rules that need no pixels: the key table, the path bar's levels, the
// highlighted part of a name, the placement and the texts.
class SearchViewRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // Cells are streamed in the order the columns are added, and a cell's type must be exactly the
    // column's. Enums therefore travel as int and are cast back in keyTable(). A row with handled
    // false expects the action none, and a row with handled true expects some other action.
    void keyTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("queryEmpty");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("selectedIsDirectory");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("action");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier, none = 0;
        const int folder = int(SearchScope::currentFolder), global = int(SearchScope::global);
        using A = SearchKeyAction;
        QTest::newRow("↑") << int(Qt::Key_Up) << none << true << folder << false << true << int(A::moveUp);
        QTest::newRow("Ctrl+↑ with text, global")
            << int(Qt::Key_Up) << ctrl << false << global << false << true << int(A::goToParent);
        // Shift and Alt don't change what the arrow does, whereas Ctrl turns the same key into
        // goToParent, even with text typed and in global scope.
        QTest::newRow("Shift+↑ is ↑") << int(Qt::Key_Up) << shift << true << folder << false << true << int(A::moveUp);
        QTest::newRow("Alt+↑ is ↑") << int(Qt::Key_Up) << alt << true << folder << false << true << int(A::moveUp);
        QTest::newRow("↓") << int(Qt::Key_Down) << none << false << global << false << true << int(A::moveDown);
        QTest::newRow("Ctrl+↓ opens") << int(Qt::Key_Down) << ctrl << true << folder << false << true
                                      << int(A::openSelection);
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false << folder << false << true << int(A::toggleScope);
        // Qt reports Shift+Tab as Key_Backtab, a key code of its own, so it needs its own case to
        // toggle the scope as Tab does.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << shift << true << global << false << true
                                   << int(A::toggleScope);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << folder << false << true << int(A::escape);
        QTest::newRow("Return") << int(Qt::Key_Return) << none << true << folder << false << true
                                << int(A::openSelection);
        QTest::newRow("Ctrl+Return reveals")
            << int(Qt::Key_Return) << ctrl << true << folder << false << true << int(A::revealSelection);
        // Left goes to the parent only with an empty query and folder scope together. The next two
        // rows each change one of these conditions, and the key is then left unhandled.
        QTest::newRow("← empty, folder scope")
            << int(Qt::Key_Left) << none << true << folder << false << true << int(A::goToParent);
        QTest::newRow("← with text") << int(Qt::Key_Left) << none << false << folder << false << false << int(A::none);
        QTest::newRow("← empty, global") << int(Qt::Key_Left) << none << true << global << false << false
                                         << int(A::none);
        // Right enters the selection only if it is a directory and the query is empty. The two
        // rows after this one break one condition each.
        QTest::newRow("→ on a folder") << int(Qt::Key_Right) << none << true << folder << true << true
                                       << int(A::enterSelection);
        QTest::newRow("→ on a file") << int(Qt::Key_Right) << none << true << folder << false << false << int(A::none);
        QTest::newRow("→ on a folder with text")
            << int(Qt::Key_Right) << none << false << folder << true << false << int(A::none);
        QTest::newRow("a letter") << int(Qt::Key_A) << none << true << folder << false << false << int(A::none);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << false << folder << false << false
                                   << int(A::none);
    }
    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, queryEmpty);
        QFETCH(int, scope);
        QFETCH(bool, selectedIsDirectory);
        QFETCH(bool, handled);
        QFETCH(int, action);
        const SearchKeyDecision decision = decideSearchKey(key, Qt::KeyboardModifiers(modifiers),
                                                           {queryEmpty, SearchScope(scope), selectedIsDirectory});
        QCOMPARE(decision.handled, handled);
        QCOMPARE(int(decision.action), action);
        // Derived from the key rather than from a column, so it holds for Return with and without
        // Ctrl and must be false in the other rows, including Ctrl+↓, which also opens the
        // selection.
        QCOMPARE(decision.isReturn, key == Qt::Key_Return);
    }

    void breadcrumb_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("titles"); // of every level, top first
        QTest::addColumn<bool>("homeFirst");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("elided");
        // breadcrumb() passes the same home path as a literal of its own, so a change here has to
        // be made there too.
        const QString home = QStringLiteral("/home/an");
        QTest::newRow("home only") << home << QStringList{"an"} << true << QStringList{"an"} << false;
        QTest::newRow("four levels") << home + "/a/b/c" << QStringList{"an", "a", "b", "c"} << true
                                     << QStringList{"an", "a", "b", "c"} << false;
        // The row shows at most four levels. With five, the top one, "an", is dropped and elided
        // becomes true, while the level list itself still holds all five.
        QTest::newRow("five levels") << home + "/a/b/c/d" << QStringList{"an", "a", "b", "c", "d"} << true
                                     << QStringList{"a", "b", "c", "d"} << true;
        QTest::newRow("outside home") << "/opt/tools" << QStringList{"/", "opt", "tools"} << false
                                      << QStringList{"/", "opt", "tools"} << false;
        QTest::newRow("root") << "/" << QStringList{"/"} << false << QStringList{"/"} << false;
        // Home is recognised after the path is cleaned: /mnt/../home/an/x becomes /home/an/x, so
        // the levels start at "an" and not at "/".
        QTest::newRow("home reached through another path")
            << "/mnt/../home/an/x" << QStringList{"an", "x"} << true << QStringList{"an", "x"} << false;
        // Home has to match whole path components. /home/anna begins with the text /home/an but
        // lies outside it, so its levels run up to the root.
        QTest::newRow("a prefix of home is not home") << "/home/anna/x" << QStringList{"/", "home", "anna", "x"}
                                                      << false << QStringList{"/", "home", "anna", "x"} << false;
        QTest::newRow("dots standardised")
            << home + "/a/./b/../c" << QStringList{"an", "a", "c"} << true << QStringList{"an", "a", "c"} << false;
    }
    void breadcrumb()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, titles);
        QFETCH(bool, homeFirst);
        QFETCH(QStringList, shown);
        QFETCH(bool, elided);
        const QList<BreadcrumbLevel> levels = breadcrumbLevels(folder, QStringLiteral("/home/an"));
        QStringList got;
        for (const BreadcrumbLevel &level : levels)
            got << level.title;
        // A failed QCOMPARE leaves the slot. As no row expects an empty title list, first() and
        // last() below are reached only with at least one level.
        QCOMPARE(got, titles);
        QCOMPARE(levels.first().isHome, homeFirst);
        // Home can only be the top level, so the last level may be home only when it is also the
        // sole one, as in the "home only" row.
        QVERIFY(!levels.last().isHome || levels.size() == 1);
        // The replacements do by hand the cleaning that the rows with dots need:
        // /home/an/a/./b/../c first loses "/./", then "/b/../", leaving /home/an/a/c. A new row
        // with other dot segments needs its own replacement here.
        QCOMPARE(levels.last().path,
                 QString(folder).replace("/./", "/").replace("/mnt/../", "/").replace("/b/../", "/"));
        const BreadcrumbRow row = breadcrumbRow(levels);
        got.clear();
        for (const BreadcrumbLevel &level : row.shown)
            got << level.title;
        QCOMPARE(got, shown);
        QCOMPARE(row.elided, elided);
    }

    // A folder 100 levels deep keeps its 64 deepest levels; the top one is the 63rd folder above.
    void breadcrumbCap()
    {
        // Builds /d1/d2/…/d100, which lies outside home, so without the cap the levels would run
        // up to the root.
        QString folder;
        for (int i = 1; i <= 100; ++i)
            folder += QStringLiteral("/d%1").arg(i);
        const QList<BreadcrumbLevel> levels = breadcrumbLevels(folder, QStringLiteral("/home/an"));
        QCOMPARE(levels.size(), kBreadcrumbLevelLimit);
        // Levels 37 to 100 are 100 − 37 + 1 = 64 levels. The literal title ties this test to a
        // limit of 64, so changing the constant means changing the title as well.
        QCOMPARE(levels.first().title, QStringLiteral("d37"));
        QCOMPARE(levels.last().title, QStringLiteral("d100"));
        QCOMPARE(levels.last().path, folder);
    }

    // The expected range is a start and a length in QString units of the original name, not of the
    // folded one. The folded name is what the query is matched against.
    void highlight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<HighlightRange>>("expected");
        using R = std::optional<HighlightRange>;
        QTest::newRow("bao on Báo cáo") << "Báo cáo.pdf"
                                        << "bao cao.pdf"
                                        << "bao" << R(HighlightRange{0, 3});
        // The query is folded as well: "CÁO" becomes "cao", found at index 4 of "bao cao.pdf".
        QTest::newRow("accented query") << "Báo cáo.pdf"
                                        << "bao cao.pdf"
                                        << "CÁO" << R(HighlightRange{4, 3});
        // The name holds B, a, a combining acute and o, at indexes 0 to 3. "ao" matches two folded
        // characters but covers three units of the name, so the length is 3 and the mark stays
        // with its letter.
        QTest::newRow("decomposed name") << QString("Ba\u0301o.txt") << "bao.txt"
                                         << "ao" << R(HighlightRange{1, 3});
        // Unicode gives đ no decomposition into d plus a mark, so stripping marks alone would not
        // make this row match.
        QTest::newRow("đ folds to d") << "Đợt 1"
                                      << "dot 1"
                                      << "dot" << R(HighlightRange{0, 3});
        QTest::newRow("empty query") << "abc"
                                     << "abc"
                                     << "" << R();
        // A lone combining mark leaves no letter to search for, so the result is the same as for
        // an empty query: no range.
        QTest::newRow("query of marks only") << "abc"
                                             << "abc" << QString("\u0301") << R();
        QTest::newRow("not found") << "abc"
                                   << "abc"
                                   << "x" << R();
        QTest::newRow("first occurrence") << "abab"
                                          << "abab"
                                          << "ab" << R(HighlightRange{0, 2});
        // "ﬁ" folds to itself but its folded key here stands for a key of another length.
        QTest::newRow("lengths differ") << QString("\uFB01le") << "file"
                                        << "le" << R();
        // The emoji is one code point but two QString units, so "ab" starts at 2.
        QTest::newRow("emoji counted as one") << QString("😀ab") << QString("😀ab") << "ab" << R(HighlightRange{2, 2});
    }
    void highlight()
    {
        QFETCH(QString, name);
        QFETCH(QString, folded);
        QFETCH(QString, query);
        QFETCH(std::optional<HighlightRange>, expected);
        QCOMPARE(nameHighlight(name, folded, query), expected);
    }

    // Rectangles here have their origin at the bottom left with y growing upwards, so a larger y
    // is higher on the screen.
    void placement_data()
    {
        QTest::addColumn<QList<QRectF>>("visible"); // each screen's frame is its visible area + 25 at the top
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QString>("remembered"); // as stored; empty: nothing stored
        QTest::addColumn<QRectF>("expected");
        const QList<QRectF> laptop{QRectF(0, 0, 1440, 875)};
        const QList<QRectF> two{QRectF(0, 0, 1440, 875), QRectF(1440, 0, 1920, 1055)};
        // The default size is 720 × 520, centred across, with a gap of 14% of the visible height
        // above it: x = (1440 − 720) / 2 = 360 and y = 875 − 520 − 122.5 = 232.5.
        QTest::newRow("first show") << laptop << QPointF(100, 100) << "" << QRectF(360, 232.5, 720, 520);
        QTest::newRow("left where it was")
            << laptop << QPointF(100, 100) << "{{100, 50}, {800, 600}}" << QRectF(100, 50, 800, 600);
        // The right edge would be at 1000 + 600 = 1600, past 1440, so x moves back to 840. Size
        // and y are kept.
        QTest::newRow("kept inside the visible area")
            << laptop << QPointF(5, 5) << "{{1000, 10}, {600, 400}}" << QRectF(840, 10, 600, 400);
        // The pointer is on the second screen and the stored frame on the first. Only the stored
        // size survives; the position is worked out afresh on the pointer's screen: x = 2000, y =
        // 1055 − 600 − 147.7 = 307.3.
        QTest::newRow("remembered on another screen") << two << QPointF(2000, 500) << "{{100, 50}, {800, 600}}"
                                                      << QRectF(1440 + 960 - 400, 1055 - 600 - 0.14 * 1055, 800, 600);
        // A width just under 520 is accepted and raised to 520. The next row, at 518, is too
        // narrow, so the stored frame is dropped altogether, position included, and the default is
        // used.
        QTest::newRow("519.5 wide is widened")
            << laptop << QPointF(1, 1) << "{{100, 50}, {519.5, 400}}" << QRectF(100, 50, 520, 400);
        QTest::newRow("518 wide is ignored")
            << laptop << QPointF(1, 1) << "{{100, 50}, {518, 400}}" << QRectF(360, 232.5, 720, 520);
        QTest::newRow("unparsable") << laptop << QPointF(1, 1) << "{{100, 50}, {800}}" << QRectF(360, 232.5, 720, 520);
        QTest::newRow("narrow screen: the margin wins")
            << QList<QRectF>{QRectF(0, 0, 500, 800)} << QPointF(1, 1) << "" << QRectF(0, 800 - 520 - 112, 480, 520);
        // With the pointer on no screen, the screen at the index given to place(), here 0, is
        // used.
        QTest::newRow("pointer off every screen: the primary")
            << two << QPointF(-500, -500) << "" << QRectF(360, 232.5, 720, 520);
    }
    void placement()
    {
        QFETCH(QList<QRectF>, visible);
        QFETCH(QPointF, pointer);
        QFETCH(QString, remembered);
        QFETCH(QRectF, expected);
        QList<PP::Screen> screens;
        // A screen is given as its full frame, then its visible area. Adding 25 to the rectangle's
        // bottom edge extends it at the top of the screen, because y grows upwards here.
        for (const QRectF &area : visible)
            screens.append({area.adjusted(0, 0, 0, 25), area});
        const std::optional<QString> stored = remembered.isEmpty() ? std::nullopt : std::optional(remembered);
        const std::optional<QRectF> frame = PP::place(screens, 0, pointer, PP::acceptedFrame(stored));
        // Stops the slot before the dereference below if no frame came back.
        QVERIFY(frame);
        QCOMPARE(*frame, expected);
    }

    // An empty screen list yields no frame at all rather than a default one, so callers have to
    // check the result.
    void placementWithoutScreens() { QVERIFY(!PP::place({}, 0, {}, std::nullopt)); }

    void rectTextRoundTrip()
    {
        const QRectF frame(360, 232.5, 720, 520);
        // The stored form has a space after each comma and no trailing zeros. Reading is more
        // lenient: the line with {{1,2},{3,4}} shows that the spaces may be absent.
        QCOMPARE(PP::rectText(frame), QStringLiteral("{{360, 232.5}, {720, 520}}"));
        QCOMPARE(PP::rectFromText(PP::rectText(frame)), frame);
        QCOMPARE(PP::rectFromText(QStringLiteral("{{1,2},{3,4}}")), QRectF(1, 2, 3, 4));
        // One value that is not a number rejects the whole text. Failure is reported as a null
        // rectangle, not as an empty optional.
        QVERIFY(PP::rectFromText(QStringLiteral("{{nan, 2}, {3, 4}}")).isNull());
        // Between Qt's top-left coordinates and the stored bottom-left ones, on a 900-high primary.
        QCOMPARE(PP::flippedRect(QRectF(10, 100, 720, 520), 900), QRectF(10, 280, 720, 520));
        // Flipping is its own inverse, as the new y is the height minus y minus the rectangle's
        // height: 900 − 232.5 − 520 = 147.5, and 900 − 147.5 − 520 = 232.5 again.
        QCOMPARE(PP::flippedRect(PP::flippedRect(frame, 900), 900), frame);
    }

    // The strings are matched by position with the calls listed in texts(), so an entry added or
    // moved there has to be added or moved in both languages here.
    void texts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("vi") << int(AppLanguage::vi)
                            << QStringList{"Tìm trong toàn bộ index…",
                                           "Tìm trong “Ảnh”…",
                                           "Tìm trong “/”…",
                                           "Tìm file, thư mục…",
                                           "12 mục",
                                           "12 mục · đang nạp… · giới hạn 20.000",
                                           "0 kết quả",
                                           "Không có kết quả cho “Bá”",
                                           "Nhấn Tab để tìm trong toàn bộ index",
                                           "Chưa có thư mục nào được index.",
                                           "7 mục trong 2 thư mục gốc",
                                           "3.226 mục",
                                           "Toàn bộ index · 1.234.567 mục"};
        QTest::newRow("en") << int(AppLanguage::en)
                            << QStringList{"Search the entire index…",
                                           "Search in “Ảnh”…",
                                           "Search in “/”…",
                                           "Search files, folders…",
                                           "12 items",
                                           "12 items · loading… · limited to 20,000",
                                           "0 results",
                                           "No results for “Bá”",
                                           "Press Tab to search the entire index",
                                           "No folders indexed yet.",
                                           "Items: 7, root folders: 2",
                                           "3,226 items",
                                           "Entire index · 1,234,567 items"};
    }
    void texts()
    {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        test::TestEnvironment env;
        Loc::shared().setLanguage(AppLanguage(language));
        namespace T = SearchViewTexts;
        const auto folderScope = SearchScope::currentFolder;
        // The last two arguments of statusMessage are the item count and the root folder count: 7
        // and 2 give "Items: 7, root folders: 2" in English.
        const QStringList got{
            T::placeholder(SearchScope::global, QStringLiteral("/x")),
            T::placeholder(folderScope, QStringLiteral("/home/an/Ảnh")),
            T::placeholder(folderScope, QStringLiteral("/")),
            T::placeholder(folderScope, std::nullopt),
            T::folderCount(12, false, false),
            T::folderCount(12, true, true),
            T::resultCount(0),
            T::statusMessage(false, folderScope, QStringLiteral("Bá"), 7, 2).title,
            T::statusMessage(false, folderScope, QStringLiteral("Bá"), 7, 2).hint,
            T::statusMessage(false, SearchScope::global, {}, 0, 0).hint,
            T::statusMessage(false, SearchScope::global, {}, 7, 2).hint,
            T::folderCount(3226, false, false), // counts grouped as the language writes them
            T::globalLocation(1234567),
        };
        QCOMPARE(got, expected);
        // The "en" row runs last, and Qt Test runs slots in declaration order. Without this line
        // statusMessages() would get English texts where it compares Vietnamese ones.
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void statusMessages()
    {
        namespace T = SearchViewTexts;
        const auto folderScope = SearchScope::currentFolder, global = SearchScope::global;
        QVERIFY(T::statusMessage(true, folderScope, QStringLiteral("x"), 0, 0).spinner); // loading comes first
        // With an empty query the loading title still depends on the scope: searching for global,
        // reading the folder for folder scope.
        QCOMPARE(T::statusMessage(true, global, {}, 0, 0).title, QStringLiteral("Đang tìm…"));
        QCOMPARE(T::statusMessage(true, folderScope, {}, 0, 0).title, QStringLiteral("Đang đọc thư mục…"));
        QVERIFY(T::statusMessage(false, global, QStringLiteral("x"), 0, 0).hint.isEmpty()); // no Tab hint
        QCOMPARE(T::statusMessage(false, folderScope, {}, 0, 0).title, QStringLiteral("Thư mục trống"));
        // The panel offers to add folders when nothing is indexed; with 5 items in 1 root folder
        // it no longer does.
        QVERIFY(T::statusMessage(false, global, {}, 0, 0).offersAddFolders);
        QVERIFY(!T::statusMessage(false, global, {}, 5, 1).offersAddFolders);
    }

    // The line names the folder that holds the item, not the item itself, with the home part
    // shortened to "~".
    void detailPathLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("in home") << "/home/an/a.txt"
                                 << "~";
        QTest::newRow("below home") << "/home/an/Documents/a.txt"
                                    << "~/Documents";
        // Shortening by plain text prefix would turn /home/anna into "~na", so the match must end
        // at a path separator.
        QTest::newRow("a prefix of home") << "/home/anna/a.txt"
                                          << "/home/anna";
        QTest::newRow("elsewhere") << "/opt/x/a.txt"
                                   << "/opt/x";
        // The parent of an item at the root is "/", not an empty string.
        QTest::newRow("at the root") << "/a.txt"
                                     << "/";
    }
    void detailPathLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(SearchViewTexts::detailPathLine(path, QStringLiteral("/home/an")), line);
    }
};

// Creates a QCoreApplication rather than a GUI application, so the tests run without a display.
// Rules added here must not need windows, fonts or painting.
QTEST_GUILESS_MAIN(SearchViewRulesTest)
#include "tst_SearchViewRules.moc"
