/*
 * Puts file rows in display order, either as one folder's listing or as the hits of a query.
 * nameCollator supplies the name comparison behind both listingLess and sortForListing, which put
 * folders first. filterRows compares no names: it settles ties by position in its input, so its
 * result follows the listing order only if the rows passed in already do.
 */
#include "RowOrdering.h"

#include "SearchKey.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace qb {
namespace {

QLocale collationLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

bool isFolder(const FileItem &item)
{
    return item.isDirectory && !item.isPackage;
}

struct Match {
    qsizetype index; // position in the unfiltered list
    bool atStart;
    bool inCurrentFolder;
};

} // namespace

const QCollator &nameCollator()
{
    // QCollator is safe to use from several threads only as separate copies: one per thread.
    thread_local const QCollator collator = [] {
        QCollator c(collationLocale());
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

bool listingLess(const FileItem &a, const FileItem &b)
{
    const bool aFolder = isFolder(a);
    const bool bFolder = isFolder(b);
    if (aFolder != bFolder)
        return aFolder;
    return nameCollator().compare(a.name, b.name) < 0;
}

void sortForListing(FileItems &rows)
{
    // One collation key per row, compared as bytes: the collator's own comparison costs far more
    // per pair, and a large folder takes some n·log n of them.
    struct Keyed {
        bool folder;
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(rows.size()));
    // Sort keys can be compared only with keys from the same collator, so one collator makes them
    // all.
    const QCollator &collator = nameCollator();
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.push_back({isFolder(rows[i]), collator.sortKey(rows[i].name), i});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.folder != b.folder)
            return a.folder;
        const int order = a.key.compare(b.key);
        // std::sort is not stable, so the original index decides between equal keys, such as those
        // of "A" and "a" when case is ignored.
        return order != 0 ? order < 0 : a.index < b.index;
    });
    FileItems sorted;
    sorted.reserve(rows.size());
    // Each index occurs once, so no row is moved from twice.
    for (const Keyed &k : keyed)
        sorted.append(std::move(rows[k.index]));
    rows = std::move(sorted);
}

FileItems filterRows(const FileItems &rows, const QString &query)
{
    const QString key = foldSearchKey(query);
    if (key.isEmpty())
        return rows;
    std::vector<Match> matches;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype at = rows[i].folded.indexOf(key);
        if (at >= 0)
            matches.push_back({i, at == 0, rows[i].inCurrentFolder});
    }
    // For the query "re", "more" in the current folder comes before "readme" in a subfolder;
    // within either group "readme" comes before "more".
    std::sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
        if (a.inCurrentFolder != b.inCurrentFolder)
            return a.inCurrentFolder;
        if (a.atStart != b.atStart)
            return a.atStart;
        return a.index < b.index;
    });
    FileItems result;
    result.reserve(qsizetype(matches.size()));
    for (const Match &m : matches)
        result.append(rows[m.index]);
    return result;
}

} // namespace qb
