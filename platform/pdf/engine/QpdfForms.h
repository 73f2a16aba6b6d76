#pragma once

#include <QString>

namespace qb {

// qpdf's side of pdfHasFormFields() and restorePdfForm() (PdfForms.h).
bool qpdfHasFormFields(const QString &path);
bool qpdfRestoreForm(const QString &source, const QString &rewritten);

} // namespace qb
