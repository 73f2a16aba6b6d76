#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qb::indexsql {
class Statement;
}

namespace qb {

// The persistent file-name index: one SQLite file with a table of paths and a trigram
// full-text table over their folded names, kept in step by triggers. Callers hand in rows,
// generations, roots and queries already in final form.
//
// Writes go through one connection under one lock; searches go through a second, read-only
// connection under their own lock, so with the write-ahead log a search never waits for a write
// batch. Paths, names and parents are stored as the file system's bytes (see pathFromBytes), so
// a stored path always opens its file; only the folded key is lossy.
//
// A file that is not a database or is corrupt, at open or later, is removed with its "-wal" and
// "-shm" files and made anew; a file that cannot be written is opened read only and keeps
// answering searches; a file deleted or replaced while open is noticed by checkHealth. A database
// that cannot be opened at all makes every call a no-op.
class IndexDatabase final
{
    Q_DISABLE_COPY_MOVE(IndexDatabase)
public:
    struct Row {
        QString path;
        QString name;
        QString folded;
        QString parent;
        QString ext; // empty when the name has none
        bool isDir = false;
        double mtime = 0; // seconds since 1970; 0 when unknown
    };

    struct Hit {
        QString path;
        QString name;
        QString parent;
        bool isDir = false;
    };

    // One entry of a folder as read from the disk.
    struct Entry {
        QByteArray name;
        bool isDir = false;
        double mtime = 0;
    };
    // A folder's entries, or one piece of them. The rows of the folder's children are brought in
    // line with it: new names are added, changed ones rewritten and, on the last piece, names no
    // longer there removed with everything below them.
    struct Listing {
        QByteArray folder;
        QList<Entry> entries;
        bool isRoot = false;
        bool isLast = true;
        // Every name of the folder; filled only on the last piece of a folder read in pieces.
        QList<QByteArray> allNames;
    };

    enum class Access { readWrite, readOnly };
    // What happened to the file behind the manager's back, reported once.
    enum class Notice { none, recreatedDamaged, recreatedDeleted };

    // "index.sqlite" in indexDataFolder(), the folder created when missing.
    IndexDatabase();
    // A database at a path of the caller's choosing (benchmarks, tests). readOnly opens it as a
    // file this process may not write (the way a test shows it while running as root).
    explicit IndexDatabase(const QString &filePath, Access access = Access::readWrite);
    ~IndexDatabase();

    QString filePath() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }
    // Open but refusing every write: searches still work.
    bool isReadOnly() const { return m_readOnly; }
    // The disk had no room to open the file for writing (then it is open read only), or a write
    // failed for want of room.
    bool isDiskFull() const { return m_diskFull; }
    // Whether the file's disk has room to open it for writing (a read-only disk is not full).
    bool hasRoom() const;
    // Opens the file for writing again once its disk has room; true when it now takes writes.
    bool reopenWhenWritable();

