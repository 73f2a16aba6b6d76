#pragma once

#include <QString>

namespace qb {

// qpdf's side of pdfHasForm(), writeUnturnedPdf() and restorePdfForm() (PdfForms.h).
bool qpdfHasForm(const QString &path);
bool qpdfWriteUnturned(const QString &source, const QString &target);
bool qpdfRestoreForm(const QString &source, const QString &rewritten, bool turnBack);

} // namespace qb
