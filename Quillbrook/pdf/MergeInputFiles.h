#pragma once

#include "PdfDocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace qb {

// The PDFs that dropped or chosen paths name, opened: a file counts when its extension is
// .pdf, a folder gives the PDFs it holds directly (hidden ones left out) in file-manager order,
// missing paths are skipped.
struct MergeInputFiles {
    QList<std::pair<QString, PdfDocument>> opened; // path, document
    int pdfCount = 0; // PDFs named, opened or not
    int locked = 0; // needing a password
    int unreadable = 0; // not readable as PDF
    int empty = 0; // PDFs without a page
    int tooManyOpen = 0; // not opened: the process had no file descriptor left
    int noEngine = 0; // not opened: the PDF engine's library could not be loaded

    static MergeInputFiles open(const QStringList &paths);
    // "Bỏ qua 1 file có mật khẩu · Không đọc được PDF: 2 file"; empty when nothing was skipped.
    // Files left out because too many files were open at once are said as such.
    QString skippedNote() const;
};

} // namespace qb
