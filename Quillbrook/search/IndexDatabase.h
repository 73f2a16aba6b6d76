#pragma once

#include <QList>
#include <QMutex>
#include <functional>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qb {

// The persistent file-name index: one SQLite file with a table of paths and a trigram
// full-text table over their folded names, kept in step by triggers. Callers hand in rows,
// generations, roots and queries already in final form. Every statement after construction
// runs under one lock. A database that cannot be opened makes every call a no-op.
class IndexDatabase final
{
    Q_DISABLE_COPY_MOVE(IndexDatabase)
public:
    struct Row {
        QString path;
        QString name;
        QString folded;
        QString parent;
        QString ext;    // empty when the name has none
        bool isDir = false;
        double mtime = 0; // seconds since 1970; 0 when unknown
    };

    struct Hit {
        QString path;
        QString name;
        QString parent;
        bool isDir = false;
    };

    // "index.sqlite" in indexDataFolder(), the folder created when missing.
    IndexDatabase();
    // A database at a path of the caller's choosing (benchmarks).
    explicit IndexDatabase(const QString &filePath);
    ~IndexDatabase();

    QString filePath() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }

    void reset();
    // One transaction; false (and nothing written) when BEGIN, a row or COMMIT failed.
    bool upsert(const QList<Row> &rows, qint64 generation);
    bool deleteSubtree(const QString &path);
    // One transaction deleting rows under the roots older than the generation; false (and
    // nothing deleted) on any failure.
    bool deleteStale(qint64 generation, const QStringList &roots);
    bool pruneOutside(const QStringList &roots);
    QList<Hit> search(const QString &foldedQuery, qint64 limit);
    qint64 count();
    qint64 maxGen();
    void releaseMemory();
    qint64 sizeOnDisk() const { return sizeOnDisk(m_path); }
    // The database file and its "-wal" and "-shm" companions, in bytes; missing ones add 0.
    static qint64 sizeOnDisk(const QString &filePath);

private:
    void open();
    bool createSchema();
    bool columnExists(const QString &table, const QString &column);
    bool exec(const char *sql);
    qint64 scalar(const char *sql);
    bool runBatch(const char *sql, qsizetype count, const std::function<bool(sqlite3_stmt *, qsizetype)> &bind);

    QString m_path;
    sqlite3 *m_db = nullptr;
    QMutex m_lock;
};

} // namespace qb
