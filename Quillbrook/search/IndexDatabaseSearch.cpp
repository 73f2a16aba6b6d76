#include "IndexDatabase.h"

#include "IndexPaths.h"
#include "IndexSql.h"
#include "SearchKey.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QScopeGuard>
#include <algorithm>
#include <climits>
#include <cmath>

namespace qb {
using namespace indexsql;
namespace {

// The folded key holds no capital letters and so does the query: instr finds what a
// case-insensitive LIKE '%query%' or the trigram phrase finds, and quicker.
const char *const kSearchOrdered
    = "SELECT path, name, parent, is_dir FROM files INDEXED BY idx_order\nWHERE instr(folded, ?1) > 0\n"
      "ORDER BY is_dir DESC, length(name) ASC, id ASC\nLIMIT ?2;";
// The same for a file made by an older version and opened read only, which lacks that index.
const char *const kSearchSorted = "SELECT path, name, parent, is_dir FROM files\nWHERE instr(folded, ?1) > 0\n"
                                  "ORDER BY is_dir DESC, length(name) ASC, id ASC\nLIMIT ?2;";
// In id order, which the search engine gives without sorting.
const char *const kMatchingIds = "SELECT rowid FROM files_fts WHERE files_fts MATCH ?1 ORDER BY rowid LIMIT ?2;";
// The trigrams looked up may stand apart in a name: the row must hold the query itself.
const char *const kRowById
    = "SELECT path, name, parent, is_dir, length(name) FROM files WHERE id = ?1 AND instr(folded, ?2) > 0;";
// A trigram found in fewer rows than this is read whole. Most of a rare query's trigrams are in
// tens of thousands of names, and the search engine walks every page of those it is asked to
// join; the rows of its rarest trigrams are the few candidates.
constexpr int kWholeTrigramRows = 64;
// How often (in virtual machine instructions, a few rows' worth) a bounded scan looks at its time.
constexpr int kBudgetCheckInstructions = 1000;

QByteArray ftsPhrase(QByteArray query)
{
    query.replace('"', "\"\"");
    return '"' + query + '"';
}

// Every trigram of the query once, as phrases: each must be in a name that holds the query.
QList<QByteArray> trigramPhrases(const QString &query)
{
    QList<qsizetype> starts; // of each code point
    for (qsizetype i = 0; i < query.size(); ++i) {
        if (!(query[i].isLowSurrogate() && i > 0 && query[i - 1].isHighSurrogate()))
            starts.append(i);
    }
    starts.append(query.size());
    QList<QByteArray> phrases;
    for (qsizetype first = 0; first + 3 < starts.size(); ++first) {
        const QByteArray phrase = ftsPhrase(query.sliced(starts[first], starts[first + 3] - starts[first]).toUtf8());
        if (!phrases.contains(phrase))
            phrases.append(phrase);
    }
    return phrases;
}

// Rows of both, in ascending order as the full-text index gives them.
QList<qint64> intersection(const QList<qint64> &a, const QList<qint64> &b)
{
    QList<qint64> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

// How many trigram matches make the ordered scan the quicker way. Sorting the matches costs a
// row lookup each; the scan steps over about limit × rows / matches index entries, some fifty of
// them for the price of a lookup, until it has `limit`. They cost the same at about
// sqrt(limit × rows / 50) matches.
int commonQueryThreshold(int limit, qint64 rows)
{
    return int(std::clamp(std::sqrt(double(limit) * double(rows) / 50.0), 64.0, double(INT_MAX)));
}

} // namespace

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

// The first `atMost` rows holding every trigram of `match`, in ascending order; none on failure.
std::optional<QList<qint64>> IndexDatabase::matchingIds(Statement &stmt, const QByteArray &match, int atMost)
{
    QList<qint64> ids;
    if (!stmt.bindBytes(1, match) || sqlite3_bind_int(stmt.get(), 2, atMost) != SQLITE_OK)
        return std::nullopt;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(stmt.get(), 0));
    sqlite3_reset(stmt.get());
    if (check(rc) != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

// The rows that may hold the query. Each trigram's first rows are read: a trigram with fewer
// than kWholeTrigramRows is read whole and bounds the candidates, and the place of the last row
// read tells how common the others are (rows are spread over the ids). Without a rare trigram,
// the search engine joins the two rarest; none when that finds `atMost` rows or more.
std::optional<QList<qint64>> IndexDatabase::candidateIds(const QString &query, qint64 rows, int atMost)
{
    Statement stmt(m_reader, kMatchingIds);
    if (!stmt)
        return QList<qint64>();
    std::optional<QList<qint64>> whole;
    QList<std::pair<double, QByteArray>> common; // estimated rows, phrase
    for (const QByteArray &phrase : trigramPhrases(query)) {
        const auto ids = matchingIds(stmt, phrase, kWholeTrigramRows);
        if (!ids)
            return QList<qint64>();
        if (ids->size() < kWholeTrigramRows) {
            whole = whole ? intersection(*whole, *ids) : *ids;
            if (whole->isEmpty())
                break;
        } else if (!whole) {
            common.append(
                {double(kWholeTrigramRows) * double(rows) / double(std::max<qint64>(ids->last(), 1)), phrase});
        }
    }
    if (whole)
        return whole;
    std::sort(common.begin(), common.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QByteArray> rarest;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, common.size()); ++i)
        rarest.append(common[i].second);
    const auto ids = matchingIds(stmt, rarest.join(" AND "), atMost);
    if (!ids)
        return QList<qint64>();
    if (ids->size() >= atMost)
        return std::nullopt;
    return ids;
}

std::optional<QList<IndexDatabase::Hit>> IndexDatabase::searchFewMatches(const QString &query, int limit, qint64 rows,
                                                                         int atMost)
{
    const auto candidates = candidateIds(query, rows, atMost);
    if (!candidates)
        return std::nullopt;
    const QList<qint64> &ids = *candidates;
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
    if (auto few = searchFewMatches(foldedQuery, boundLimit, rows, commonQueryThreshold(boundLimit, rows)))
        return *few;
    return searchWith(kSearchOrdered, query, boundLimit);
}

} // namespace qb
