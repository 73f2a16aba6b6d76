/*
 * Turns dropped or chosen paths into open PDF documents and counts of those left out. open() first
 * flattens the paths into a list of .pdf files, then tries each one in that order. skippedNote()
 * only reads the counters, so it has something to say once open() has filled them.
 */
#include "MergeInputFiles.h"

#include "FileNameOrder.h"
#include "Localized.h"

#include <QDir>
#include <QFileInfo>

namespace qb {

namespace {

bool hasPdfExtension(const QString &path)
{
    // Only the text after the last dot counts: "a.b.PDF" passes, "a.pdf.bak" does not.
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

QStringList pdfsInFolder(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    QStringList pdfs;
    for (const QFileInfo &entry : entries)
        if (hasPdfExtension(entry.fileName()))
            pdfs.append(entry.filePath());
    // Names that differ only in case can compare equal; the stable sort then keeps them in listing
    // order.
    std::stable_sort(pdfs.begin(), pdfs.end(), [](const QString &a, const QString &b) {
        return compareFileNames(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    return pdfs;
}

QStringList collectPdfs(const QStringList &paths)
{
    // Duplicates stay: a PDF named both directly and through its folder is listed twice.
    QStringList pdfs;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // Tested before the extension, so a folder called "x.pdf" is searched, not taken for a
        // file.
        if (info.isDir())
            pdfs += pdfsInFolder(path);
        else if (hasPdfExtension(path))
            pdfs.append(path);
    }
    return pdfs;
}

} // namespace

MergeInputFiles MergeInputFiles::open(const QStringList &paths)
{
    MergeInputFiles inputs;
    const QStringList pdfs = collectPdfs(paths);
    inputs.pdfCount = int(pdfs.size());
    for (const QString &path : pdfs) {
        PdfOpenStatus status;
        PdfDocument document = PdfDocument::open(path, &status);
        // The first match wins, so a file lands in one counter or in `opened`, and together they
        // add up to pdfCount: 5 PDFs with 2 locked and 1 empty leave 2 opened.
        if (status == PdfOpenStatus::locked)
            ++inputs.locked;
        else if (status == PdfOpenStatus::tooManyOpen)
            ++inputs.tooManyOpen;
        else if (status == PdfOpenStatus::noEngine)
            ++inputs.noEngine;
        else if (document.isNull())
            ++inputs.unreadable;
        else if (document.pageCount() == 0)
            ++inputs.empty; // nothing to merge; said rather than added silently
        else
            inputs.opened.append({path, document});
    }
    return inputs;
}

QString MergeInputFiles::skippedNote() const
{
    QStringList notes;
    if (locked > 0)
        notes.append(localizedCount(QStringLiteral("Bỏ qua %@ file có mật khẩu"), locked, {QString::number(locked)}));
    if (unreadable > 0)
        notes.append(localized(QStringLiteral("Không đọc được PDF")) + QStringLiteral(": ")
                     + localizedCount(QStringLiteral("%@ file"), unreadable, {QString::number(unreadable)}));
    if (tooManyOpen > 0)
        notes.append(localizedCount(QStringLiteral("Quá nhiều file đang mở cùng lúc: %@ file chưa mở được"),
                                    tooManyOpen, {QString::number(tooManyOpen)}));
    if (noEngine > 0)
        notes.append(localized(QStringLiteral("Thiếu bộ xử lý PDF (libquillbrook-pdf.so): hãy cài lại Quillbrook")));
    if (empty > 0)
        notes.append(
            localizedFormat(QStringLiteral("Bỏ qua %@ file PDF không có trang nào"), {QString::number(empty)}));
    return notes.join(QStringLiteral(" · "));
}

} // namespace qb
