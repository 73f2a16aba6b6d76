/*
 * Finds the folded query in the folded name and carries the match back by counting grapheme
 * clusters, which works because both texts must have the same number of them.
 */
#include "NameHighlight.h"

#include "SearchKey.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace qb {

namespace {

// Every grapheme boundary of the text, 0 and its length included.
QList<int> boundaries(const QString &text)
{
    QList<int> out{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        if (at > 0)
            out << int(at);
    }
    return out;
}

} // namespace

std::optional<HighlightRange> nameHighlight(const QString &name, const QString &folded, const QString &query)
{
    const QString key = foldSearchKey(query);
    if (key.isEmpty())
        return std::nullopt;
    const qsizetype at = folded.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const QList<int> keyBounds = boundaries(folded);
    const QList<int> nameBounds = boundaries(name);
    if (keyBounds.size() != nameBounds.size())
        return std::nullopt;
    // A name of "e" plus a combining accent and then "a" has bounds 0, 2, 3 against 0, 1, 2 in the
    // key "ea"; a match of "a" at 1 maps to start 2, length 1.
    const qsizetype first = keyBounds.indexOf(int(at));
    const qsizetype last = keyBounds.indexOf(int(at + key.size()));
    // A match that starts or ends inside a cluster lies on no boundary.
    if (first < 0 || last <= first)
        return std::nullopt;
    return HighlightRange{nameBounds[first], nameBounds[last] - nameBounds[first]};
}

} // namespace qb
