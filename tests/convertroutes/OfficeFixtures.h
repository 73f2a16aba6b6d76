#pragma once

#include <QString>

namespace qb::test {

// A minimal Word document holding one paragraph of `text`.
bool writeDocx(const QString &path, const QString &text);

// A minimal workbook of two sheets: `visibleName` holds `visibleText` in A1, and "Secret" (hidden,
// with a print area of its own) holds `hiddenText`; `visibleText` is a shared string that ends
// in two spaces.
bool writeWorkbookWithHiddenSheet(const QString &path, const QString &visibleText, const QString &hiddenText,
                                  const QString &visibleName = QStringLiteral("Visible"));

// The text of a PDF as pdftotext gives it; empty when it cannot be read.
QString pdfText(const QString &path);

} // namespace qb::test
