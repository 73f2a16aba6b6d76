#include "IndexDatabase.h"

#include "IndexPaths.h"
#include "IndexSql.h"
#include "SearchKey.h"

#include <QHash>
#include <QMutexLocker>
#include <QSet>

namespace qb {
using namespace indexsql;
namespace {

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
const char *const kChildren = "SELECT id, name, is_dir, mtime FROM files WHERE parent = ?;";
// Only the date changes here (a change of kind is a removal and an insertion), so the
// search-order index, which holds is_dir, is left alone.
const char *const kUpdateEntry = "UPDATE files SET mtime = ?2, gen = ?3 WHERE id = ?1;";
const char *const kDeleteId = "DELETE FROM files WHERE id = ?;";

QByteArray childBytes(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

QByteArray extension(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1) : QByteArray();
}

} // namespace

bool IndexDatabase::upsert(const QList<Row> &rows, qint64 generation)
{
    if (rows.isEmpty())
        return true;
    const qint64 before = totalChanges();
    const bool ok = runBatch(kUpsert, Effect::adds, rows.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
        const Row &row = rows[i];
        return bindPath(stmt, 1, row.path) && bindPath(stmt, 2, row.name) && bindText(stmt, 3, row.folded)
            && bindPath(stmt, 4, row.parent) && bindPath(stmt, 5, row.ext)
            && sqlite3_bind_int(stmt, 6, row.isDir ? 1 : 0) == SQLITE_OK
            && sqlite3_bind_double(stmt, 7, row.mtime) == SQLITE_OK
            && sqlite3_bind_int64(stmt, 8, generation) == SQLITE_OK;
    });
    // A row left as it was keeps its generation.
    if (ok && totalChanges() != before)
        noteGeneration(generation);
    return ok;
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
    bool wroteRows = false;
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
                && sqlite3_bind_int64(insert.get(), 8, generation) == SQLITE_OK
                && runCounted(insert.get(), Effect::adds) == SQLITE_DONE;
        };
        auto removeEntry = [&](const QByteArray &folder, const QByteArray &name, const Known &known) {
            if (known.isDir)
                return bindSubtree(removeTree, 1, childBytes(folder, name))
                    && runCounted(removeTree.get(), Effect::removes) == SQLITE_DONE;
            return sqlite3_bind_int64(removeRow.get(), 1, known.id) == SQLITE_OK
                && runCounted(removeRow.get(), Effect::removes) == SQLITE_DONE;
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
                wroteRows = wroteRows || it == known.cend() || it->isDir != entry.isDir || it->mtime != entry.mtime;
                if (it == known.cend()) {
                    written = insertEntry(listing.folder, entry);
                } else if (it->isDir != entry.isDir) {
                    // A folder that became a file (or the other way) loses what was below it.
                    written = removeEntry(listing.folder, entry.name, *it) && insertEntry(listing.folder, entry);
                } else if (it->mtime != entry.mtime) {
                    written = sqlite3_bind_int64(update.get(), 1, it->id) == SQLITE_OK
                        && sqlite3_bind_double(update.get(), 2, entry.mtime) == SQLITE_OK
                        && sqlite3_bind_int64(update.get(), 3, generation) == SQLITE_OK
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
    if (ok && wroteRows)
        noteGeneration(generation);
    return ok;
}

bool IndexDatabase::deleteSubtree(const QString &path)
{
    QMutexLocker locker(&m_lock);
    if (m_readOnly)
        return false;
    Statement stmt(m_db, kDeleteSubtree);
    return stmt && bindSubtree(stmt, 1, pathToBytes(path)) && runAlone(stmt.get(), Effect::removes) == SQLITE_DONE;
}

bool IndexDatabase::deleteStale(qint64 generation, const QStringList &roots)
{
    if (roots.isEmpty())
        return true;
    return runBatch(kDeleteStale, Effect::removes, roots.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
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
    if (roots.isEmpty()) {
        Statement all(m_db, "DELETE FROM files;");
        return all && runAlone(all.get(), Effect::removes) == SQLITE_DONE;
    }
    QStringList terms(roots.size(), QStringLiteral("(path = ? OR (path >= ? AND path < ?))"));
    Statement stmt(m_db, ("DELETE FROM files WHERE NOT (" + terms.join(QLatin1String(" OR ")) + ");").toUtf8());
    if (!stmt)
        return false;
    for (int k = 0; k < roots.size(); ++k) {
        if (!bindSubtree(stmt, 3 * k + 1, pathToBytes(roots[k])))
            return false;
    }
    return runAlone(stmt.get(), Effect::removes) == SQLITE_DONE;
}

} // namespace qb
