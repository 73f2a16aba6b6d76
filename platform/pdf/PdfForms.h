#pragma once

#include <QString>

namespace qb {

// Whether the document has an interactive form: at least one field, or an XFA form (a form
// described apart from the pages, which may have no field at all); false when it cannot be read.
bool pdfHasForm(const QString &path);

// Writes `target`, a copy of `source` whose pages are all unturned (rotation 0; boxes and
// drawing unchanged), for a tool that would otherwise turn the drawing itself. False, with
// nothing written, when no page is turned or anything fails.
bool writeUnturnedPdf(const QString &source, const QString &target);

// Gives `rewritten`, a rewrite of `source` with the same pages (a compressed copy whose
// annotations were dropped), the source's annotations, form fields and XFA form back, page for
// page, rewriting the file in place. With `turnBack`, `rewritten` was made from the unturned copy
// of `source` (writeUnturnedPdf()): its pages are compared unturned and given the source's
// rotations. False, with the file unchanged, when the pages differ in number, size or turn, or
// anything fails.
bool restorePdfForm(const QString &source, const QString &rewritten, bool turnBack = false);

} // namespace qb
