#include "IndexDatabase.h"

#include "IndexPaths.h"
#include "SearchKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cmath>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qb {
namespace {

const char *const kCreateFiles
    = "CREATE TABLE IF NOT EXISTS files(\n  id INTEGER PRIMARY KEY,\n  path TEXT UNIQUE NOT NULL,\n"
      "  name TEXT NOT NULL,\n  folded TEXT NOT NULL,\n  parent TEXT NOT NULL,\n  ext TEXT,\n"
      "  is_dir INTEGER NOT NULL,\n  mtime REAL,\n  gen INTEGER NOT NULL DEFAULT 0\n);";
const char *const kAddGen = "ALTER TABLE files ADD COLUMN gen INTEGER NOT NULL DEFAULT 0;";
const char *const kCreateParentIndex = "CREATE INDEX IF NOT EXISTS idx_parent ON files(parent);";
const char *const kCreateFts = "CREATE VIRTUAL TABLE IF NOT EXISTS files_fts USING fts5(\n"
                               "  folded, content='files', content_rowid='id', tokenize='trigram'\n);";
const char *const kCreateInsertTrigger = "CREATE TRIGGER IF NOT EXISTS files_ai AFTER INSERT ON files BEGIN\n"
                                         "  INSERT INTO files_fts(rowid, folded) VALUES (new.id, new.folded);\nEND;";
const char *const kCreateDeleteTrigger
    = "CREATE TRIGGER IF NOT EXISTS files_ad AFTER DELETE ON files BEGIN\n"
      "  INSERT INTO files_fts(files_fts, rowid, folded) VALUES('delete', old.id, old.folded);\nEND;";
const char *const kDropUpdateTrigger = "DROP TRIGGER IF EXISTS files_au;";
const char *const kCreateUpdateTrigger
    = "CREATE TRIGGER files_au AFTER UPDATE OF folded ON files\n"
      "WHEN old.folded <> new.folded BEGIN\n"
      "  INSERT INTO files_fts(files_fts, rowid, folded) VALUES('delete', old.id, old.folded);\n"
      "  INSERT INTO files_fts(rowid, folded) VALUES (new.id, new.folded);\nEND;";
const char *const kUpsert = "INSERT INTO files(path,name,folded,parent,ext,is_dir,mtime,gen)\nVALUES(?,?,?,?,?,?,?,?)\n"
                            "ON CONFLICT(path) DO UPDATE SET\n"
                            "  name=excluded.name, folded=excluded.folded, parent=excluded.parent,\n"
                            "  ext=excluded.ext, is_dir=excluded.is_dir, mtime=excluded.mtime, gen=excluded.gen\n"
                            // A row as it was is not written again, nor are its index entries.
                            "WHERE name IS NOT excluded.name OR folded IS NOT excluded.folded\n"
                            "  OR parent IS NOT excluded.parent OR ext IS NOT excluded.ext\n"
                            "  OR is_dir IS NOT excluded.is_dir OR mtime IS NOT excluded.mtime;";
const char *const kDeleteSubtree = "DELETE FROM files WHERE path = ?1 OR (path >= ?2 AND path < ?3);";
const char *const kDeleteStale = "DELETE FROM files WHERE gen < ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4));";
// Rows in search order, so a search for a common text stops after `limit` matches instead of
// sorting every one of them; it holds the folded key, so the rows passed over are never read.
const char *const kCreateOrderIndex
    = "CREATE INDEX IF NOT EXISTS idx_order ON files(is_dir DESC, length(name), id, folded);";
const char *const kChildren = "SELECT id, name, is_dir, mtime FROM files WHERE parent = ?;";
const char *const kUpdateEntry = "UPDATE files SET is_dir = ?2, mtime = ?3, gen = ?4 WHERE id = ?1;";
const char *const kDeleteId = "DELETE FROM files WHERE id = ?;";
const char *const kHasChildren = "SELECT 1 FROM files WHERE parent = ? LIMIT 1;";
// The folded key holds no capital letters and so does the query: instr finds what a
// case-insensitive LIKE '%query%' or the trigram phrase finds, and quicker.
const char *const kSearchOrdered
    = "SELECT path, name, parent, is_dir FROM files INDEXED BY idx_order\nWHERE instr(folded, ?1) > 0\n"
      "ORDER BY is_dir DESC, length(name) ASC, id ASC\nLIMIT ?2;";
// The same for a file made by an older version and opened read only, which lacks that index.
const char *const kSearchSorted = "SELECT path, name, parent, is_dir FROM files\nWHERE instr(folded, ?1) > 0\n"
                                  "ORDER BY is_dir DESC, length(name) ASC, id ASC\nLIMIT ?2;";
const char *const kMatchingIds = "SELECT rowid FROM files_fts WHERE files_fts MATCH ?1 LIMIT ?2;";
// The trigrams looked up may stand apart in a name: the row must hold the query itself.
const char *const kRowById
    = "SELECT path, name, parent, is_dir, length(name) FROM files WHERE id = ?1 AND instr(folded, ?2) > 0;";
// Each search looks its trigrams up in every segment of the full-text index, so after a run the
// segments are merged into one: at once after a run that wrote the whole index, else in steps
// of a bounded number of pages for a bounded time (a later run goes on where this one stopped).
const char *const kMergeAll = "INSERT INTO files_fts(files_fts) VALUES('optimize');";
// A negative count begins merging every segment into one, a positive one goes on with it.
const char *const kMergeBegin = "INSERT INTO files_fts(files_fts, rank) VALUES('merge', -256);";
const char *const kMergeStep = "INSERT INTO files_fts(files_fts, rank) VALUES('merge', 256);";
constexpr qint64 kMergeBudgetMs = 1500;
// How often (in virtual machine instructions, a few rows' worth) a bounded scan looks at its time.
constexpr int kBudgetCheckInstructions = 1000;

qint64 scalarOn(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool isDamage(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

bool bindBytes(sqlite3_stmt *stmt, int index, const QByteArray &bytes)
{
    return sqlite3_bind_text(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Binds a text as UTF-8; SQLite keeps its own copy.
bool bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    return bindBytes(stmt, index, text.toUtf8());
}

// Binds a path or name as the file system's bytes.
bool bindPath(sqlite3_stmt *stmt, int index, const QString &path)
{
    return bindBytes(stmt, index, pathToBytes(path));
}

// Finalizes on every path out.
class Statement final
{
    Q_DISABLE_COPY_MOVE(Statement)
public:
    Statement(sqlite3 *db, const QByteArray &sql)
    {
        if (db && sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

    bool bindText(int index, const QString &text) { return qb::bindText(m_stmt, index, text); }
    bool bindPath(int index, const QString &path) { return qb::bindPath(m_stmt, index, path); }
    bool bindBytes(int index, const QByteArray &bytes) { return qb::bindBytes(m_stmt, index, bytes); }
    // Steps a statement that gives no rows and makes it ready for the next bindings.
    int run()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return rc;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

QByteArray columnBytes(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QByteArray(text, sqlite3_column_bytes(stmt, column)) : QByteArray();
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

QString columnPath(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? pathFromBytes(QByteArrayView(text, sqlite3_column_bytes(stmt, column))) : QString();
}

// The half-open byte range [base + "/", base + "0") holds exactly the paths below base;
// "0" is the byte right after "/".
QByteArray subtreeBase(const QByteArray &root)
{
    return root == "/" ? QByteArray() : root;
}

QByteArray childBytes(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

QByteArray extension(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1) : QByteArray();
}

bool bindSubtree(Statement &stmt, int first, const QByteArray &root)
{
    const QByteArray base = subtreeBase(root);
    return stmt.bindBytes(first, root) && stmt.bindBytes(first + 1, base + '/')
        && stmt.bindBytes(first + 2, base + '0');
}

QByteArray ftsPhrase(QByteArray query)
{
    query.replace('"', "\"\"");
    return '"' + query + '"';
}

// The query's characters three at a time, and its last three, as trigrams that must all be in a
// name. Every name holding the query holds them, and a third of its trigrams, without positions,
// are found several times quicker than the phrase of all of them.
QByteArray trigramCover(const QString &query)
{
    QList<qsizetype> starts; // of each code point
    for (qsizetype i = 0; i < query.size(); ++i) {
        if (!(query[i].isLowSurrogate() && i > 0 && query[i - 1].isHighSurrogate()))
            starts.append(i);
    }
    starts.append(query.size());
    const qsizetype count = starts.size() - 1;
    QList<QByteArray> terms;
    auto add = [&](qsizetype first) {
        const QByteArray term = ftsPhrase(query.sliced(starts[first], starts[first + 3] - starts[first]).toUtf8());
        if (!terms.contains(term))
            terms.append(term);
    };
    for (qsizetype first = 0; first + 3 <= count; first += 3)
        add(first);
    if (count % 3 != 0 && count >= 3)
        add(count - 3);
    return terms.join(" AND ");
}

// How many trigram matches make the ordered scan the quicker way. Sorting the matches costs a
// row lookup each; the scan steps over about limit × rows / matches index entries, some fifty of
// them for the price of a lookup, until it has `limit`. They cost the same at about
// sqrt(limit × rows / 50) matches.
int commonQueryThreshold(int limit, qint64 rows)
{
    return int(std::clamp(std::sqrt(double(limit) * double(rows) / 50.0), 64.0, double(INT_MAX)));
}

// The size SQLite gives the shared-memory file of a write-ahead log at once.
constexpr qint64 kSharedMemorySize = 32768;

// Whether the file's disk has room to open it for writing: its log and their shared memory.
// A read-only disk counts as having room; it is not full.
bool hasRoomFor(const QString &filePath)
{
    constexpr unsigned long long kRoomNeeded = 256 * 1024;
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(), &fs) != 0)
        return true;
    return (fs.f_flag & ST_RDONLY) != 0 || (unsigned long long)fs.f_bavail * fs.f_frsize >= kRoomNeeded;
}

} // namespace

IndexDatabase::IndexDatabase()
    : IndexDatabase(indexDataFolder() + QStringLiteral("/index.sqlite"))
{ }

IndexDatabase::IndexDatabase(const QString &filePath, Access access)
    : m_path(filePath)
    , m_access(access)
{
    openAll();
}

IndexDatabase::~IndexDatabase()
{
    closeAll();
}

void IndexDatabase::openAll()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_diskFull = false;
    Opened opened = openWriter();
    if (opened == Opened::damaged && !m_readOnly) {
        closeAll();
        removeFiles();
        m_notice = Notice::recreatedDamaged;
        opened = openWriter();
    }
    if (opened != Opened::ok) {
        closeAll();
        if (opened == Opened::failed)
            openWithoutSharedMemory();
        return;
    }
    openReader();
}

// A file in a folder that takes no new files (read only, or a full disk) cannot get the shared
// memory file its write-ahead log needs. Without a log left behind, the log's index is kept in
// the process's own memory; rows a crash left in the log are read from a private copy; failing
// both, the file is read as one nobody changes.
void IndexDatabase::openWithoutSharedMemory()
{
    if (!QFileInfo::exists(m_path))
        return;
    const QString shm = m_path + QLatin1String("-shm");
    // A shared-memory file cut short by the full disk; no connection of ours holds it.
    if (QFileInfo(shm).size() < kSharedMemorySize)
        QFile::remove(shm);
    const QByteArray file = QFile::encodeName(m_path);
    auto tryOpen = [this](const QByteArray &name, int flags, const char *setup) {
        sqlite3 *db = nullptr;
        const bool ok
            = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | flags, nullptr)
                == SQLITE_OK
            && sqlite3_exec(db, setup, nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "SELECT count(*) FROM files;", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            sqlite3_close_v2(db);
            return false;
        }
        sqlite3_exec(db, "PRAGMA cache_size=-4000; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
        m_db = db;
        m_reader = db; // one connection: a second would wait on the first one's lock
        m_readOnly = true;
        m_diskFull = !hasRoomFor(m_path);
        return true;
    };
    const bool logLeft = QFileInfo(m_path + QLatin1String("-wal")).size() > 0;
    if (!logLeft && tryOpen(file, 0, "PRAGMA locking_mode=EXCLUSIVE;"))
        return;
    if (logLeft) {
        auto copy = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Quillbrook-index-XXXXXX"));
        const QString copied = copy->filePath(QStringLiteral("index.sqlite"));
        if (copy->isValid() && QFile::copy(m_path, copied)
            && QFile::copy(m_path + QLatin1String("-wal"), copied + QLatin1String("-wal"))
            && tryOpen(QFile::encodeName(copied), 0, "")) {
            m_copy = std::move(copy);
            return;
        }
    }
    tryOpen("file:" + file.toPercentEncoding("/") + "?immutable=1", SQLITE_OPEN_URI, "");
}

IndexDatabase::Opened IndexDatabase::openWriter()
{
    const QByteArray file = QFile::encodeName(m_path);
    m_readOnly = m_access == Access::readOnly || (QFileInfo::exists(m_path) && ::access(file.constData(), W_OK) != 0);
    const int flags
        = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_FULLMUTEX;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open still hands back a handle that must be closed.
        sqlite3_close_v2(db);
        return Opened::failed;
    }
    m_db = db;
    // Opening reads nothing; the first statement tells a file that is not a database.
    const int probe = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (isDamage(probe))
        return Opened::damaged;
    if (probe != SQLITE_OK)
        return Opened::failed;
    if (!m_readOnly && sqlite3_db_readonly(m_db, "main") == 1)
        m_readOnly = true;
    if (!m_readOnly) {
        // A pragma that fails leaves a slower but working connection.
        exec("PRAGMA journal_mode=WAL;");
        exec("PRAGMA synchronous=NORMAL;");
        exec("PRAGMA cache_size=-4000;");
        exec("PRAGMA mmap_size=0;");
        exec("PRAGMA temp_store=DEFAULT;");
        exec("PRAGMA journal_size_limit=8388608;");
        if (createSchema())
            return Opened::ok;
        const int error = sqlite3_extended_errcode(m_db);
        if (isDamage(error))
            return Opened::damaged;
        if ((error & 0xff) != SQLITE_READONLY)
            return Opened::failed;
        m_readOnly = true; // the file or its folder turned out not writable
    }
    return columnExists(QStringLiteral("files"), QStringLiteral("folded")) ? Opened::ok : Opened::failed;
}

void IndexDatabase::openReader()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    m_reader = db;
    sqlite3_exec(m_reader, "PRAGMA cache_size=-4000; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
}

void IndexDatabase::closeAll()
{
    if (m_reader != m_db)
        sqlite3_close_v2(m_reader);
    m_reader = nullptr;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_copy.reset();
}

void IndexDatabase::removeFiles()
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_path + QLatin1String(suffix));
}

void IndexDatabase::recreate(Notice why)
{
    {
        QMutexLocker reading(&m_readLock);
        // The file goes: folding its log back into it first would only keep searches waiting.
        if (m_db)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        closeAll();
    }
    // Searches meanwhile find nothing rather than wait for a large file to be freed.
    removeFiles();
    m_damaged = false;
    m_notice = why;
    QMutexLocker reading(&m_readLock);
    openAll();
}

bool IndexDatabase::createSchema()
{
    if (!exec(kCreateFiles))
        return false;
    if (!columnExists(QStringLiteral("files"), QStringLiteral("gen")) && !exec(kAddGen))
        return false;
    // Over a file of many rows the search-order index takes a while: addSearchOrderIndex makes it
    // off the thread that opens the file.
    const bool empty = scalarOn(m_db, "SELECT NOT EXISTS(SELECT 1 FROM files);") == 1;
    return exec(kCreateParentIndex) && (!empty || exec(kCreateOrderIndex)) && exec(kCreateFts)
        && exec(kCreateInsertTrigger) && exec(kCreateDeleteTrigger) && exec(kDropUpdateTrigger)
        && exec(kCreateUpdateTrigger);
}

bool IndexDatabase::columnExists(const QString &table, const QString &column)
{
    Statement stmt(m_db, "PRAGMA table_info(" + table.toUtf8() + ");");
    if (!stmt)
        return false;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt.get(), 1) == SQLITE_NULL)
            continue;
        if (columnText(stmt.get(), 1) == column)
            return true;
    }
    return false;
}

