/*
 * Writes file rows to the index: whole batches of them, folder listings compared with what is
 * stored, and deletions by subtree, by generation or by root. A folder sync runs in one
 * transaction; for each listing the stored children are first matched against the entries read,
 * then only the differences are inserted, updated or removed. Subtrees are addressed as byte
 * ranges of the path, so the name order used here must be the order SQLite compares by. A
 * generation is noted only after success, and only when rows were written.
 */
#include "IndexDatabase.h"

#include "IndexPaths.h"
#include "IndexSql.h"
#include "SearchKey.h"

#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace qb {
using namespace indexsql;
namespace {

// The eight values are bound in this order by both upsert and insertEntry. IS NOT also compares
// NULLs, where <> would yield NULL and skip the update. The WHERE leaves gen out, so a row that
// differs only in gen is not touched.
const char *const kUpsert = "INSERT INTO files(path,name,folded,parent,ext,is_dir,mtime,gen)\nVALUES(?,?,?,?,?,?,?,?)\n"
                            "ON CONFLICT(path) DO UPDATE SET\n"
                            "  name=excluded.name, folded=excluded.folded, parent=excluded.parent,\n"
                            "  ext=excluded.ext, is_dir=excluded.is_dir, mtime=excluded.mtime, gen=excluded.gen\n"
                            // A row as it was is not written again, nor are its index entries.
                            "WHERE name IS NOT excluded.name OR folded IS NOT excluded.folded\n"
                            "  OR parent IS NOT excluded.parent OR ext IS NOT excluded.ext\n"
                            "  OR is_dir IS NOT excluded.is_dir OR mtime IS NOT excluded.mtime;";
// Takes the path itself and the half-open range below it. '0' is the byte right after '/', so for
// /a the range from /a/ to /a0 holds /a/b but neither /ab nor /a-b.
const char *const kDeleteSubtree = "DELETE FROM files WHERE path = ?1 OR (path >= ?2 AND path < ?3);";
// The same range, limited to rows of a generation lower than ?1; rows of that generation itself
// stay.
const char *const kDeleteStale = "DELETE FROM files WHERE gen < ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4));";
// In the order of the children index, which is the order compareAsStored gives.
const char *const kChildren = "SELECT id, name, is_dir, mtime FROM files WHERE parent = ? ORDER BY name;";
// Only the date changes here (a change of kind is a removal and an insertion), so the
// search-order index, which holds is_dir, is left alone.
const char *const kUpdateEntry = "UPDATE files SET mtime = ?2, gen = ?3 WHERE id = ?1;";
const char *const kDeleteId = "DELETE FROM files WHERE id = ?;";

// The root folder already ends in a slash: "/" and "etc" give "/etc", where the general form would
// give "//etc" and match no stored path.
QByteArray childBytes(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

// SQLite's own order for text: bytes compared as unsigned, a shorter text before a longer one
// that begins with it.
int compareAsStored(QByteArrayView a, QByteArrayView b)
{
    // With an empty side memcmp is skipped, as the view's pointer may be null. "ab" against "abc"
    // is equal over two bytes, so the lengths decide and the result is -1.
    const qsizetype common = std::min(a.size(), b.size());
    const int bytes = common > 0 ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    if (bytes != 0)
        return bytes;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QByteArray extension(const QByteArray &name)
{
    // A leading or a trailing dot starts no extension: "a.tar.gz" gives "gz", while ".profile" and
    // "name." give nothing.
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1) : QByteArray();
}

} // namespace

bool IndexDatabase::upsert(const QList<Row> &rows, qint64 generation)
{
    if (rows.isEmpty())
        return true;
    // The statement can succeed without changing a row, so the change counter, not the result,
    // tells whether this generation is now on any row.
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

// Brings the stored children of each listed folder in line with the listing. With `fresh` the
// stored rows are not read: every entry goes through the upsert and nothing is removed.
// `emptiedRoots` may be null and is filled only on success.
bool IndexDatabase::syncFolders(const QList<Listing> &listings, qint64 generation, bool fresh,
                                QList<QByteArray> *emptiedRoots)
{
    QList<QByteArray> emptied;
    bool wroteRows = false;
    const bool ok = inTransaction([&] {
        Statement children(m_db, kChildren), insert(m_db, kUpsert), update(m_db, kUpdateEntry),
            removeRow(m_db, kDeleteId), removeTree(m_db, kDeleteSubtree);
        if (!children || !insert || !update || !removeRow || !removeTree)
            return false;
        auto insertEntry = [&](const QByteArray &folder, const Entry &entry) {
            // Path and name are stored as the bytes read; only the search key is made from the
            // readable form of the name.
            const QString folded = foldSearchKey(readableName(pathFromBytes(entry.name)));
            return insert.bindBytes(1, childBytes(folder, entry.name)) && insert.bindBytes(2, entry.name)
                && insert.bindText(3, folded) && insert.bindBytes(4, folder)
                && insert.bindBytes(5, extension(entry.name))
                && sqlite3_bind_int(insert.get(), 6, entry.isDir ? 1 : 0) == SQLITE_OK
                && sqlite3_bind_double(insert.get(), 7, entry.mtime) == SQLITE_OK
                && sqlite3_bind_int64(insert.get(), 8, generation) == SQLITE_OK
                && runCounted(insert.get(), Effect::adds) == SQLITE_DONE;
        };
        // A folder takes everything below it along, so it is removed by path range; for a file its
        // id is enough.
        auto removeEntry = [&](const QByteArray &folder, const QByteArray &name, const StoredChild &known) {
            if (known.isDir)
                return bindSubtree(removeTree, 1, childBytes(folder, name))
                    && runCounted(removeTree.get(), Effect::removes) == SQLITE_DONE;
            return sqlite3_bind_int64(removeRow.get(), 1, known.id) == SQLITE_OK
                && runCounted(removeRow.get(), Effect::removes) == SQLITE_DONE;
        };
        // Kept from folder to folder: a sync compares thousands of them.
        FolderMatch match;
        for (const Listing &listing : listings) {
            // Also needed when `fresh` skips the matching, since stored[i] is read below for every
            // entry.
            match.clear(listing.entries.size());
            if (!fresh && !matchStoredChildren(children, listing, match))
                return false;
            // A root that now reads as empty though rows are stored for it is reported rather than
            // emptied. Without the `continue`, all its stored children would be in `gone` and be
            // deleted with their subtrees.
            if (listing.isRoot && listing.isLast && listing.entries.isEmpty() && listing.allNames.isEmpty()
                && match.storedCount > 0) {
                emptied.append(listing.folder);
                continue;
            }
            for (qsizetype i = 0; i < listing.entries.size(); ++i) {
                const Entry &entry = listing.entries[i];
                const std::optional<StoredChild> &known = match.stored[i];
                bool written = true;
                wroteRows = wroteRows || !known || known->isDir != entry.isDir || known->mtime != entry.mtime;
                if (!known) {
                    written = insertEntry(listing.folder, entry);
                } else if (known->isDir != entry.isDir) {
                    // A folder that became a file (or the other way) loses what was below it.
                    written = removeEntry(listing.folder, entry.name, *known) && insertEntry(listing.folder, entry);
                } else if (known->mtime != entry.mtime) {
                    written = sqlite3_bind_int64(update.get(), 1, known->id) == SQLITE_OK
                        && sqlite3_bind_double(update.get(), 2, entry.mtime) == SQLITE_OK
                        && sqlite3_bind_int64(update.get(), 3, generation) == SQLITE_OK
                        && check(update.run()) == SQLITE_DONE;
                }
                if (!written)
                    return false;
            }
            // Filled only by the last piece of a folder, and empty after a fresh pass.
            for (const auto &[name, known] : std::as_const(match.gone)) {
                if (!removeEntry(listing.folder, name, known))
                    return false;
            }
        }
        return true;
    });
    if (ok && emptiedRoots)
        *emptiedRoots = emptied;
    // Removals alone do not count, as they leave no row carrying the new generation.
    if (ok && wroteRows)
        noteGeneration(generation);
    return ok;
}

void IndexDatabase::FolderMatch::clear(qsizetype entries)
{
    // One empty slot for each entry, meaning "not stored yet". `order` and `others` are left alone
    // because matchStoredChildren refills them itself.
    stored.assign(size_t(entries), std::nullopt);
    gone.clear();
    storedCount = 0;
}

// Both sides in name order, as the children index gives the stored ones, and walked side by side:
// no set of names is built for each folder.
bool IndexDatabase::matchStoredChildren(Statement &children, const Listing &listing, FolderMatch &match)
{
    auto order = [](QByteArrayView a, QByteArrayView b) { return compareAsStored(a, b) < 0; };
    // Positions are sorted instead of the entries, so stored[i] still belongs to entries[i]: for
    // "b", "a" the order becomes 1, 0.
    match.order.resize(size_t(listing.entries.size()));
    std::iota(match.order.begin(), match.order.end(), 0);
    std::sort(match.order.begin(), match.order.end(),
              [&](qsizetype a, qsizetype b) { return order(listing.entries[a].name, listing.entries[b].name); });
    // A folder read in pieces keeps, on its last piece, the names of the earlier ones.
    match.others.clear();
    // Before the last piece a stored name that is absent may still turn up in a later one, so
    // nothing is judged gone until then.
    if (listing.isLast) {
        for (const QByteArray &name : listing.allNames)
            match.others.push_back(name);
        std::sort(match.others.begin(), match.others.end(), order);
    }
    if (!children.bindBytes(1, listing.folder))
        return false;
    // With entries b, d and stored a, b, c on a last piece: a is gone, b matches and moves `next`
    // to d, c is gone because d sorts after it, and d keeps its empty slot and is inserted.
    size_t next = 0;
    int rc;
    while ((rc = sqlite3_step(children.get())) == SQLITE_ROW) {
        ++match.storedCount;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(children.get(), 1));
        // The view points into SQLite's own memory, which the next step may free; a NULL name
        // becomes an empty view.
        const QByteArrayView name(text, text ? sqlite3_column_bytes(children.get(), 1) : 0);
        while (next < match.order.size() && order(listing.entries[match.order[next]].name, name))
            ++next;
        const StoredChild known{sqlite3_column_int64(children.get(), 0), sqlite3_column_int(children.get(), 2) == 1,
                                sqlite3_column_double(children.get(), 3)};
        if (next < match.order.size() && compareAsStored(listing.entries[match.order[next]].name, name) == 0) {
            match.stored[size_t(match.order[next++])] = known;
        } else if (listing.isLast && !std::binary_search(match.others.begin(), match.others.end(), name, order)) {
            // The name is copied because it must outlive this row.
            match.gone.push_back({name.toByteArray(), known});
        }
    }
    sqlite3_reset(children.get());
    // A read that broke off fails the whole sync, so no changes are made from a half-read folder.
    return check(rc) == SQLITE_DONE;
}

bool IndexDatabase::deleteSubtrees(const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    return runBatch(kDeleteSubtree, Effect::removes, paths.size(), [&](sqlite3_stmt *stmt, qsizetype i) {
        const QByteArray root = pathToBytes(paths[i]);
        const QByteArray base = subtreeBase(root);
        return bindBytes(stmt, 1, root) && bindBytes(stmt, 2, base + '/') && bindBytes(stmt, 3, base + '0');
    });
}

// Deletes only inside the given roots, so an empty list deletes nothing, unlike in pruneOutside.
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
    // No roots means nothing is to be kept. The general form could not express this, as its
    // condition would be an empty NOT ().
    if (roots.isEmpty()) {
        Statement all(m_db, "DELETE FROM files;");
        return all && runAlone(all.get(), Effect::removes) == SQLITE_DONE;
    }
    QStringList terms(roots.size(), QStringLiteral("(path = ? OR (path >= ? AND path < ?))"));
    // All roots must be in one condition: a separate delete for each would remove the rows of the
    // others.
    Statement stmt(m_db, ("DELETE FROM files WHERE NOT (" + terms.join(QLatin1String(" OR ")) + ");").toUtf8());
    if (!stmt)
        return false;
    for (int k = 0; k < roots.size(); ++k) {
        // Each term takes three parameters, numbered from 1: the first root binds 1 to 3, the
        // second 4 to 6.
        if (!bindSubtree(stmt, 3 * k + 1, pathToBytes(roots[k])))
            return false;
    }
    return runAlone(stmt.get(), Effect::removes) == SQLITE_DONE;
}

} // namespace qb
