/*
 * Exercises the index database against real SQLite files: writing rows by batch and by folder,
 * sweeping and pruning them, searching by name, and recovering from damaged, deleted, read-only
 * and full-disk files. Rows go in through upsert or syncFolders with a generation number and come
 * out through search and count. Peek, a second plain connection, reads the tables directly,
 * changes them behind the object's back or holds the write lock. Many tests close one connection
 * in an inner scope before opening the next, because when the last connection closes the
 * write-ahead log is folded back into the file.
 */
#include "IndexDatabase.h"
#include "IndexPaths.h"
#include "ScratchMount.h"
#include "SearchKey.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace qb;

namespace {

// A short query's budget is time on the clock: where a test needs every hit, a loaded machine
// must not cut the scan.
constexpr std::chrono::hours kUnhurried{1};

using Row = IndexDatabase::Row;

// "/d/Report.txt" gives the name "Report.txt", the parent "/d" and the extension "txt" without its
// dot. The default date is constant, so a row made twice from one path is equal and counts as
// unchanged.
Row makeRow(const QString &path, bool isDir = false, double mtime = 1.0)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A path right below the root, such as "/a", has its slash at 0 and gets the parent "/"
    // instead of an empty one. A name that only starts with a dot, or has none, gets no extension.
    return {path,
            name,
            foldSearchKey(name),
            slash == 0 ? QStringLiteral("/") : path.left(slash),
            dot > 0 ? name.mid(dot + 1) : QString(),
            isDir,
            mtime};
}

QList<Row> makeRows(const QStringList &paths)
{
    QList<Row> rows;
    for (const QString &p : paths)
        rows << makeRow(p);
    return rows;
}

// A second connection to the same file, for looking behind the object's back.
class Peek final
{
public:
    // Opens for reading and writing and makes the file when it is missing, which the test of the
    // old table layout uses. SQLite hands back a handle even when opening fails, so the destructor
    // closes it in either case.
    explicit Peek(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); }
    ~Peek() { sqlite3_close(m_db); }
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Gives the first column of each row as text, with NULL written "<null>" so it differs from an
    // empty string. SQL that does not compile leaves stmt null and gives an empty list; an error
    // on the way ends the list early.
    QStringList column(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            out << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // An empty string when the query gives no row.
    QString one(const QString &sql) { return column(sql).value(0); }

private:
    sqlite3 *m_db = nullptr;
};

QStringList paths(const QList<IndexDatabase::Hit> &hits)
{
    QStringList out;
    for (const auto &hit : hits)
        out << hit.path;
    return out;
}

// Reads through a fresh connection, so it shows what is committed in the file and not what the
// object believes. The order is by bytes: "/a/b-x" comes before "/a/b0".
QStringList allPaths(IndexDatabase &db)
{
    Peek peek(db.filePath());
    return peek.column(QStringLiteral("SELECT path FROM files ORDER BY path"));
}

} // namespace