int IndexDatabase::check(int rc)
{
    if (isDamage(rc))
        m_damaged = true;
    return rc;
}

bool IndexDatabase::exec(const char *sql)
{
    return m_db && check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)) == SQLITE_OK;
}

qint64 IndexDatabase::scalar(const char *sql)
{
    QMutexLocker locker(&m_lock);
    Statement stmt(m_db, sql);
    if (stmt && check(sqlite3_step(stmt.get())) == SQLITE_ROW)
        return sqlite3_column_int64(stmt.get(), 0);
    return 0;
}

bool IndexDatabase::inTransaction(const std::function<bool()> &work)
{
    QMutexLocker locker(&m_lock);
    if (!m_db || m_readOnly || !exec("BEGIN;"))
        return false;
    if (work() && exec("COMMIT;"))
        return true;
    if (sqlite3_extended_errcode(m_db) != SQLITE_OK)
        check(sqlite3_extended_errcode(m_db));
    if ((sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_FULL)
        m_diskFull = true;
    exec("ROLLBACK;");
    return false;
}

bool IndexDatabase::runBatch(const char *sql, qsizetype count,
                             const std::function<bool(sqlite3_stmt *, qsizetype)> &bind)
{
    return inTransaction([&] {
        Statement stmt(m_db, sql);
        bool ok = bool(stmt);
        for (qsizetype i = 0; ok && i < count; ++i) {
            ok = bind(stmt.get(), i) && check(stmt.run()) == SQLITE_DONE;
            sqlite3_clear_bindings(stmt.get());
        }
        return ok;
    });
}

bool IndexDatabase::reset()
{
    QMutexLocker locker(&m_lock);
    if (m_readOnly)
        return false;
    recreate(Notice::none);
    return m_db != nullptr;
}

bool IndexDatabase::upsert(const QList<Row> &rows, qint64 generation)
{
    if (rows.isEmpty())
        return true;
    return runBatch(kUpsert, rows.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
        const Row &row = rows[i];
        return bindPath(stmt, 1, row.path) && bindPath(stmt, 2, row.name) && bindText(stmt, 3, row.folded)
            && bindPath(stmt, 4, row.parent) && bindPath(stmt, 5, row.ext)
            && sqlite3_bind_int(stmt, 6, row.isDir ? 1 : 0) == SQLITE_OK
            && sqlite3_bind_double(stmt, 7, row.mtime) == SQLITE_OK
            && sqlite3_bind_int64(stmt, 8, generation) == SQLITE_OK;
    });
}

