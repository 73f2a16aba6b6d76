#pragma once

#include <QString>
#include <optional>

namespace qb {

// The part of a shown name to draw in bold: the first match of the folded query in the name's
// folded key, carried over to the name character for character (grapheme clusters). Nothing when
// the query folds to nothing, is not found, or folding changed the number of characters (then
// positions in the key say nothing about the name). Offsets are in the name's UTF-16 units.
struct HighlightRange {
    int start = 0;
    int length = 0;
    bool operator==(const HighlightRange &) const = default;
};
std::optional<HighlightRange> nameHighlight(const QString &name, const QString &folded, const QString &query);

} // namespace qb
