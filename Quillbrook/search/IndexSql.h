#pragma once

#include "IndexPaths.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

// SQLite helpers shared by the index database's files.
namespace qb::indexsql {

inline qint64 scalarOn(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

inline bool bindBytes(sqlite3_stmt *stmt, int index, const QByteArray &bytes)
{
    return sqlite3_bind_text(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Binds a text as UTF-8; SQLite keeps its own copy.
inline bool bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    return bindBytes(stmt, index, text.toUtf8());
}

// Binds a path or name as the file system's bytes.
inline bool bindPath(sqlite3_stmt *stmt, int index, const QString &path)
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

    bool bindText(int index, const QString &text) { return indexsql::bindText(m_stmt, index, text); }
    bool bindPath(int index, const QString &path) { return indexsql::bindPath(m_stmt, index, path); }
    bool bindBytes(int index, const QByteArray &bytes) { return indexsql::bindBytes(m_stmt, index, bytes); }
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

inline QByteArray columnBytes(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QByteArray(text, sqlite3_column_bytes(stmt, column)) : QByteArray();
}

inline QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

inline QString columnPath(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? pathFromBytes(QByteArrayView(text, sqlite3_column_bytes(stmt, column))) : QString();
}

// The half-open byte range [base + "/", base + "0") holds exactly the paths below base;
// "0" is the byte right after "/".
inline QByteArray subtreeBase(const QByteArray &root)
{
    return root == "/" ? QByteArray() : root;
}

inline bool bindSubtree(Statement &stmt, int first, const QByteArray &root)
{
    const QByteArray base = subtreeBase(root);
    return stmt.bindBytes(first, root) && stmt.bindBytes(first + 1, base + '/')
        && stmt.bindBytes(first + 2, base + '0');
}

} // namespace qb::indexsql