bool IndexDatabase::syncFolders(const QList<Listing> &listings, qint64 generation, bool fresh,
                                QList<QByteArray> *emptiedRoots)
{
    struct Known {
        qint64 id;
        bool isDir;
        double mtime;
    };
    QList<QByteArray> emptied;
    const bool ok = inTransaction([&] {
        Statement children(m_db, kChildren), insert(m_db, kUpsert), update(m_db, kUpdateEntry),
            removeRow(m_db, kDeleteId), removeTree(m_db, kDeleteSubtree);
        if (!children || !insert || !update || !removeRow || !removeTree)
            return false;
        auto insertEntry = [&](const QByteArray &folder, const Entry &entry) {
            const QString folded = foldSearchKey(readableName(pathFromBytes(entry.name)));
            return insert.bindBytes(1, childBytes(folder, entry.name)) && insert.bindBytes(2, entry.name)
                && insert.bindText(3, folded) && insert.bindBytes(4, folder)
                && insert.bindBytes(5, extension(entry.name))
                && sqlite3_bind_int(insert.get(), 6, entry.isDir ? 1 : 0) == SQLITE_OK
                && sqlite3_bind_double(insert.get(), 7, entry.mtime) == SQLITE_OK
                && sqlite3_bind_int64(insert.get(), 8, generation) == SQLITE_OK && check(insert.run()) == SQLITE_DONE;
        };
        auto removeEntry = [&](const QByteArray &folder, const QByteArray &name, const Known &known) {
            if (known.isDir)
                return bindSubtree(removeTree, 1, childBytes(folder, name)) && check(removeTree.run()) == SQLITE_DONE;
            return sqlite3_bind_int64(removeRow.get(), 1, known.id) == SQLITE_OK
                && check(removeRow.run()) == SQLITE_DONE;
        };
        for (const Listing &listing : listings) {
            QHash<QByteArray, Known> known;
            if (!fresh) {
                if (!children.bindBytes(1, listing.folder))
                    return false;
                int rc;
                while ((rc = sqlite3_step(children.get())) == SQLITE_ROW) {
                    known.insert(columnBytes(children.get(), 1),
                                 {sqlite3_column_int64(children.get(), 0), sqlite3_column_int(children.get(), 2) == 1,
                                  sqlite3_column_double(children.get(), 3)});
                }
                sqlite3_reset(children.get());
                if (check(rc) != SQLITE_DONE)
                    return false;
            }
            if (listing.isRoot && listing.isLast && listing.entries.isEmpty() && listing.allNames.isEmpty()
                && !known.isEmpty()) {
                emptied.append(listing.folder);
                continue;
            }
            for (const Entry &entry : listing.entries) {
                const auto it = known.constFind(entry.name);
                bool written = true;
                if (it == known.cend()) {
                    written = insertEntry(listing.folder, entry);
                } else if (it->isDir != entry.isDir) {
                    // A folder that became a file (or the other way) loses what was below it.
                    written = removeEntry(listing.folder, entry.name, *it) && insertEntry(listing.folder, entry);
                } else if (it->mtime != entry.mtime) {
                    written = sqlite3_bind_int64(update.get(), 1, it->id) == SQLITE_OK
                        && sqlite3_bind_int(update.get(), 2, entry.isDir ? 1 : 0) == SQLITE_OK
                        && sqlite3_bind_double(update.get(), 3, entry.mtime) == SQLITE_OK
                        && sqlite3_bind_int64(update.get(), 4, generation) == SQLITE_OK
                        && check(update.run()) == SQLITE_DONE;
                }
                if (!written)
                    return false;
            }
            if (!listing.isLast || known.isEmpty())
                continue;
            QSet<QByteArray> present;
            for (const Entry &entry : listing.entries)
                present.insert(entry.name);
            for (const QByteArray &name : listing.allNames)
                present.insert(name);
            for (auto it = known.cbegin(); it != known.cend(); ++it) {
                if (!present.contains(it.key()) && !removeEntry(listing.folder, it.key(), it.value()))
                    return false;
            }
        }
        return true;
    });
    if (ok && emptiedRoots)
        *emptiedRoots = emptied;
    return ok;
}

