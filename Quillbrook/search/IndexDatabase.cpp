#include "IndexDatabase.h"

#include "IndexPaths.h"
#include "SearchKey.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>
#include <climits>
#include <sqlite3.h>

namespace qb {
namespace {

const char *const kCreateFiles =
    "CREATE TABLE IF NOT EXISTS files(\n  id INTEGER PRIMARY KEY,\n  path TEXT UNIQUE NOT NULL,\n"
    "  name TEXT NOT NULL,\n  folded TEXT NOT NULL,\n  parent TEXT NOT NULL,\n  ext TEXT,\n"
    "  is_dir INTEGER NOT NULL,\n  mtime REAL,\n  gen INTEGER NOT NULL DEFAULT 0\n);";
const char *const kAddGen = "ALTER TABLE files ADD COLUMN gen INTEGER NOT NULL DEFAULT 0;";
const char *const kCreateParentIndex = "CREATE INDEX IF NOT EXISTS idx_parent ON files(parent);";
const char *const kCreateFts =
    "CREATE VIRTUAL TABLE IF NOT EXISTS files_fts USING fts5(\n"
    "  folded, content='files', content_rowid='id', tokenize='trigram'\n);";
const char *const kCreateInsertTrigger =
    "CREATE TRIGGER IF NOT EXISTS files_ai AFTER INSERT ON files BEGIN\n"
    "  INSERT INTO files_fts(rowid, folded) VALUES (new.id, new.folded);\nEND;";
const char *const kCreateDeleteTrigger =
    "CREATE TRIGGER IF NOT EXISTS files_ad AFTER DELETE ON files BEGIN\n"
    "  INSERT INTO files_fts(files_fts, rowid, folded) VALUES('delete', old.id, old.folded);\nEND;";
const char *const kDropUpdateTrigger = "DROP TRIGGER IF EXISTS files_au;";
const char *const kCreateUpdateTrigger =
    "CREATE TRIGGER files_au AFTER UPDATE OF folded ON files\n"
    "WHEN old.folded <> new.folded BEGIN\n"
    "  INSERT INTO files_fts(files_fts, rowid, folded) VALUES('delete', old.id, old.folded);\n"
    "  INSERT INTO files_fts(rowid, folded) VALUES (new.id, new.folded);\nEND;";
const char *const kUpsert =
    "INSERT INTO files(path,name,folded,parent,ext,is_dir,mtime,gen)\nVALUES(?,?,?,?,?,?,?,?)\n"
    "ON CONFLICT(path) DO UPDATE SET\n"
    "  name=excluded.name, folded=excluded.folded, parent=excluded.parent,\n"
    "  ext=excluded.ext, is_dir=excluded.is_dir, mtime=excluded.mtime, gen=excluded.gen;";
const char *const kDeleteSubtree = "DELETE FROM files WHERE path = ?1 OR (path >= ?2 AND path < ?3);";
const char *const kDeleteStale =
    "DELETE FROM files WHERE gen < ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4));";
const char *const kSearchLike =
    "SELECT path, name, parent, is_dir FROM files\nWHERE folded LIKE ? ESCAPE '\\'\n"
    "ORDER BY is_dir DESC, length(name) ASC\nLIMIT ?;";
const char *const kSearchMatch =
    "SELECT f.path, f.name, f.parent, f.is_dir\nFROM files_fts JOIN files f ON f.id = files_fts.rowid\n"
    "WHERE files_fts MATCH ?\nORDER BY f.is_dir DESC, length(f.name) ASC\nLIMIT ?;";

// Binds a text as UTF-8; SQLite keeps its own copy.
bool bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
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

private:
    sqlite3_stmt *m_stmt = nullptr;
};

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

// The half-open byte range [base + "/", base + "0") holds exactly the paths below base;
// "0" is the character right after "/".
QString subtreeBase(const QString &root)
{
    return root == QLatin1String("/") ? QString() : root;
}

QString likePattern(QString query)
{
    query.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    query.replace(QLatin1String("%"), QLatin1String("\\%"));
    query.replace(QLatin1String("_"), QLatin1String("\\_"));
    return QLatin1Char('%') + query + QLatin1Char('%');
}

QString ftsPhrase(QString query)
{
    query.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + query + QLatin1Char('"');
}

} // namespace

IndexDatabase::IndexDatabase()
    : IndexDatabase(indexDataFolder() + QStringLiteral("/index.sqlite"))
{
}

IndexDatabase::IndexDatabase(const QString &filePath)
    : m_path(filePath)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    open();
    if (m_db && !createSchema()) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

IndexDatabase::~IndexDatabase()
{
    sqlite3_close_v2(m_db);
}

void IndexDatabase::open()
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open still hands back a handle that must be closed.
        sqlite3_close_v2(db);
        return;
    }
    m_db = db;
    // A pragma that fails leaves a slower but working connection.
    exec("PRAGMA journal_mode=WAL;");
    exec("PRAGMA synchronous=NORMAL;");
    exec("PRAGMA cache_size=-4000;");
    exec("PRAGMA mmap_size=0;");
    exec("PRAGMA temp_store=DEFAULT;");
    exec("PRAGMA journal_size_limit=8388608;");
}

