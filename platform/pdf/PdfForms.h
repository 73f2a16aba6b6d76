#pragma once

#include <QString>

namespace qb {

// Whether the document has an interactive form with at least one field; false when it cannot
// be read.
bool pdfHasFormFields(const QString &path);

// Gives `rewritten`, a rewrite of `source` with the same pages (a compressed copy whose
// annotations were dropped), the source's annotations and form fields back, page for page,
// rewriting the file in place. False, with the file unchanged, when the pages differ in number,
// size or turn, or anything fails.
bool restorePdfForm(const QString &source, const QString &rewritten);

} // namespace qb