bool IndexDatabase::deleteSubtree(const QString &path)
{
    QMutexLocker locker(&m_lock);
    if (m_readOnly)
        return false;
    Statement stmt(m_db, kDeleteSubtree);
    return stmt && bindSubtree(stmt, 1, pathToBytes(path)) && check(stmt.run()) == SQLITE_DONE;
}

bool IndexDatabase::deleteStale(qint64 generation, const QStringList &roots)
{
    if (roots.isEmpty())
        return true;
    return runBatch(kDeleteStale, roots.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
        const QByteArray root = pathToBytes(roots[i]);
        const QByteArray base = subtreeBase(root);
        return sqlite3_bind_int64(stmt, 1, generation) == SQLITE_OK && bindBytes(stmt, 2, root)
            && bindBytes(stmt, 3, base + '/') && bindBytes(stmt, 4, base + '0');
    });
}

bool IndexDatabase::pruneOutside(const QStringList &roots)
{
    QMutexLocker locker(&m_lock);
    if (!m_db || m_readOnly)
        return false;
    if (roots.isEmpty())
        return exec("DELETE FROM files;");
    QStringList terms(roots.size(), QStringLiteral("(path = ? OR (path >= ? AND path < ?))"));
    Statement stmt(m_db, ("DELETE FROM files WHERE NOT (" + terms.join(QLatin1String(" OR ")) + ");").toUtf8());
    if (!stmt)
        return false;
    for (int k = 0; k < roots.size(); ++k) {
        if (!bindSubtree(stmt, 3 * k + 1, pathToBytes(roots[k])))
            return false;
    }
    return check(stmt.run()) == SQLITE_DONE;
}

