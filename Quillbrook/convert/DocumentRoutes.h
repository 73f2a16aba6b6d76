#pragma once

#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QString>

namespace qb {

// The text of a PDF as a ".txt" file; refuses locked PDFs and PDFs without a text layer.
ConvertResult<Produced> extractPDFText(const QString &source, const QString &jobFolder);

// Text and documents to txt, html, odt, rtf, doc or docx. Plain text, code and HTML are read with
// Qt's text document, which writes txt, html and odt itself; the other targets, and every rich
// document (rtf, doc, docx, odt…), go through the office suite.
ConvertResult<Produced> convertTextDocument(const QString &source, const QString &jobFolder, const QString &format,
                                            const ConvertOptions &options);

// A plain copy of the source under another name.
ConvertResult<Produced> copyAs(const QString &source, const QString &jobFolder, const QString &name);

// Sources read as plain text (UTF-8, else Latin-1).
bool isPlainTextSource(const QString &path);

} // namespace qb