bool IndexDatabase::createSchema()
{
    if (!exec(kCreateFiles))
        return false;
    if (!columnExists(QStringLiteral("files"), QStringLiteral("gen")) && !exec(kAddGen))
        return false;
    return exec(kCreateParentIndex) && exec(kCreateFts) && exec(kCreateInsertTrigger)
        && exec(kCreateDeleteTrigger) && exec(kDropUpdateTrigger) && exec(kCreateUpdateTrigger);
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

bool IndexDatabase::exec(const char *sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 IndexDatabase::scalar(const char *sql)
{
    QMutexLocker locker(&m_lock);
    Statement stmt(m_db, sql);
    if (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
        return sqlite3_column_int64(stmt.get(), 0);
    return 0;
}

bool IndexDatabase::runBatch(const char *sql, qsizetype count,
                             const std::function<bool(sqlite3_stmt *, qsizetype)> &bind)
{
    QMutexLocker locker(&m_lock);
    if (!m_db || !exec("BEGIN;"))
        return false;
    bool ok = true;
    {
        Statement stmt(m_db, sql);
        ok = bool(stmt);
        for (qsizetype i = 0; ok && i < count; ++i) {
            ok = bind(stmt.get(), i) && sqlite3_step(stmt.get()) == SQLITE_DONE;
            sqlite3_reset(stmt.get());
            sqlite3_clear_bindings(stmt.get());
        }
    }
    if (ok && exec("COMMIT;"))
        return true;
    exec("ROLLBACK;");
    return false;
}

void IndexDatabase::reset()
{
    QMutexLocker locker(&m_lock);
    if (!m_db)
        return;
    exec("DROP TRIGGER IF EXISTS files_ai;");
    exec("DROP TRIGGER IF EXISTS files_ad;");
    exec("DROP TRIGGER IF EXISTS files_au;");
    exec("DROP TABLE IF EXISTS files_fts;");
    exec("DROP TABLE IF EXISTS files;");
    createSchema();
    exec("VACUUM;");
}

bool IndexDatabase::upsert(const QList<Row> &rows, qint64 generation)
{
    if (rows.isEmpty())
        return true;
    return runBatch(kUpsert, rows.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
        const Row &row = rows[i];
        return bindText(stmt, 1, row.path) && bindText(stmt, 2, row.name) && bindText(stmt, 3, row.folded)
            && bindText(stmt, 4, row.parent) && bindText(stmt, 5, row.ext)
            && sqlite3_bind_int(stmt, 6, row.isDir ? 1 : 0) == SQLITE_OK
            && sqlite3_bind_double(stmt, 7, row.mtime) == SQLITE_OK
            && sqlite3_bind_int64(stmt, 8, generation) == SQLITE_OK;
    });
}

bool IndexDatabase::deleteSubtree(const QString &path)
{
    QMutexLocker locker(&m_lock);
    Statement stmt(m_db, kDeleteSubtree);
    return stmt && stmt.bindText(1, path) && stmt.bindText(2, path + QLatin1Char('/'))
        && stmt.bindText(3, path + QLatin1Char('0')) && sqlite3_step(stmt.get()) == SQLITE_DONE;
}

bool IndexDatabase::deleteStale(qint64 generation, const QStringList &roots)
{
    if (roots.isEmpty())
        return true;
    return runBatch(kDeleteStale, roots.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
        const QString base = subtreeBase(roots[i]);
        return sqlite3_bind_int64(stmt, 1, generation) == SQLITE_OK && bindText(stmt, 2, roots[i])
            && bindText(stmt, 3, base + QLatin1Char('/')) && bindText(stmt, 4, base + QLatin1Char('0'));
    });
}

bool IndexDatabase::pruneOutside(const QStringList &roots)
{
    QMutexLocker locker(&m_lock);
    if (!m_db)
        return false;
    if (roots.isEmpty())
        return exec("DELETE FROM files;");
    QStringList terms(roots.size(), QStringLiteral("(path = ? OR (path >= ? AND path < ?))"));
    Statement stmt(m_db, ("DELETE FROM files WHERE NOT (" + terms.join(QLatin1String(" OR ")) + ");").toUtf8());
    if (!stmt)
        return false;
    for (int k = 0; k < roots.size(); ++k) {
        const QString base = subtreeBase(roots[k]);
        if (!stmt.bindText(3 * k + 1, roots[k]) || !stmt.bindText(3 * k + 2, base + QLatin1Char('/'))
            || !stmt.bindText(3 * k + 3, base + QLatin1Char('0')))
            return false;
    }
    return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

QList<IndexDatabase::Hit> IndexDatabase::search(const QString &foldedQuery, qint64 limit)
{
    QList<Hit> hits;
    if (foldedQuery.isEmpty())
        return hits;
    QMutexLocker locker(&m_lock);
    const bool shortQuery = graphemeCount(foldedQuery) < 3;
    Statement stmt(m_db, shortQuery ? kSearchLike : kSearchMatch);
    const int boundLimit = int(std::clamp<qint64>(limit, 0, INT_MAX));
    if (!stmt || !stmt.bindText(1, shortQuery ? likePattern(foldedQuery) : ftsPhrase(foldedQuery))
        || sqlite3_bind_int(stmt.get(), 2, boundLimit) != SQLITE_OK)
        return hits;
    hits.reserve(std::min(boundLimit, 512));
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL)
            continue;
        hits.append({columnText(stmt.get(), 0), columnText(stmt.get(), 1), columnText(stmt.get(), 2),
                     sqlite3_column_int64(stmt.get(), 3) == 1});
    }
    return hits;
}

qint64 IndexDatabase::count()
{
    return scalar("SELECT COUNT(*) FROM files;");
}

qint64 IndexDatabase::maxGen()
{
    return scalar("SELECT IFNULL(MAX(gen),0) FROM files;");
}

void IndexDatabase::releaseMemory()
{
    QMutexLocker locker(&m_lock);
    if (m_db)
        sqlite3_db_release_memory(m_db);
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