QList<IndexDatabase::Hit> IndexDatabase::searchWith(const char *sql, const QByteArray &argument, int limit,
                                                    bool bounded)
{
    QList<Hit> hits;
    Statement stmt(m_reader, sql);
    if (!stmt && sql == kSearchOrdered)
        return searchWith(kSearchSorted, argument, limit, bounded);
    if (!stmt || !stmt.bindBytes(1, argument) || sqlite3_bind_int(stmt.get(), 2, limit) != SQLITE_OK)
        return hits;
    hits.reserve(std::min(limit, 512));
    // A bounded scan is interrupted when its time is spent; the rows stepped so far stand.
    struct Budget {
        QElapsedTimer elapsed;
        qint64 ms;
    } budget{{}, m_shortQueryBudget.count()};
    budget.elapsed.start();
    if (bounded) {
        sqlite3_progress_handler(
            m_reader, kBudgetCheckInstructions,
            [](void *data) {
                const auto *b = static_cast<const Budget *>(data);
                return b->elapsed.elapsed() >= b->ms ? 1 : 0;
            },
            &budget);
    }
    const auto unbound = qScopeGuard([&] {
        if (bounded)
            sqlite3_progress_handler(m_reader, 0, nullptr, nullptr);
    });
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL)
            continue;
        hits.append({columnPath(stmt.get(), 0), columnPath(stmt.get(), 1), columnPath(stmt.get(), 2),
                     sqlite3_column_int64(stmt.get(), 3) == 1});
    }
    check(rc);
    return hits;
}

