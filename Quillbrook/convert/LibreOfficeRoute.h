#pragma once

#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qb {

// The format as the suite is asked for it: CSV is written as UTF-8 with comma and double quote.
QString libreOfficeExportFormat(const QString &format);

// "--infilter=..." that reads a CSV or TSV source as UTF-8 with its separator; empty otherwise.
QString libreOfficeImportFilter(const QString &source);

// The suite's command line: its own profile, headless, no restore, no lock check, the import
// filter of a text table, one conversion into `outputFolder`.
QStringList libreOfficeArguments(const QString &profileFolder, const QString &format, const QString &outputFolder,
                                 const QString &source);

// The file the suite writes: the source's base name and the format's part before any ":".
QString libreOfficeOutputName(const QString &source, const QString &format);

// Converts one file with the suite into `outputFolder`. With a locale ("vi-VN") the run uses the
// profile of that locale. One run per profile at a time; the run is stopped when it takes far
// longer than its input warrants, or at once when `cancel` is cancelled.
ConvertResult<Produced> convertWithLibreOffice(const QString &source, const QString &outputFolder,
                                               const QString &format, const QString &soffice,
                                               const QString &locale = {}, CancelToken *cancel = nullptr);

// An edited copy of a workbook for PDF export (hidden sheets' print areas, trailing spaces of
// shared strings, dash placeholders), inside `jobFolder`; nothing when the file is not prepared,
// needs no edit, or cannot be prepared. The caller then exports the user's file.
std::optional<QString> fixSpreadsheetForPDF(const QString &source, const QString &jobFolder, const QString &soffice,
                                            CancelToken *cancel = nullptr);

// The office-suite conversions of the run: the suite must be installed; a spreadsheet going to
// PDF is prepared first and exported with the interface's locale, falling back to the user's file.
ConvertResult<QList<Produced>> convertThroughLibreOffice(const QString &source, const QString &jobFolder,
                                                         const QString &format, const ConvertOptions &options);

} // namespace qb