    // Removes the file with its companions and makes an empty index; false when read only.
    bool reset();
    // One transaction; false (and nothing written) when BEGIN, a row or COMMIT failed. A row
    // already there with the same fields is left as it is, its generation too.
    bool upsert(const QList<Row> &rows, qint64 generation);
    // One transaction over the listings (see Listing). A root listed empty while rows below it
    // exist is left alone and named in `emptiedRoots`: an emptied mount point or share is far
    // more likely than a user deleting everything. With `fresh`, the caller knows no row exists
    // below these folders (a rebuild) and rows are only added.
    bool syncFolders(const QList<Listing> &listings, qint64 generation, bool fresh, QList<QByteArray> *emptiedRoots);
    // Each path with everything below it, in one transaction.
    bool deleteSubtrees(const QStringList &paths);
    // One transaction deleting rows under the roots older than the generation; false (and
    // nothing deleted) on any failure.
    bool deleteStale(qint64 generation, const QStringList &roots);
    bool pruneOutside(const QStringList &roots);
    // Folders first, then shorter names, then the order rows were added; at most `limit` rows.
    // A query of one or two characters has no trigram to look up and scans the names in search
    // order: it stops after kShortQueryBudget with the hits found so far, which are the first
    // ones in that order. Such a query is a start of typing; the next character is quick.
    QList<Hit> search(const QString &foldedQuery, qint64 limit);
    static constexpr std::chrono::milliseconds kShortQueryBudget{40};
    // Tests.
    void setShortQueryBudget(std::chrono::milliseconds budget) { m_shortQueryBudget = budget; }
    // The rows in the file: counted once, then followed through every write of this object (a
    // count reads the whole table). A write by another connection has it counted again.
    qint64 count();
    bool isEmpty();
    // The highest generation found in the file when first asked, raised by every write since
    // (removing rows never lowers it).
    qint64 maxGen();
    // True when a row lies directly below the folder.
    bool hasChildren(const QString &folder);
    void releaseMemory();
    // A file of an older version that holds rows gets the search-order and children indexes here
    // rather than at open (until then searches sort their matches and syncs read the table's
    // rows); new and empty files have them from the start.
    void addSearchOrderIndex();
    // Merges the full-text index's segments into one at once: a search looks its trigrams up in
    // each segment.
    void mergeSearchSegments();
    // One short step of that merge, a transaction of its own: `begin` starts merging every
    // segment into one, later steps go on with it. True while there is more to merge.
    bool mergeSearchSegmentsStep(bool begin);
    // Folds the write-ahead log back into the file after a run: a long log slows every read.
    void checkpoint();
    // Pages the log holds before a commit folds it back on its own (40 MB of 4 KB pages).
    static constexpr int kLogFoldPages = 10000;
    // Makes the file anew when it was found damaged in use, or deleted or replaced on disk.
    // Returns (once) what was done, also for a damaged file replaced when it was opened.
    Notice checkHealth();
    qint64 sizeOnDisk() const { return sizeOnDisk(m_path); }
    // The database file and its "-wal" and "-shm" companions, in bytes; missing ones add 0.
    static qint64 sizeOnDisk(const QString &filePath);

private:
    enum class Opened { ok, damaged, failed };
    void openAll();
    Opened openWriter();
    void openReader();
    void openWithoutSharedMemory();
    void closeAll();
    void recreate(Notice why);
    void removeFiles();
    bool createSchema();
    bool columnExists(const QString &table, const QString &column);
    bool exec(const char *sql);
    int check(int rc);
    qint64 scalar(const char *sql);
    bool inTransaction(const std::function<bool()> &work);
    void noteGeneration(qint64 generation);
    qint64 totalChanges();
    // A stored child of a folder as a sync compares it.
    struct StoredChild {
        qint64 id = 0;
        bool isDir = false;
        double mtime = 0;
    };
    // One folder's listing matched with its stored children.
    struct FolderMatch {
        std::vector<std::optional<StoredChild>> stored; // for each entry of the listing
        std::vector<std::pair<QByteArray, StoredChild>> gone; // stored, no longer in the folder
        qint64 storedCount = 0;
        std::vector<qsizetype> order; // the entries by name
        std::vector<QByteArray> others; // the names of a folder's earlier pieces, by name
        void clear(qsizetype entries);
    };
    bool matchStoredChildren(indexsql::Statement &children, const Listing &listing, FolderMatch &match);
    // What a statement does to the number of rows, for the running count.
    enum class Effect { adds, removes };
    // Steps a statement of that effect and makes it ready for the next bindings.
    int runCounted(sqlite3_stmt *stmt, Effect effect);
    // The same for a statement that is a transaction of its own.
    int runAlone(sqlite3_stmt *stmt, Effect effect);
    bool runBatch(const char *sql, Effect effect, qsizetype count,
                  const std::function<bool(sqlite3_stmt *, qsizetype)> &bind);
    QList<Hit> searchWith(const char *sql, const QByteArray &argument, int limit, bool bounded = false);
    // The trigram matches sorted here, when there are fewer than `atMost`; none when there are
    // more (then an ordered scan finds `limit` of them sooner). `rows` is the highest row id.
    std::optional<QList<Hit>> searchFewMatches(const QString &query, int limit, qint64 rows, int atMost);
    std::optional<QList<qint64>> candidateIds(const QString &query, qint64 rows, int atMost);
    std::optional<QList<qint64>> matchingIds(indexsql::Statement &stmt, const QByteArray &match, int atMost);

    QString m_path;
    Access m_access = Access::readWrite;
    sqlite3 *m_db = nullptr; // writes, counts and schema
    sqlite3 *m_reader = nullptr; // searches
    bool m_readOnly = false;
    std::atomic<bool> m_diskFull{false};
    std::unique_ptr<QTemporaryDir> m_copy; // a private copy, read when the log cannot be read in place
    Notice m_notice = Notice::none;
    std::atomic<bool> m_damaged{false};
    QMutex m_lock;
    QMutex m_readLock;
    std::chrono::milliseconds m_shortQueryBudget = kShortQueryBudget;
    std::optional<qint64> m_maxGen; // under m_lock; none until read from the file
    // Under m_lock: the running count, none until counted; the file's data version it was
    // counted at (other connections' commits change it); rows added less rows removed by the
    // open transaction, added to the count when it commits.
    std::optional<qint64> m_rows;
    qint64 m_rowsVersion = 0;
    qint64 m_rowDelta = 0;
};

} // namespace qb