std::optional<QList<IndexDatabase::Hit>> IndexDatabase::searchFewMatches(const QString &query, int limit, int atMost)
{
    QList<qint64> ids;
    {
        Statement stmt(m_reader, kMatchingIds);
        if (!stmt || !stmt.bindBytes(1, trigramCover(query)) || sqlite3_bind_int(stmt.get(), 2, atMost) != SQLITE_OK)
            return QList<Hit>();
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            ids.append(sqlite3_column_int64(stmt.get(), 0));
        if (check(rc) != SQLITE_DONE)
            return QList<Hit>();
    }
    if (ids.size() >= atMost)
        return std::nullopt;
    // Folders first, then shorter names, then the order rows were added: the ids come ascending.
    struct Found {
        Hit hit;
        qint64 length;
    };
    QList<Found> found;
    found.reserve(ids.size());
    Statement row(m_reader, kRowById);
    if (!row || !row.bindBytes(2, query.toUtf8()))
        return QList<Hit>();
    for (const qint64 id : std::as_const(ids)) {
        sqlite3_bind_int64(row.get(), 1, id);
        if (check(sqlite3_step(row.get())) == SQLITE_ROW && sqlite3_column_type(row.get(), 0) != SQLITE_NULL) {
            found.append({{columnPath(row.get(), 0), columnPath(row.get(), 1), columnPath(row.get(), 2),
                           sqlite3_column_int64(row.get(), 3) == 1},
                          sqlite3_column_int64(row.get(), 4)});
        }
        sqlite3_reset(row.get());
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.hit.isDir != b.hit.isDir ? a.hit.isDir : a.length < b.length;
    });
    QList<Hit> hits;
    hits.reserve(std::min<qsizetype>(limit, found.size()));
    for (qsizetype i = 0; i < found.size() && i < limit; ++i)
        hits.append(std::move(found[i].hit));
    return hits;
}

