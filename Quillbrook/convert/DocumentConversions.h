#pragma once

#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"
#include "LibreOfficeRoute.h"

#include <optional>

namespace qb {

// Lays a text file out on A4 pages (54-point margins) and writes them as a PDF: plain text in
// black, monospaced at 9.5 points when asked, otherwise in the 11-point interface font; HTML as a
// rich document. Nothing on success, otherwise why not.
std::optional<LiveText> printTextToPDF(const QString &source, const QString &output, bool monospaced);

// A document, text or source file as a PDF: office documents through LibreOffice, text laid out
// by the program itself.
ConvertResult<Produced> convertDocumentToPDF(const QString &source, const QString &jobFolder,
                                             const ConvertOptions &options);

} // namespace qb
