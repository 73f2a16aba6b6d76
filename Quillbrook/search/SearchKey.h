#pragma once

#include <QString>

namespace qb {

// The folded search key of a name or a query: case and diacritics removed with no locale,
// then "đ"/"Đ" made a plain "d". The index, the folder filter and the highlight all use it,
// so one query finds the same names everywhere.
QString foldSearchKey(const QString &text);

// The number of user-perceived characters (grapheme clusters) of a text.
int graphemeCount(const QString &text);

} // namespace qb