QList<IndexDatabase::Hit> IndexDatabase::search(const QString &foldedQuery, qint64 limit)
{
    const int boundLimit = int(std::clamp<qint64>(limit, 0, INT_MAX));
    if (foldedQuery.isEmpty() || boundLimit == 0)
        return {};
    QMutexLocker locker(&m_readLock);
    if (!m_reader)
        return {};
    // One snapshot for the whole search: the statements agree, and the log's read lock is taken
    // once instead of for every row looked up.
    sqlite3_exec(m_reader, "BEGIN;", nullptr, nullptr, nullptr);
    const auto endRead = qScopeGuard([this] { sqlite3_exec(m_reader, "COMMIT;", nullptr, nullptr, nullptr); });
    const QByteArray query = foldedQuery.toUtf8();
    // Trigrams need three characters; a common text is quicker found in search order.
    if (graphemeCount(foldedQuery) < 3)
        return searchWith(kSearchOrdered, query, boundLimit, true);
    const qint64 rows = scalarOn(m_reader, "SELECT IFNULL(MAX(id), 0) FROM files;");
    if (auto few = searchFewMatches(foldedQuery, boundLimit, commonQueryThreshold(boundLimit, rows)))
        return *few;
    return searchWith(kSearchOrdered, query, boundLimit);
}

