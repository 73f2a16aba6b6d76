#include "IndexDatabase.h"

#include "IndexPaths.h"
#include "IndexSql.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qb {
using namespace indexsql;
namespace {

const char *const kCreateFiles
    = "CREATE TABLE IF NOT EXISTS files(\n  id INTEGER PRIMARY KEY,\n  path TEXT UNIQUE NOT NULL,\n"
      "  name TEXT NOT NULL,\n  folded TEXT NOT NULL,\n  parent TEXT NOT NULL,\n  ext TEXT,\n"
      "  is_dir INTEGER NOT NULL,\n  mtime REAL,\n  gen INTEGER NOT NULL DEFAULT 0\n);";
const char *const kAddGen = "ALTER TABLE files ADD COLUMN gen INTEGER NOT NULL DEFAULT 0;";
const char *const kCreateParentIndex = "CREATE INDEX IF NOT EXISTS idx_parent ON files(parent);";
// A folder's rows as a sync compares them, read from the index alone: a sync that finds nothing
// changed then never reads the table's rows, which hold the long paths.
const char *const kCreateChildrenIndex
    = "CREATE INDEX IF NOT EXISTS idx_children ON files(parent, name, is_dir, mtime);";
const char *const kDropParentIndex = "DROP INDEX IF EXISTS idx_parent;";
const char *const kHasChildrenIndex = "SELECT count(*) FROM sqlite_master WHERE name = 'idx_children';";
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
// Rows in search order, so a search for a common text stops after `limit` matches instead of
// sorting every one of them; it holds the folded key, so the rows passed over are never read.
const char *const kCreateOrderIndex
    = "CREATE INDEX IF NOT EXISTS idx_order ON files(is_dir DESC, length(name), id, folded);";
const char *const kHasChildren = "SELECT 1 FROM files WHERE parent = ? LIMIT 1;";
// Each search looks its trigrams up in every segment of the full-text index, so the segments
// are merged into one: at once after a run that wrote the whole index, else in steps of a few
// pages each.
const char *const kMergeAll = "INSERT INTO files_fts(files_fts) VALUES('optimize');";
// A negative count begins merging every segment into one, a positive one goes on with it.
const char *const kMergeBegin = "INSERT INTO files_fts(files_fts, rank) VALUES('merge', -128);";
const char *const kMergeStep = "INSERT INTO files_fts(files_fts, rank) VALUES('merge', 128);";

bool isDamage(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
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
        // A sync writes many small transactions; folding the log back every 40 MB rather than
        // every 4 MB copies a page rewritten by several of them once. The run's end folds it.
        const QByteArray fold = "PRAGMA wal_autocheckpoint=" + QByteArray::number(kLogFoldPages) + ';';
        exec(fold.constData());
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
    m_maxGen.reset();
    m_rows.reset();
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
    // Over a file of many rows the search-order and children indexes take a while:
    // addSearchOrderIndex makes them off the thread that opens the file.
    const bool empty = scalarOn(m_db, "SELECT NOT EXISTS(SELECT 1 FROM files);") == 1;
    if (empty)
        m_maxGen = 0;
    const bool parentIndexed = empty ? exec(kCreateChildrenIndex) && exec(kDropParentIndex) && exec(kCreateOrderIndex)
                                     : scalarOn(m_db, kHasChildrenIndex) == 1 || exec(kCreateParentIndex);
    return parentIndexed && exec(kCreateFts) && exec(kCreateInsertTrigger) && exec(kCreateDeleteTrigger)
        && exec(kDropUpdateTrigger) && exec(kCreateUpdateTrigger);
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
    m_rowDelta = 0;
    if (work() && exec("COMMIT;")) {
        if (m_rows)
            *m_rows += m_rowDelta;
        return true;
    }
    if (sqlite3_extended_errcode(m_db) != SQLITE_OK)
        check(sqlite3_extended_errcode(m_db));
    if ((sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_FULL)
        m_diskFull = true;
    exec("ROLLBACK;");
    return false;
}

bool IndexDatabase::runBatch(const char *sql, Effect effect, qsizetype count,
                             const std::function<bool(sqlite3_stmt *, qsizetype)> &bind)
{
    return inTransaction([&] {
        Statement stmt(m_db, sql);
        bool ok = bool(stmt);
        for (qsizetype i = 0; ok && i < count; ++i) {
            ok = bind(stmt.get(), i) && runCounted(stmt.get(), effect) == SQLITE_DONE;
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

qint64 IndexDatabase::count()
{
    QMutexLocker locker(&m_lock);
    if (!m_db)
        return 0;
    const qint64 version = scalarOn(m_db, "PRAGMA data_version;");
    if (m_rows && version == m_rowsVersion)
        return *m_rows;
    Statement stmt(m_db, "SELECT COUNT(*) FROM files;");
    if (!stmt || check(sqlite3_step(stmt.get())) != SQLITE_ROW)
        return 0;
    m_rows = sqlite3_column_int64(stmt.get(), 0);
    m_rowsVersion = version;
    return *m_rows;
}

int IndexDatabase::runCounted(sqlite3_stmt *stmt, Effect effect)
{
    // An upsert that updated a row leaves the last inserted rowid alone; rows added by triggers
    // into the full-text index do not count in either figure.
    if (effect == Effect::adds)
        sqlite3_set_last_insert_rowid(m_db, 0);
    const int rc = check(sqlite3_step(stmt));
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) {
        if (effect == Effect::adds)
            m_rowDelta += sqlite3_last_insert_rowid(m_db) != 0 ? 1 : 0;
        else
            m_rowDelta -= sqlite3_changes64(m_db);
    }
    return rc;
}

int IndexDatabase::runAlone(sqlite3_stmt *stmt, Effect effect)
{
    m_rowDelta = 0;
    const int rc = runCounted(stmt, effect);
    if (rc == SQLITE_DONE && m_rows)
        *m_rows += m_rowDelta;
    return rc;
}

bool IndexDatabase::isEmpty()
{
    return scalar("SELECT NOT EXISTS(SELECT 1 FROM files);") == 1;
}

qint64 IndexDatabase::maxGen()
{
    {
        QMutexLocker locker(&m_lock);
        if (m_maxGen)
            return *m_maxGen;
    }
    // The table has no index on the generation: read it once, then follow the writes.
    const qint64 found = scalar("SELECT IFNULL(MAX(gen),0) FROM files;");
    QMutexLocker locker(&m_lock);
    if (m_db && !m_maxGen)
        m_maxGen = found;
    return m_maxGen.value_or(found);
}

void IndexDatabase::noteGeneration(qint64 generation)
{
    QMutexLocker locker(&m_lock);
    if (m_maxGen)
        m_maxGen = std::max(*m_maxGen, generation);
}

qint64 IndexDatabase::totalChanges()
{
    QMutexLocker locker(&m_lock);
    return m_db ? sqlite3_total_changes64(m_db) : 0;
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
    if (m_db && !m_readOnly && exec(kCreateOrderIndex) && exec(kCreateChildrenIndex))
        exec(kDropParentIndex);
}

void IndexDatabase::mergeSearchSegments()
{
    QMutexLocker locker(&m_lock);
    if (m_db && !m_readOnly)
        exec(kMergeAll);
}

bool IndexDatabase::mergeSearchSegmentsStep(bool begin)
{
    QMutexLocker locker(&m_lock);
    if (!m_db || m_readOnly)
        return false;
    // The command itself counts one change; a step that merged something counts more.
    const qint64 before = sqlite3_total_changes64(m_db);
    return exec(begin ? kMergeBegin : kMergeStep) && sqlite3_total_changes64(m_db) - before >= 2;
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
