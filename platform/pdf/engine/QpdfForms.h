#pragma once

#include <QString>

namespace qb {

// qpdf's side of pdfHasForm(), writeNormalizedPdf() and restorePdfForm() (PdfForms.h).
bool qpdfHasForm(const QString &path);
bool qpdfWriteNormalized(const QString &source, const QString &target);
bool qpdfRestoreForm(const QString &source, const QString &rewritten, bool fromNormalized);

} // namespace qb