qint64 IndexDatabase::count()
{
    return scalar("SELECT COUNT(*) FROM files;");
}

qint64 IndexDatabase::maxGen()
{
    return scalar("SELECT IFNULL(MAX(gen),0) FROM files;");
}

bool IndexDatabase::hasChildren(const QString &folder)
{
    QMutexLocker locker(&m_lock);
    Statement stmt(m_db, kHasChildren);
    return stmt && stmt.bindPath(1, folder) && check(sqlite3_step(stmt.get())) == SQLITE_ROW;
}

void IndexDatabase::releaseMemory()
{
    QMutexLocker locker(&m_lock);
    if (m_db)
        sqlite3_db_release_memory(m_db);
    QMutexLocker reading(&m_readLock);
    if (m_reader)
        sqlite3_db_release_memory(m_reader);
}

void IndexDatabase::addSearchOrderIndex()
{
    QMutexLocker locker(&m_lock);
    if (m_db && !m_readOnly)
        exec(kCreateOrderIndex);
}

void IndexDatabase::mergeSearchSegments(bool all)
{
    QMutexLocker locker(&m_lock);
    if (!m_db || m_readOnly)
        return;
    if (all) {
        exec(kMergeAll);
        return;
    }
    // Each step is a transaction of its own, so searches read between steps.
    QElapsedTimer elapsed;
    elapsed.start();
    if (!exec(kMergeBegin))
        return;
    while (elapsed.elapsed() < kMergeBudgetMs) {
        const qint64 before = sqlite3_total_changes64(m_db);
        if (!exec(kMergeStep) || sqlite3_total_changes64(m_db) == before)
            break; // nothing left to merge
    }
}

void IndexDatabase::checkpoint()
{
    QMutexLocker locker(&m_lock);
    if (m_db && !m_readOnly)
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

IndexDatabase::Notice IndexDatabase::checkHealth()
{
    QMutexLocker locker(&m_lock);
    if (!m_readOnly) {
        int moved = 0;
        if (m_damaged)
            recreate(Notice::recreatedDamaged);
        else if (m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
            recreate(Notice::recreatedDeleted);
    }
    return std::exchange(m_notice, Notice::none);
}

bool IndexDatabase::hasRoom() const
{
    return hasRoomFor(m_path);
}

bool IndexDatabase::reopenWhenWritable()
{
    QMutexLocker locker(&m_lock);
    if (m_access == Access::readOnly)
        return false;
    if (!hasRoomFor(m_path))
        return false;
    m_diskFull = false;
    if (!m_readOnly)
        return true;
    QMutexLocker reading(&m_readLock);
    closeAll();
    openAll();
    return m_db && !m_readOnly;
}

qint64 IndexDatabase::sizeOnDisk(const QString &filePath)
{
    qint64 total = 0;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QFileInfo info(filePath + QLatin1String(suffix));
        if (info.exists())
            total += info.size();
    }
    return total;
}

} // namespace qb
