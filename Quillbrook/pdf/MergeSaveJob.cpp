#include "MergeSaveJob.h"

#include "FileMover.h"
#include "MergedDocumentBuilder.h"
#include "PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

namespace qb {

namespace {

QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Moves `file` to a hidden name in the destination's folder, then renames it over the
// destination in one step.
bool replaceWith(const QString &file, const QString &destination)
{
    const QFileInfo target(destination);
    const QString beside = target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".")
                                                 + uuidText() + QStringLiteral(".part"));
    if (!moveNoReplace(file, beside))
        return false;
    if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(beside);
        return false;
    }
    return true;
}

} // namespace

MergeSaveOutcome runMergeSave(const QString &mergedFile, PDFCompressLevel level, const QString &destination)
{
    MergeSaveOutcome outcome;
    if (level == PDFCompressLevel::none) {
        // Saved as written: the merged file itself goes to the destination, not a copy of it.
        outcome.result = {false, true};
        outcome.inputSize = PDFCompressor::fileSize(mergedFile);
        outcome.ok = replaceWith(mergedFile, destination);
        QFile::remove(mergedFile);
        outcome.outputSize = PDFCompressor::fileSize(destination);
        return outcome;
    }
    const QString folder = QFileInfo(mergedFile).absolutePath();
    const QString compressed
        = QDir(folder).filePath(QStringLiteral("Quillbrook-merge-c-") + uuidText() + QStringLiteral(".pdf"));
    outcome.result = PDFCompressor::compressPDF(mergedFile, compressed, level);
    outcome.inputSize = PDFCompressor::fileSize(mergedFile);
    outcome.ok = QFileInfo(compressed).isFile() && replaceWith(compressed, destination);
    QFile::remove(compressed);
    QFile::remove(mergedFile);
    outcome.outputSize = PDFCompressor::fileSize(destination);
    return outcome;
}

MergeSaveOutcome runMergeSave(const MergeSaveRequest &request)
{
    PdfDocument document = buildMergedDocument(request.sources, request.slotList);
    document.setTitleAndCreator(request.title, request.creator);
    if (document.isNull() || !document.writeToFile(request.mergedFile)) {
        QFile::remove(request.mergedFile);
        MergeSaveOutcome failed;
        failed.written = false;
        return failed;
    }
    MergeSaveOutcome outcome = runMergeSave(request.mergedFile, request.level, request.destination);
    outcome.xfaFormLost = document.lostXfaForm();
    return outcome;
}

} // namespace qb