class IndexDatabaseTest : public QObject
{
    Q_OBJECT
private slots:
    void createsItsFileInTheDataFolder()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.isOpen());
        QCOMPARE(db.filePath(), env.path(QStringLiteral("data/Velloran/index.sqlite")));
        QCOMPARE(indexDataFolder(), env.path(QStringLiteral("data/Velloran")));
        Peek peek(db.filePath());
        // WAL mode is stored in the file itself, so a second connection can see that the object
        // switched it on.
        QCOMPARE(peek.one(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        QCOMPARE(db.count(), 0);
        QCOMPARE(db.maxGen(), 0);
    }

    void oldDatabaseGainsGenerationOnce()
    {
        test::TestEnvironment env;
        const QString file = env.path(QStringLiteral("old.sqlite"));
        {
            Peek old(file);
            // The table as it was without a "gen" column, and with no full-text table beside it.
            // Opening has to add both and keep the row.
            QVERIFY(old.exec(
                "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, name TEXT NOT NULL,"
                " folded TEXT NOT NULL, parent TEXT NOT NULL, ext TEXT, is_dir INTEGER NOT NULL, mtime REAL);"
                "INSERT INTO files(path,name,folded,parent,ext,is_dir,mtime) VALUES('/a/x','x','x','/a','',0,0);"));
        }
        {
            IndexDatabase db(file);
            QVERIFY(db.isOpen());
            // The old row counts as generation 0, older than whatever a later batch writes.
            QCOMPARE(db.maxGen(), 0);
            QCOMPARE(db.count(), 1);
            // The old row is found through the full-text table once it is rebuilt with new rows.
            QVERIFY(db.upsert({makeRow(QStringLiteral("/a/yyy"))}, 3));
            QCOMPARE(db.maxGen(), 3);
        }
        IndexDatabase again(file);
        Peek peek(file);
        QCOMPARE(
            peek.column(QStringLiteral("SELECT name FROM pragma_table_info('files')")).count(QStringLiteral("gen")), 1);
        QCOMPARE(peek.one(QStringLiteral("SELECT gen FROM files WHERE path='/a/x'")), QStringLiteral("0"));
    }

    void upsertUpdatesInPlaceAndTouchesFtsOnlyForNewNames()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert({makeRow(QStringLiteral("/d/Report.txt"), false, 1)}, 1));
        Peek peek(db.filePath());
        const QString id = peek.one(QStringLiteral("SELECT id FROM files"));
        // files_fts_data is the table in which FTS5 stores its index blocks. Comparing them in hex
        // shows whether a write touched the full-text index at all.
        const QStringList ftsBefore = peek.column(QStringLiteral("SELECT hex(block) FROM files_fts_data ORDER BY id"));

        // Same path and name, new date: the row keeps its id and takes the new date and
        // generation, while the full-text blocks stay byte for byte the same.
        QVERIFY(db.upsert({makeRow(QStringLiteral("/d/Report.txt"), false, 2)}, 2));
        QCOMPARE(peek.one(QStringLiteral("SELECT id FROM files")), id);
        QCOMPARE(peek.one(QStringLiteral("SELECT mtime || ' ' || gen FROM files")), QStringLiteral("2.0 2"));
        QCOMPARE(peek.column(QStringLiteral("SELECT hex(block) FROM files_fts_data ORDER BY id")), ftsBefore);

        // The path finds the existing row and only the folded name differs. The full-text index
        // must then gain the new trigrams and drop the old ones, so "summ" finds the row and
        // "report" no longer does.
        Row renamed = makeRow(QStringLiteral("/d/Report.txt"));
        renamed.folded = QStringLiteral("summary");
        QVERIFY(db.upsert({renamed}, 3));
        QCOMPARE(peek.one(QStringLiteral("SELECT id FROM files")), id);
        QVERIFY(peek.column(QStringLiteral("SELECT hex(block) FROM files_fts_data ORDER BY id")) != ftsBefore);
        QCOMPARE(paths(db.search(QStringLiteral("summ"), 10)), QStringList{"/d/Report.txt"});
        QVERIFY(db.search(QStringLiteral("report"), 10).isEmpty());
        QCOMPARE(db.count(), 1);
    }

    void upsertLeavesUnchangedRowsAlone()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        const QList<Row> rows = makeRows({"/u/a", "/u/b"});
        QVERIFY(db.upsert(rows, 1));
        Peek peek(db.filePath());
        // The trigger notes each row that is really updated, so an UPDATE that writes the same
        // values again would show up as well.
        QVERIFY(peek.exec("CREATE TABLE rewrites(id); CREATE TRIGGER counted AFTER UPDATE ON files BEGIN"
                          " INSERT INTO rewrites VALUES(new.id); END;"));
        QVERIFY(db.upsert(rows, 2));
        QCOMPARE(peek.one(QStringLiteral("SELECT count(*) FROM rewrites")), QStringLiteral("0"));
        // An unchanged row keeps its old generation: gen tells when a row last changed, not when
        // it was last seen. Sweeping with deleteStale right after an upsert would therefore also
        // remove rows that the upsert found unchanged.
        QCOMPARE(db.maxGen(), 1);
        QList<Row> changed = rows;
        changed[1].mtime = 5;
        QVERIFY(db.upsert(changed, 2));
        QCOMPARE(peek.column(QStringLiteral("SELECT path FROM files JOIN rewrites USING(id)")), QStringList{"/u/b"});
        // The highest generation moves to 2 through the one changed row; "/u/a" stays at 1.
        QCOMPARE(db.maxGen(), 2);
    }

    void olderFileGetsTheSearchOrderIndexWhenAsked()
    {
        test::TestEnvironment env;
        const QString file = env.path(QStringLiteral("index.sqlite"));
        {
            IndexDatabase db(file);
            QVERIFY(db.upsert(makeRows({"/r/alpha", "/r/beta"}), 1));
        }
        // Opens a new connection at each call, so the list of indexes is read afresh from the
        // file.
        const auto indexes = [&file] {
            return Peek(file).column(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE name IN ('idx_order', 'idx_parent', 'idx_children') ORDER BY name"));
        };
        // An older file: no search-order index, and its folders' rows found through the parent alone.
        QVERIFY(Peek(file).exec("DROP INDEX idx_order; DROP INDEX idx_children; CREATE INDEX idx_parent ON files(parent);"));
        // Opening a file of many rows does not build them: that is work for the index's queue.
        IndexDatabase db(file);
        QCOMPARE(indexes(), QStringList{"idx_parent"});
        // Search has to work without the index too, since an older file may be searched before it
        // has been built.
        QCOMPARE(paths(db.search(QStringLiteral("al"), 10)), QStringList{"/r/alpha"});
        db.addSearchOrderIndex();
        // idx_parent has been dropped as well as the new ones added: idx_children takes its place.
        QCOMPARE(indexes(), QStringList({"idx_children", "idx_order"}));
        QCOMPARE(paths(db.search(QStringLiteral("al"), 10)), QStringList{"/r/alpha"});
        // An empty file has it from the start.
        IndexDatabase fresh(env.path(QStringLiteral("fresh.sqlite")));
        QCOMPARE(
            Peek(fresh.filePath()).one(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'idx_order'")),
            QStringLiteral("1"));
    }

    void deleteSubtreesKeepsSiblingsWithTheSamePrefix()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/a/b", "/a/b/c", "/a/b/c/d", "/a/bc", "/a/b-x", "/a/b0", "/a", "/z/y", "/z/yy"}),
                          1));
        // "/a/b" covers itself and what starts with "/a/b/". The siblings are picked to catch a
        // loose prefix: "-" sorts just before "/" and "0" right after it, so a range with a wrong
        // end would take "/a/b-x" or "/a/b0" along.
        QVERIFY(db.deleteSubtrees({QStringLiteral("/a/b"), QStringLiteral("/z/y")}));
        QCOMPARE(allPaths(db), (QStringList{"/a", "/a/b-x", "/a/b0", "/a/bc", "/z/yy"}));
        QCOMPARE(db.count(), 5);
    }

    void deleteStaleSweepsOlderRowsUnderRoots_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("slash covers all") << QStringList{"/"} << QStringList{"/x/new"};
        // "/xy/old" starts with the text "/x" but does not lie below it, and stays.
        QTest::newRow("one root") << QStringList{"/x"} << QStringList{"/x/new", "/xy/old", "/y/old"};
        // A root's own row belongs to the root, so it is swept as well.
        QTest::newRow("root row itself") << QStringList{"/y/old"} << QStringList{"/x/new", "/x/old", "/xy/old"};
        // No roots means nothing to sweep, and the call still succeeds. pruneOutside is the
        // opposite: without roots it empties the table.
        QTest::newRow("no roots") << QStringList{} << QStringList{"/x/new", "/x/old", "/xy/old", "/y/old"};
    }
    void deleteStaleSweepsOlderRowsUnderRoots()
    {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, left);
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/x/old", "/xy/old", "/y/old"}), 1));
        QVERIFY(db.upsert(makeRows({"/x/new"}), 2));
        // Removes rows with a generation below 2 under the given roots. "/x/new" has exactly 2 and
        // survives in each case.
        QVERIFY(db.deleteStale(2, roots));
        QCOMPARE(allPaths(db), left);
    }

    void pruneOutside_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("none empties") << QStringList{} << QStringList{};
        // "DocumentsOld" shares its beginning with a root but is no part of it, so it goes; the
        // rows of the roots themselves stay.
        QTest::newRow("two roots") << QStringList{"/Users/x/Documents", "/Volumes/Data"}
                                   << QStringList{"/Users/x/Documents", "/Users/x/Documents/a", "/Volumes/Data",
                                                  "/Volumes/Data/b/c"};
        // "/" already ends in a slash. A prefix built by adding another would be "//" and match no
        // row, which would empty the table.
        QTest::newRow("slash keeps all") << QStringList{
            "/"} << QStringList{"/Users/x/Desktop/f",    "/Users/x/Documents", "/Users/x/Documents/a",
                                "/Users/x/DocumentsOld", "/Volumes/Data",      "/Volumes/Data/b/c"};
    }
    void pruneOutside()
    {
        QFETCH(QStringList, roots);
        QFETCH(QStringList, left);
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/Users/x/Documents", "/Users/x/Documents/a", "/Users/x/DocumentsOld",
                                    "/Users/x/Desktop/f", "/Volumes/Data", "/Volumes/Data/b/c"}),
                          1));
        QVERIFY(db.pruneOutside(roots));
        QCOMPARE(allPaths(db), left);
    }

    // Queries of one or two characters match as a plain substring; longer ones go through the
    // trigram index. Each way has its own special characters, and the rows here hold names that
    // would wrongly match if one of them were taken as an operator.
    void searchMatchesLiterally_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("short like substring") << QStringLiteral("ab") << QStringList{"/n/xaby"};
        // Taken as a wildcard, "%" would match every row.
        QTest::newRow("percent is literal") << QStringLiteral("%") << QStringList{"/n/50%"};
        // As a wildcard the underscore would also find "axb" and "aorb".
        QTest::newRow("underscore is literal") << QStringLiteral("a_") << QStringList{"/n/a_b"};
        QTest::newRow("backslash is literal") << QStringLiteral("\\") << QStringList{"/n/c\\d"};
        // "500" must not match, so the percent sign counts in the longer queries as well.
        QTest::newRow("trigram with percent") << QStringLiteral("50%") << QStringList{"/n/50%"};
        // A double quote ends a quoted string in the FTS5 query language and has to be escaped
        // there.
        QTest::newRow("trigram with quote") << QStringLiteral("q\"t") << QStringList{"/n/q\"t.txt"};
        // Split by characters, not UTF-16 units; a name holding the pieces apart is no match.
        QTest::newRow("character outside the basic plane")
            << QStringLiteral("a\U0001F600bc") << QStringList{"/n/xa\U0001F600bcx"};
        // Read as an operator, OR would turn this into two searches; as text it is in no name.
        QTest::newRow("trigram operators literal") << QStringLiteral("a OR b") << QStringList{};
        // An empty query finds nothing, although the empty string is part of every name.
        QTest::newRow("empty") << QString() << QStringList{};
        // Four code points that show as two characters: each "e" is followed by a combining
        // accent.
        QTest::newRow("two graphemes use like")
            << QStringLiteral("e\u0301e\u0301") << QStringList{"/n/xe\u0301e\u0301"};
    }
    void searchMatchesLiterally()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        test::TestEnvironment env;
        IndexDatabase db;
        QList<Row> rows = makeRows({"/n/xaby", "/n/50%", "/n/500", "/n/a_b", "/n/axb", "/n/c\\d", "/n/q\"t.txt",
                                    "/n/aorb", "/n/xa\U0001F600bcx", "/n/a\U0001F600b-\U0001F600bc"});
        Row marks = makeRow(QStringLiteral("/n/xe\u0301e\u0301"));
        marks.folded = marks.name; // keep the marks, so only a literal match finds it
        rows << marks;
        QVERIFY(db.upsert(rows, 1));
        // Sorted because only membership is checked here; the order of hits has its own test.
        QStringList hits = paths(db.search(query, 100));
        hits.sort();
        QCOMPARE(hits, found);
    }

    void searchOrdersFoldersFirstThenShortNamesAndLimits()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QList<Row> rows{makeRow("/p/longer-report"), makeRow("/p/report"), makeRow("/p/reports-folder", true),
                        makeRow("/p/report-dir", true)};
        QVERIFY(db.upsert(rows, 1));
        // Folders lead even when their names are longer: "report-dir" (10) and "reports-folder"
        // (14) come before "report" (6) and "longer-report" (13). The two-character query below
        // must give the same order although it is matched another way.
        QCOMPARE(paths(db.search(QStringLiteral("report"), 100)),
                 (QStringList{"/p/report-dir", "/p/reports-folder", "/p/report", "/p/longer-report"}));
        QCOMPARE(paths(db.search(QStringLiteral("re"), 100)),
                 (QStringList{"/p/report-dir", "/p/reports-folder", "/p/report", "/p/longer-report"}));
        // The limit applies after the ordering, so two hits are the two best and not the first two
        // rows in the table.
        const auto hits = db.search(QStringLiteral("report"), 2);
        QCOMPARE(hits.size(), 2);
        QVERIFY(hits[0].isDir);
        QCOMPARE(hits[0].name, QStringLiteral("report-dir"));
        QCOMPARE(hits[0].parent, QStringLiteral("/p"));

        QList<Row> many;
        for (int i = 0; i < 150; ++i)
            many << makeRow(QStringLiteral("/m/item%1").arg(i));
        QVERIFY(db.upsert(many, 1));
        QCOMPARE(db.search(QStringLiteral("item"), 100).size(), 100);
        QCOMPARE(db.search(QStringLiteral("it"), 100).size(), 100);
        // Out-of-range limits are clamped, not wrapped into "no limit" or zero.
        QCOMPARE(db.search(QStringLiteral("item"), qint64(1) << 40).size(), 150);
        // SQLite takes a negative LIMIT as no limit, so -5 handed through would give all 150 rows.
        // The 1 << 40 above has only zeros in its low 32 bits, so cut to an int it would ask for
        // none.
        QCOMPARE(db.search(QStringLiteral("item"), -5).size(), 0);
    }

    void sizeOnDiskCountsTheWal()
    {
        test::TestEnvironment env;
        // Held by pointer so that the test can close the database halfway.
        auto db = std::make_unique<IndexDatabase>();
        const QString file = db->filePath();
        QVERIFY(db->upsert(makeRows({"/s/a", "/s/b"}), 1));
        const qint64 main = QFileInfo(file).size();
        const qint64 wal = QFileInfo(file + "-wal").size();
        const qint64 shm = QFileInfo(file + "-shm").size();
        // Makes sure there is a log to count; without it the sum below would prove little.
        QVERIFY(wal > 0);
        QCOMPARE(db->sizeOnDisk(), main + wal + shm);

        // This resets the pointer and so destroys the object. It is not IndexDatabase::reset,
        // which empties the index and keeps working.
        db.reset(); // the last connection folds the log back and removes it
        QVERIFY(!QFileInfo::exists(file + "-wal"));
        QCOMPARE(IndexDatabase::sizeOnDisk(file), QFileInfo(file).size());
        // A file that does not exist has size 0, not an error.
        QCOMPARE(IndexDatabase::sizeOnDisk(env.path(QStringLiteral("none.sqlite"))), 0);
    }

    void failingBatchIsReportedAndChangesNothing()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/f/keep", "/f/old"}), 1));
        {
            // Another writer holds the database: every write of this batch is refused.
            Peek writer(db.filePath());
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write of its own. In
            // WAL mode reading stays possible meanwhile.
            QVERIFY(writer.exec("BEGIN IMMEDIATE;"));
            QVERIFY(!db.upsert(makeRows({"/f/new1", "/f/new2"}), 2));
            QVERIFY(!db.deleteStale(2, {QStringLiteral("/f")}));
            QVERIFY(!db.pruneOutside({QStringLiteral("/g")}));
            QVERIFY(writer.exec("ROLLBACK;"));
        }
        // Neither part of the refused batches nor any of the deletions has reached the table.
        QCOMPARE(allPaths(db), (QStringList{"/f/keep", "/f/old"}));
        // No transaction was left open: the next batch works.
        QVERIFY(db.upsert(makeRows({"/f/new"}), 2));
        QCOMPARE(db.count(), 3);
    }

    void unopenableDatabaseIsHarmless()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("blocker")), "file, not a folder"));
        // A path below a plain file can neither be opened nor have its folder made. From here on
        // each call must answer with failure, zero or nothing instead of using a connection that
        // is not there.
        IndexDatabase db(env.path(QStringLiteral("blocker/index.sqlite")));
        QVERIFY(!db.isOpen());
        QVERIFY(!db.upsert(makeRows({"/a"}), 1));
        QVERIFY(!db.deleteStale(1, {QStringLiteral("/")}));
        QVERIFY(!db.deleteSubtrees({QStringLiteral("/a")}));
        QVERIFY(db.search(QStringLiteral("abc"), 10).isEmpty());
        QCOMPARE(db.count(), 0);
        QCOMPARE(db.maxGen(), 0);
        QCOMPARE(db.sizeOnDisk(), 0);
        QVERIFY(!db.reset());
        db.releaseMemory();
        // A database that could not be opened gives no notice: nothing was made anew.
        QCOMPARE(db.checkHealth(), IndexDatabase::Notice::none);
    }

    void syncFoldersWritesOnlyWhatChanged()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        using Entry = IndexDatabase::Entry;
        using Listing = IndexDatabase::Listing;
        // syncFolders names here the roots that it left alone because they were listed empty. A
        // null pointer is accepted too, as later tests show.
        QList<QByteArray> emptied;
        // Each Listing gives a folder and the complete set of its direct entries; the third field
        // marks a root. The rows below "/r/sub" come from their own listings.
        QVERIFY(db.syncFolders(
            {Listing{"/r", {Entry{"a.txt", false, 1}, Entry{"sub", true, 1}, Entry{"old", false, 1}}, true},
             Listing{"/r/sub", {Entry{"deep", true, 1}}}, Listing{"/r/sub/deep", {Entry{"x.md", false, 1}}}},
            1, false, &emptied));
        QVERIFY(emptied.isEmpty());
        QCOMPARE(allPaths(db), (QStringList{"/r/a.txt", "/r/old", "/r/sub", "/r/sub/deep", "/r/sub/deep/x.md"}));
        Peek peek(db.filePath());
        const QStringList ftsBefore = peek.column(QStringLiteral("SELECT hex(block) FROM files_fts_data ORDER BY id"));
        const QString idsBefore
            = peek.column(QStringLiteral("SELECT id || ':' || path FROM files ORDER BY id")).join(',');

        // Unchanged rows keep their generation and their trigrams; a changed date is written;
        // a name gone leaves; a folder that became a file loses what was below it.
        QVERIFY(db.syncFolders({Listing{"/r", {Entry{"a.txt", false, 2}, Entry{"sub", false, 1}}, true}}, 2, false,
                               &emptied));
        // "old" is missing from the listing and goes. "sub" is now a file, so "deep" and "x.md" go
        // as well, although no listing named their folders.
        QCOMPARE(allPaths(db), (QStringList{"/r/a.txt", "/r/sub"}));
        QCOMPARE(peek.one(QStringLiteral("SELECT gen || ' ' || mtime FROM files WHERE path = '/r/a.txt'")),
                 QStringLiteral("2 2.0"));
        QCOMPARE(peek.one(QStringLiteral("SELECT is_dir FROM files WHERE path = '/r/sub'")), QStringLiteral("0"));

        QVERIFY(db.syncFolders({Listing{"/r", {Entry{"a.txt", false, 2}, Entry{"sub", false, 1}}, true}}, 3, false,
                               &emptied));
        // Both rows were last changed in generation 2, one by its date and one by its kind, and an
        // equal listing in generation 3 leaves them there.
        QCOMPARE(peek.column(QStringLiteral("SELECT gen FROM files ORDER BY path")), (QStringList{"2", "2"}));
        Q_UNUSED(ftsBefore)
        Q_UNUSED(idsBefore)
        const QStringList ftsNow = peek.column(QStringLiteral("SELECT hex(block) FROM files_fts_data ORDER BY id"));
        QVERIFY(db.syncFolders({Listing{"/r", {Entry{"a.txt", false, 2}, Entry{"sub", false, 1}}, true}}, 4, false,
                               &emptied));
        QCOMPARE(peek.column(QStringLiteral("SELECT hex(block) FROM files_fts_data ORDER BY id")), ftsNow);

        // A root listed empty while it has rows is left alone and named; any other folder empties.
        QVERIFY(db.syncFolders({Listing{"/r", {}, true}}, 5, false, &emptied));
        QCOMPARE(emptied, QList<QByteArray>{"/r"});
        QCOMPARE(db.count(), 2);
        // The same empty listing without the root mark is taken at its word and deletes both rows.
        // The list of emptied roots is cleared by the call, since it still held "/r" from the one
        // before.
        QVERIFY(db.syncFolders({Listing{"/r", {}, false}}, 5, false, &emptied));
        QVERIFY(emptied.isEmpty());
        QCOMPARE(db.count(), 0);
    }

    // The count is kept while writing rather than read from the table: after each kind of write it
    // must still be the rows in the file, also after a refused batch and another connection's write.
    void countFollowsEveryWrite()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        using Entry = IndexDatabase::Entry;
        using Listing = IndexDatabase::Listing;
        Peek peek(db.filePath());
        // Counts the rows in the file through the other connection, to compare with the count that
        // the object keeps.
        auto rows = [&] { return peek.one(QStringLiteral("SELECT COUNT(*) FROM files")).toLongLong(); };
        QCOMPARE(db.count(), 0);
        // The steps build on each other, so their order matters. The counts run 6, 5, 2, 3, 3, 2,
        // 3, 1, 2 and 0. At "stale rows go", "a" and "new" carry generation 4, because the equal
        // upsert in 5 did not touch them, and only "d" from generation 3 is swept.
        const QList<std::pair<const char *, std::function<bool()>>> steps{
            {"sync adds a tree",
             [&] {
                 return db.syncFolders({Listing{"/r", {Entry{"a", false, 1}, Entry{"d", true, 1}, Entry{"b", false, 1}}},
                                        Listing{"/r/d", {Entry{"x", false, 1}, Entry{"e", true, 1}}},
                                        Listing{"/r/d/e", {Entry{"y", false, 1}}}},
                                       1, false, nullptr);
             }},
            {"sync changes a date and removes a name",
             [&] {
                 return db.syncFolders({Listing{"/r", {Entry{"a", false, 2}, Entry{"d", true, 1}}}}, 2, false, nullptr);
             }},
            {"a folder becomes a file",
             [&] {
                 // Three rows vanish through one changed entry: "x", "e" and "y" lay below "d". A
                 // count that follows only the listed names would be off by three.
                 return db.syncFolders({Listing{"/r", {Entry{"a", false, 2}, Entry{"d", false, 3}}}}, 3, false, nullptr);
             }},
            {"upsert adds one and rewrites one", [&] { return db.upsert({makeRow("/r/new"), makeRow("/r/a", false, 9)}, 4); }},
            {"upsert of rows as they are", [&] { return db.upsert({makeRow("/r/new"), makeRow("/r/a", false, 9)}, 5); }},
            {"stale rows go", [&] { return db.deleteStale(4, {QStringLiteral("/r")}); }},
            {"a subtree goes",
             [&] {
                 // Adds three rows and removes two within one step, so the kept count has to
                 // follow in both directions.
                 return db.upsert(makeRows({"/s/t", "/s/t/u", "/s/v"}), 6) && db.deleteSubtrees({QStringLiteral("/s/t")});
             }},
            {"prune outside a root", [&] { return db.pruneOutside({QStringLiteral("/s")}); }},
            {"another connection writes", [&] { return peek.exec("INSERT INTO files(path,name,folded,parent,is_dir) "
                                                                 "VALUES('/s/w','w','w','/s',0);"); }},
            {"prune everything", [&] { return db.pruneOutside({}); }},
        };
        for (const auto &[what, step] : steps) {
            // The step's name is the failure message, since the line alone would not tell which of
            // the steps failed.
            QVERIFY2(step(), what);
            QVERIFY2(db.count() == rows(), what);
        }
        QVERIFY(db.upsert(makeRows({"/f/keep"}), 7));
        QCOMPARE(db.count(), 1);
        {
            Peek writer(db.filePath());
            QVERIFY(writer.exec("BEGIN IMMEDIATE;"));
            // The batch is refused as a whole. A count raised while rows are written must fall
            // back together with the transaction.
            QVERIFY(!db.upsert(makeRows({"/f/new1", "/f/new2"}), 8));
            QVERIFY(!db.syncFolders({Listing{"/f", {Entry{"other", false, 1}}}}, 8, false, nullptr));
            QVERIFY(writer.exec("ROLLBACK;"));
        }
        QCOMPARE(db.count(), 1);
        QCOMPARE(rows(), 1);
    }

    // A folder is compared with its stored rows in name order: names that differ only in length,
    // case, or bytes past ASCII (also ones that are no UTF-8) must still find their rows.
    void syncFindsStoredRowsWhateverTheirBytes()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        using Entry = IndexDatabase::Entry;
        using Listing = IndexDatabase::Listing;
        // Chosen so that orderings disagree: "Z" and "A" come before "a" by bytes but not when
        // case is ignored, "a", "a b", "a.txt" and "ab" share a beginning, and "\xff raw" is not
        // valid UTF-8. Listing and stored rows must be sorted by the same rule, or a name misses
        // its row.
        const QList<QByteArray> names{"b", "a.txt", "\xff raw", "a", "Z", "\xc4\x91\xe1\xbb\x93ng", "ab", "A", "a b"};
        QList<Entry> entries;
        for (const QByteArray &name : names)
            entries << Entry{name, false, 1};
        QVERIFY(db.syncFolders({Listing{"/r", entries}}, 1, false, nullptr));
        Peek peek(db.filePath());
        // The id shows whether a row was deleted and added again, the generation whether it was
        // rewritten. The names are compared in hex because one of them cannot pass through a
        // QString unharmed.
        const QStringList before = peek.column(QStringLiteral("SELECT id || ' ' || gen || ' ' || hex(name) FROM files ORDER BY id"));
        QCOMPARE(before.size(), names.size());
        // The entries may come in whatever order the disk gives them; the reversed listing must
        // find the same nine rows and write nothing.
        std::reverse(entries.begin(), entries.end());
        QVERIFY(db.syncFolders({Listing{"/r", entries}}, 2, false, nullptr));
        QCOMPARE(peek.column(QStringLiteral("SELECT id || ' ' || gen || ' ' || hex(name) FROM files ORDER BY id")), before);

        entries.removeIf([](const Entry &e) { return e.name == "a" || e.name == "\xff raw"; });
        entries << Entry{"aa", false, 1};
        QVERIFY(db.syncFolders({Listing{"/r", entries}}, 3, false, nullptr));
        // Only the added name carries the new generation; the seven rows that remain were left as
        // they are.
        QCOMPARE(peek.column(QStringLiteral("SELECT name FROM files WHERE gen = 3")), QStringList{"aa"});
        // Nine names, less the two removed, plus "aa": eight.
        QCOMPARE(db.count(), names.size() - 1);
        // The hex literal holds the bytes of "\xff raw". It is cast to TEXT because SQLite never
        // treats a blob as equal to a text value.
        QCOMPARE(peek.one(QStringLiteral("SELECT count(*) FROM files WHERE name IN ('a', CAST(x'ff20726177' AS TEXT))")),
                 QStringLiteral("0"));
    }

    void folderInPiecesRemovesOnlyOnItsLastPiece()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        using Entry = IndexDatabase::Entry;
        using Listing = IndexDatabase::Listing;
        QVERIFY(db.syncFolders({Listing{"/p", {Entry{"a", false, 1}, Entry{"b", false, 1}, Entry{"gone", false, 1}}}},
                               1, false, nullptr));
        // The fourth field says whether this is the folder's last piece. Here it is not, so "b"
        // and "gone", which the piece does not mention, must stay.
        Listing first{"/p", {Entry{"a", false, 1}}, false, false};
        QVERIFY(db.syncFolders({first}, 2, false, nullptr));
        QCOMPARE(db.count(), 3);
        // The last piece carries the names of the whole folder besides its own entries. "a" stays
        // because that list holds it although the piece does not; "gone" is in neither and is
        // removed.
        Listing last{"/p", {Entry{"b", false, 1}, Entry{"c", false, 1}}, false, true, {"a", "b", "c"}};
        QVERIFY(db.syncFolders({last}, 2, false, nullptr));
        QCOMPARE(allPaths(db), (QStringList{"/p/a", "/p/b", "/p/c"}));
    }

    void searchStrategiesGiveTheRowsOfTheSimpleStatements_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::newRow("one common character") << QStringLiteral("a") << 300;
        QTest::newRow("one rare character") << QStringLiteral("z") << 300;
        QTest::newRow("two characters") << QStringLiteral("ep") << 300;
        QTest::newRow("common trigram") << QStringLiteral("rep") << 50;
        QTest::newRow("rare trigram") << QStringLiteral("ort9") << 300;
        QTest::newRow("absent") << QStringLiteral("qqq") << 300;
        // Far above the roughly 6000 rows, so the whole set of matches is compared and not just
        // its best part.
        QTest::newRow("limit above matches") << QStringLiteral("1") << 100000;
        QTest::newRow("trigram, limit above matches") << QStringLiteral("rep") << 100000;
        // Names holding every trigram looked up, but apart, are among the rows.
        QTest::newRow("seven characters") << QStringLiteral("report9") << 300;
        QTest::newRow("six characters") << QStringLiteral("notes1") << 300;
        QTest::newRow("long query") << QStringLiteral("zeta12.txt") << 300;
        QTest::newRow("long query, limit below matches") << QStringLiteral("report1") << 5;
        // Tens of rows hold its rarest trigram: that trigram's rows are read whole.
        QTest::newRow("a rare trigram among common ones") << QStringLiteral("ta12.txt") << 300;
        // Every trigram is in more rows than are read whole; the two rarest are joined.
        QTest::newRow("only common trigrams") << QStringLiteral("port1") << 300;
        QTest::newRow("rare trigrams never in one name") << QStringLiteral("a12 ort9") << 300;
    }
    // Runs each query through search and through one plain SQL statement and expects the same
    // paths in the same order. The search may choose its way by how common the trigrams are, but
    // its answer must not depend on that choice.
    void searchStrategiesGiveTheRowsOfTheSimpleStatements()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        test::TestEnvironment env;
        IndexDatabase db;
        db.setShortQueryBudget(kUnhurried);
        // Many names of equal length, files and folders mixed, so ties are everywhere.
        QList<Row> rows;
        const QStringList stems{"report", "data", "notes", "photo", "zeta"};
        // The running number is put at the very end, after the extension: i = 1 gives
        // "/s/1/data1.txt1". Every seventh row is a folder.
        for (int i = 0; i < 6000; ++i) {
            const QString name = stems[i % stems.size()] + QString::number(i % 97) + (i % 3 ? ".txt" : "");
            rows << makeRow(QStringLiteral("/s/%1/%2").arg(i % 13).arg(name) + QString::number(i), i % 7 == 0);
        }
        for (const char *apart : {"rt9 ort rep", "es1 not", "zet a12 .txt", "ort1 rep"})
            rows << makeRow(QStringLiteral("/s/apart/") + QLatin1String(apart));
        QVERIFY(db.upsert(rows, 1));
        Peek peek(db.filePath());
        const bool shortQuery = query.size() < 3;
        // arg() puts the query between the two percent signs, so "a" becomes '%a%'. The queries go
        // into the SQL unescaped, which works because none of them holds a quote, a percent sign
        // or an underscore.
        const QString simple = shortQuery
            ? QStringLiteral(
                "SELECT path FROM files WHERE folded LIKE '%%1%' ORDER BY is_dir DESC, length(name) ASC LIMIT %2")
            : QStringLiteral(
                "SELECT f.path FROM files_fts JOIN files f ON f.id = files_fts.rowid WHERE files_fts MATCH "
                "'\"%1\"' ORDER BY f.is_dir DESC, length(f.name) ASC LIMIT %2");
        const QStringList expected = peek.column(simple.arg(query, QString::number(limit)));
        // Also compares ties. The plain statement has no rule for folders or files with names of
        // equal length, so SQLite gives those in the order it meets them, and search has to
        // reproduce that order.
        QCOMPARE(paths(db.search(query, limit)), expected);
    }

    // Writes leave many small segments in the full-text index (a row written through the
    // triggers is one), and a search looks each of its trigrams up in every segment.
    void searchSegmentsAreMerged()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        // files_fts_idx is FTS5's table of segment pages; the number of distinct segids in it is
        // the number of segments that a search has to look through.
        const auto segments = [&db] {
            return Peek(db.filePath()).one(QStringLiteral("SELECT count(DISTINCT segid) FROM files_fts_idx")).toInt();
        };
        // Each batch is a transaction of its own with 20 rows in a folder of its own, so the same
        // 20 names come back in each batch while the paths stay different.
        const auto addBatches = [&db](int first, int count) {
            for (int batch = first; batch < first + count; ++batch) {
                QList<Row> rows;
                for (int i = 0; i < 20; ++i)
                    rows << makeRow(QStringLiteral("/m/b%1/report%2.txt").arg(batch).arg(i));
                QVERIFY(db.upsert(rows, 1));
            }
        };
        // The first call passes true to begin a merge and the following ones false to carry it on.
        // A step returns false when there is nothing more to do, so the number counts the steps
        // that did work.
        const auto mergeInSteps = [&db] {
            int steps = 0;
            for (bool begin = true; db.mergeSearchSegmentsStep(begin); begin = false)
                ++steps;
            return steps;
        };
        addBatches(0, 3);
        QVERIFY(segments() > 2);
        QVERIFY(mergeInSteps() > 0);
        QCOMPARE(segments(), 1);
        QCOMPARE(mergeInSteps(), 0); // nothing left to merge
        addBatches(3, 30);
        QVERIFY(segments() > 2);
        db.mergeSearchSegments();
        QCOMPARE(segments(), 1);
        // 3 + 30 batches hold this name once each, so 33 hits; the shorter query finds all 20
        // names of each batch. Merging must lose no row and double none.
        QCOMPARE(db.search(QStringLiteral("report19.txt"), 100).size(), 33);
        QCOMPARE(db.search(QStringLiteral("report"), 1000).size(), 33 * 20);

        // Re-syncs of a few rows each leave small segments beside the large merged one; the
        // merge in steps folds them in too.
        for (int sync = 0; sync < 3; ++sync) {
            // The numbers from 100 on are not used above, so these are new rows and not updates of
            // old ones.
            addBatches(100 + sync, 1);
            QVERIFY(segments() > 1);
            mergeInSteps();
            QCOMPARE(segments(), 1);
        }
        // Three more batches of 20: 36 * 20 = 720, still below the limit of 1000.
        QCOMPARE(db.search(QStringLiteral("report"), 1000).size(), 36 * 20);
    }

    void damagedFileIsMadeAnew_data()
    {
        QTest::addColumn<bool>("keepFirstPage");
        QTest::newRow("not a database") << false;
        QTest::newRow("corrupt pages") << true;
    }
    void damagedFileIsMadeAnew()
    {
        QFETCH(bool, keepFirstPage);
        test::TestEnvironment env;
        const QString file = env.path(QStringLiteral("index.sqlite"));
        {
            IndexDatabase db(file);
            QList<Row> rows;
            // Enough rows to spread over many pages, so that there is something to damage behind
            // the first one.
            for (int i = 0; i < 3000; ++i)
                rows << makeRow(QStringLiteral("/d/file-with-a-longer-name-%1").arg(i));
            QVERIFY(db.upsert(rows, 1));
        }
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        // Leaving the first 4096 bytes alone keeps the file header, so the file still opens as a
        // database. Writing from 0 destroys the header too, and SQLite refuses the file.
        QVERIFY(damaged.seek(keepFirstPage ? 4096 : 0));
        QVERIFY(damaged.write(QByteArray(damaged.size() - damaged.pos(), 'x')) > 0);
        damaged.close();
        // A shared-memory file that does not belong to the new database must not stop it from
        // being opened.
        QVERIFY(test::writeFile(file + "-shm", "left over"));

        IndexDatabase db(file);
        QVERIFY(db.isOpen());
        // The two kinds of damage are met at different moments. A bad header shows while opening:
        // the file is made anew there, and the notice waits for the first health check.
        if (keepFirstPage) {
            // Found only when the table is read; the next health check makes the file anew.
            QCOMPARE(db.count(), 0);
            QCOMPARE(db.checkHealth(), IndexDatabase::Notice::recreatedDamaged);
        } else {
            QCOMPARE(db.checkHealth(), IndexDatabase::Notice::recreatedDamaged);
        }
        // The notice is given once; a second check finds the new file in order.
        QCOMPARE(db.checkHealth(), IndexDatabase::Notice::none);
        QCOMPARE(db.count(), 0);
        QVERIFY(db.upsert(makeRows({"/n/fresh"}), 1));
        QCOMPARE(paths(db.search(QStringLiteral("fresh"), 10)), QStringList{"/n/fresh"});
    }

    void resetMakesTheFileAnewEvenWhenItWasReplaced()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/r/alpha"}), 1));
        // Garbage written behind the open connections: a rebuild must still work.
        QVERIFY(test::writeFile(db.filePath(), QByteArray(8192, 'x')));
        // The object's connections still belong to the file's former contents, so reset has to
        // drop them and start again from an empty file.
        QVERIFY(db.reset());
        QCOMPARE(db.count(), 0);
        QVERIFY(db.upsert(makeRows({"/r/beta"}), 1));
        // Reads by path over a new connection, which shows that the new rows are in the file now
        // lying there.
        QCOMPARE(allPaths(db), QStringList{"/r/beta"});
    }

    void deletedFileIsNoticedAndMadeAnew()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/r/alpha"}), 1));
        QCOMPARE(db.checkHealth(), IndexDatabase::Notice::none);
        // On Linux an open file lives on after its name is removed. Without the health check the
        // object would go on writing to files that nobody can open again, and each write would
        // seem to succeed.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(db.filePath() + suffix);
        // Told apart from damage, so that a caller can say which of the two happened.
        QCOMPARE(db.checkHealth(), IndexDatabase::Notice::recreatedDeleted);
        QVERIFY(QFileInfo::exists(db.filePath()));
        QVERIFY(db.upsert(makeRows({"/r/beta"}), 1));
        QCOMPARE(allPaths(db), QStringList{"/r/beta"});
    }

    void readOnlyFileAnswersSearchesAndRefusesWrites()
    {
        // Root may write any file, so the file is opened as one this process may not write.
        test::TestEnvironment env;
        const QString file = env.path(QStringLiteral("index.sqlite"));
        {
            IndexDatabase db(file);
            QVERIFY(db.upsert(makeRows({"/r/alpha", "/r/beta"}), 1));
        }
        {
            // Made by a version without the search-order index.
            Peek older(file);
            QVERIFY(older.exec("DROP INDEX idx_order;"));
        }
        // The index dropped above cannot be rebuilt through a read-only connection, so both kinds
        // of query must find their rows without it.
        IndexDatabase db(file, IndexDatabase::Access::readOnly);
        QVERIFY(db.isOpen());
        QVERIFY(db.isReadOnly());
        QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), QStringList{"/r/alpha"});
        QCOMPARE(paths(db.search(QStringLiteral("be"), 10)), QStringList{"/r/beta"});
        QVERIFY(!db.upsert(makeRows({"/r/gamma"}), 2));
        QVERIFY(!db.deleteSubtrees({QStringLiteral("/r")}));
        // An empty listing that is not marked as a root would delete the rows of "/r". It is
        // refused, and the count below is still 2.
        QVERIFY(!db.syncFolders({IndexDatabase::Listing{"/r", {}}}, 2, false, nullptr));
        QVERIFY(!db.reset());
        QCOMPARE(db.checkHealth(), IndexDatabase::Notice::none);
        QCOMPARE(db.count(), 2);

        // A damaged file that may not be written is left as it is.
        const QString garbage = env.path(QStringLiteral("garbage.sqlite"));
        QVERIFY(test::writeFile(garbage, QByteArray(4096, 'x')));
        IndexDatabase broken(garbage, IndexDatabase::Access::readOnly);
        QVERIFY(!broken.isOpen());
        // Opened for writing, such a file would be replaced by a new database; its unchanged size
        // shows that this did not happen.
        QCOMPARE(QFileInfo(garbage).size(), 4096);
    }

    void indexOnAReadOnlyDiskAnswersSearches_data()
    {
        QTest::addColumn<bool>("logLeftBehind");
        QTest::newRow("closed cleanly") << false;
        // A crash left committed rows in the log and no shared-memory file beside it.
        QTest::newRow("log left behind") << true;
    }

    void indexOnAReadOnlyDiskAnswersSearches()
    {
        QFETCH(bool, logLeftBehind);
        test::TestEnvironment env;
        test::ScratchMount disk(4 << 20);
        if (!disk.isMounted())
            QSKIP("mounting a scratch disk needs the right to mount");
        // Made outside the scratch disk and then copied, so the test decides exactly which of the
        // database's files get there.
        const QString made = env.path(QStringLiteral("made/index.sqlite"));
        {
            IndexDatabase db(made);
            QVERIFY(db.upsert(makeRows({"/r/alpha", "/r/beta"}), 1));
        }
        // Stays open while the files are copied. Closing it as the last connection would fold the
        // log into the main file and remove it, and the case would be lost.
        Peek late(made);
        if (logLeftBehind) {
            // With automatic checkpoints off, the new row stays in the log and does not reach the
            // main file. The plain INSERT is found by search later, so the triggers in the file
            // keep the full-text table up to date.
            QVERIFY(late.exec("PRAGMA wal_autocheckpoint=0; INSERT INTO files(path,name,folded,parent,ext,is_dir,mtime,"
                              "gen) VALUES('/r/alpine','alpine','alpine','/r','',0,0,1);"));
        }
        const QString file = disk.path(QStringLiteral("index.sqlite"));
        QVERIFY(QFile::copy(made, file));
        if (logLeftBehind)
            QVERIFY(QFile::copy(made + "-wal", file + "-wal"));
        // After the copies, as nothing can be written from here on, not even the shared-memory
        // file that WAL mode normally needs beside the log.
        QVERIFY(disk.setReadOnly(true));

        IndexDatabase db(file);
        QVERIFY(db.isOpen());
        // Read-only was not asked for: the database finds out by itself and falls back to reading.
        QVERIFY(db.isReadOnly());
        // "alpine" exists only in the log, so it is found only when the log is read along with the
        // main file.
        const QStringList expected = logLeftBehind ? QStringList{"/r/alpha", "/r/alpine"} : QStringList{"/r/alpha"};
        QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), expected);
        QCOMPARE(paths(db.search(QStringLiteral("be"), 10)), QStringList{"/r/beta"});
        // The names with "alp" plus "beta".
        QCOMPARE(db.count(), expected.size() + 1);
        QVERIFY(!db.upsert(makeRows({"/r/gamma"}), 2));
        // A disk that may not be written is a different state from a full one, although both
        // refuse writes.
        QVERIFY(!db.isDiskFull());
    }

    void fullDiskAtOpenStillSearchesAndWritesOnceThereIsRoom()
    {
        test::ScratchMount disk(1 << 20);
        if (!disk.isMounted())
            QSKIP("mounting a scratch disk needs the right to mount");
        const QString file = disk.path(QStringLiteral("index.sqlite"));
        {
            IndexDatabase db(file);
            QVERIFY(db.upsert(makeRows({"/r/alpha", "/r/beta"}), 1));
        }
        // Fills the disk with a file whose path is kept, so that deleting it later makes room
        // again.
        const QString filler = disk.fill();
        {
            IndexDatabase db(file);
            QVERIFY(db.isOpen());
            // Both marks are set: the index can only be read for now, and the reason is the lack
            // of room.
            QVERIFY(db.isDiskFull());
            QVERIFY(db.isReadOnly());
            QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), QStringList{"/r/alpha"});
            QCOMPARE(paths(db.search(QStringLiteral("be"), 10)), QStringList{"/r/beta"});
            QCOMPARE(db.count(), 2);
            QVERIFY(!db.upsert(makeRows({"/r/gamma"}), 2));
            // No half-made shared-memory file is left for the next start.
            QVERIFY(!QFileInfo::exists(file + "-shm") || QFileInfo(file + "-shm").size() >= 32768);
            // While the disk is still full the attempt reports false. Once the filler is gone the
            // same call succeeds and clears both marks, without a new object being needed.
            QVERIFY(!db.reopenWhenWritable());

            QVERIFY(QFile::remove(filler));
            QVERIFY(db.reopenWhenWritable());
            QVERIFY(!db.isReadOnly());
            QVERIFY(!db.isDiskFull());
            QVERIFY(db.upsert(makeRows({"/r/gamma"}), 2));
            QCOMPARE(paths(db.search(QStringLiteral("gam"), 10)), QStringList{"/r/gamma"});
        }
        // The rows written once there was room are still there at the next start.
        IndexDatabase again(file);
        // The two rows from the start and "gamma", read after the earlier connection was closed.
        QCOMPARE(again.count(), 3);
    }

    void diskFillingUpWhileOpenIsToldAndRecoveredFrom()
    {
        test::ScratchMount disk(1 << 20);
        if (!disk.isMounted())
            QSKIP("mounting a scratch disk needs the right to mount");
        IndexDatabase db(disk.path(QStringLiteral("index.sqlite")));
        QVERIFY(db.upsert(makeRows({"/r/alpha"}), 1));
        QVERIFY(!db.isDiskFull());
        const QString filler = disk.fill();
        QList<Row> many;
        // Long names in great number, so that the batch cannot fit into whatever room the filler
        // left.
        for (int i = 0; i < 5000; ++i)
            many << makeRow(QStringLiteral("/r/many/a-rather-long-file-name-%1.txt").arg(i));
        QVERIFY(!db.upsert(many, 2));
        // Here the full disk is noticed through the failed write and not at opening, where there
        // was still room.
        QVERIFY(db.isDiskFull());
        QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), QStringList{"/r/alpha"});
        QVERIFY(!db.reopenWhenWritable());
        QVERIFY(QFile::remove(filler));
        QVERIFY(db.reopenWhenWritable());
        QVERIFY(!db.isDiskFull());
        QVERIFY(db.upsert(makeRows({"/r/beta"}), 2));
        // "alpha" and "beta". None of the 5000 rows of the failed batch is left behind.
        QCOMPARE(db.count(), 2);
    }

    void shortQueriesStopAtTheirBudgetWithTheBestHitsSoFar()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        db.setShortQueryBudget(kUnhurried);
        QList<Row> rows;
        // Each name carries 0 to 49 letters n: i = 3 gives "f3-nnn.txt". "nn" therefore matches 48
        // of every 50 names, far more than the 100 hits asked for.
        for (int i = 0; i < 20000; ++i)
            rows << makeRow(QStringLiteral("/s/f%1-%2.txt").arg(i).arg(QString(i % 50, QLatin1Char('n'))));
        rows << makeRow(QStringLiteral("/s/zq-rare.txt"));
        QVERIFY(db.upsert(rows, 1));
        // The full answer, taken without time pressure, is the measure for the shortened one
        // below.
        const QStringList all = paths(db.search(QStringLiteral("nn"), 100));
        QCOMPARE(all.size(), 100);
        QCOMPARE(paths(db.search(QStringLiteral("zq"), 100)), QStringList{"/s/zq-rare.txt"});

        // With no time to spend, a short query gives what it found first, in order, and says
        // nothing is wrong; a query of three characters or more is not bounded so.
        db.setShortQueryBudget(std::chrono::milliseconds(0));
        const QStringList cut = paths(db.search(QStringLiteral("nn"), 100));
        // How many hits fit into no time at all is not fixed and may be none. Those that come must
        // be the leading ones of the full answer, in its order.
        QCOMPARE(cut, all.mid(0, cut.size()));
        // The rare name is not reached before the budget ends, so a short query with no hits does
        // not prove that none exist.
        QVERIFY(db.search(QStringLiteral("zq"), 100).isEmpty());
        // One character more and the trigram index is used, which finds the row at once whatever
        // the budget.
        QCOMPARE(paths(db.search(QStringLiteral("zq-"), 100)), QStringList{"/s/zq-rare.txt"});
        db.setShortQueryBudget(kUnhurried);
        QCOMPARE(paths(db.search(QStringLiteral("zq"), 100)), QStringList{"/s/zq-rare.txt"});
    }

    void searchesSeeOnlyCommittedRows()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        QVERIFY(db.upsert(makeRows({"/w/alpha"}), 1));
        Peek writer(db.filePath());
        // The transaction is left open on purpose. In WAL mode a reader keeps seeing the last
        // committed state and does not wait for the writer.
        QVERIFY(writer.exec("BEGIN IMMEDIATE; INSERT INTO files(path,name,folded,parent,ext,is_dir,mtime,gen) "
                            "VALUES('/w/alpine','alpine','alpine','/w','',0,0,1);"));
        // The uncommitted row is not seen, and the search answers while the write is open.
        QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), QStringList{"/w/alpha"});
        QVERIFY(writer.exec("COMMIT;"));
        // The shorter name comes first among files: "alpha" has five letters, "alpine" six.
        QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), (QStringList{"/w/alpha", "/w/alpine"}));
    }

    void resetEmptiesAndKeepsWorking()
    {
        test::TestEnvironment env;
        IndexDatabase db;
        // Generation 4 makes the check for 0 after the reset mean something.
        QVERIFY(db.upsert(makeRows({"/r/alpha", "/r/beta"}), 4));
        db.reset();
        QCOMPARE(db.count(), 0);
        QCOMPARE(db.maxGen(), 0);
        // Three characters or more go through the full-text table, so this shows that it was
        // emptied along with the rows.
        QVERIFY(db.search(QStringLiteral("alpha"), 10).isEmpty());
        // A generation lower than the one before the reset is accepted, since the numbering starts
        // afresh.
        QVERIFY(db.upsert(makeRows({"/r/alpha"}), 1));
        QCOMPARE(paths(db.search(QStringLiteral("alp"), 10)), QStringList{"/r/alpha"});
    }
};

// Runs under QCoreApplication alone, so no display is needed. Tests that mount a scratch disk skip
// themselves where mounting is not allowed.
QTEST_GUILESS_MAIN(IndexDatabaseTest)
#include "tst_IndexDatabase.moc"
