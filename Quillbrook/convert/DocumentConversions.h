#pragma once

#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <optional>

namespace qb {

// Lays a text file out on A4 pages (54-point margins) and writes them as a PDF: plain text in
// black, monospaced at 9.5 points when asked, otherwise in the 11-point interface font; HTML as a
// rich document. Nothing on success, otherwise a ready-to-show message.
std::optional<QString> printTextToPDF(const QString &source, const QString &output, bool monospaced);

// A document, text or source file as a PDF: office documents through LibreOffice, text laid out
// by the program itself.
ConvertResult<Produced> convertDocumentToPDF(const QString &source, const QString &jobFolder,
                                             const ConvertOptions &options);

// Converts with LibreOffice in headless mode into `outputFolder`, with the program's own
// LibreOffice profile ("-<locale>" added to its folder name when a locale is given).
ConvertResult<Produced> convertWithLibreOffice(const QString &source, const QString &outputFolder,
                                               const QString &format, const QString &soffice,
                                               const std::optional<QString> &locale = {});

} // namespace qb
