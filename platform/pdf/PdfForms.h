#pragma once

#include <QString>

namespace qb {

// Whether the document has an interactive form: at least one field, or an XFA form (a form
// described apart from the pages, which may have no field at all); false when it cannot be read.
bool pdfHasForm(const QString &path);

// Writes `target`, a copy of `source` whose pages are all unturned (rotation 0) and whose
// MediaBox starts at 0,0 (the drawing and every other box moved with it), for a tool that would
// otherwise turn or move the drawing itself. False, with nothing written, when no page is turned
// or moved, or anything fails.
bool writeNormalizedPdf(const QString &source, const QString &target);

// Gives `rewritten`, a rewrite of `source` with the same pages (a compressed copy whose
// annotations were dropped), the source's annotations, form fields and XFA form back, page for
// page, rewriting the file in place. With `fromNormalized`, `rewritten` was made from the
// normalized copy of `source` (writeNormalizedPdf()): its pages are compared unturned and at
// 0,0, then given the source's rotations and boxes with the drawing moved back. False, with the
// file unchanged, when the pages differ in number, size or turn, or anything fails.
bool restorePdfForm(const QString &source, const QString &rewritten, bool fromNormalized = false);

} // namespace qb
