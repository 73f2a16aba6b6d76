/*
 * Collects archive entries as preview rows with running totals, then picks the result that fits
 * how the scan ended. add is called once per entry, and finish once at the end, because the rows
 * are moved out into the result. finish sorts the endings into full, shortened, damaged,
 * password-protected and unreadable listings, and each of them starts from emptyResult, which sets
 * the title, source and archive flag.
 */
#include "ArchiveListingBuilder.h"

#include "ByteCountText.h"
#include "FolderScanner.h"
#include "Loc.h"

#include <QFile>

#include <algorithm>

namespace qb::FolderScanner {
namespace {

QString outOfTime()
{
    return localized(QStringLiteral("Không đọc xong file nén trong thời gian cho phép"));
}

std::optional<QString> libraryError(const ArchiveScanSummary &summary)
{
    if (!summary.libraryError)
        return std::nullopt;
    return QString::fromStdString(*summary.libraryError);
}

// Why nothing could be listed, in our words; the library's own text goes to the log.
QString unreadableText(const std::optional<QString> &error)
{
    if (!error)
        return localized(QStringLiteral("Không mở được file nén"));
    // Cut to 2000 characters, so a long library message cannot flood the log.
    qInfo("archive listing failed: %s", qUtf8Printable(error->left(2000)));
    // Encryption is tested before the format text, so a message that mentions both is reported as
    // a password.
    if (isEncryptionError(error))
        return localized(QStringLiteral("File nén có mật khẩu"));
    if (error->contains(QLatin1String("unrecognized archive format"), Qt::CaseInsensitive))
        return localized(QStringLiteral("File này không phải file nén, hoặc có định dạng không đọc được"));
    return localized(QStringLiteral("File nén bị hỏng hoặc không đầy đủ"));
}

// A zip is read from its local headers when its central directory is gone, and lists as if
// whole: its end record must be in the last 64 KiB and 22 bytes (the longest comment).
bool isZipWithoutDirectory(const QString &path)
{
    QFile file(path);
    // Only a file that starts with a zip local header is checked; other formats, and files that
    // cannot be opened, count as not damaged here.
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArrayLiteral("PK\x03\x04"))
        return false;
    // The tail is at most 65557 bytes: a file of 100000 bytes is read from offset 34443, while one
    // of 5000 bytes is read whole from offset 0.
    const qint64 tail = qMin<qint64>(file.size(), 65535 + 22);
    if (!file.seek(file.size() - tail))
        return false;
    return !file.read(tail).contains(QByteArrayLiteral("PK\x05\x06"));
}

} // namespace

ArchiveListingBuilder::ArchiveListingBuilder(const QUrl &archive, int expectedRows)
    : m_archive(archive)
{
    // Clamped because the caller's number is only a hint: a negative one reserves nothing, and a
    // huge one no more than kArchiveEntryLimit rows.
    m_rows.reserve(std::clamp(expectedRows, 0, kArchiveEntryLimit));
}

void ArchiveListingBuilder::add(const ArchiveEntryFacts &entry)
{
    PreviewItem row;
    row.isDirectory = entry.isDirectory;
    row.relativePath = archiveEntryPath(QString::fromUtf8(entry.path.data(), qsizetype(entry.path.size())));
    if (row.relativePath.isEmpty())
        return; // the archive's top level is the listing itself, not a row in it
    // Depth is the number of slashes, so "readme.txt" is at 0 and "docs/a/b.txt" at 2.
    row.depth = int(row.relativePath.count(QLatin1Char('/')));
    row.name = lastPathComponent(row.relativePath);
    row.size = entry.size;
    // Zero or a negative time leaves the row without a date instead of showing 1970 or earlier.
    if (entry.modified > 0)
        row.modified = QDateTime::fromSecsSinceEpoch(entry.modified, Qt::UTC);
    if (row.isDirectory) {
        ++m_folderCount;
    } else {
        ++m_fileCount;
        // Folder sizes stay out of the total; only files add to it.
        m_totalBytes += row.size;
    }
    m_rows.append(std::move(row));
}

PreviewResult ArchiveListingBuilder::finish(const ArchiveScanSummary &summary)
{
    switch (summary.end) {
    case ArchiveScanEnd::complete:
    case ArchiveScanEnd::limitReached: {
        const bool truncated = summary.end == ArchiveScanEnd::limitReached;
        // Encryption is checked before the zip directory: a protected archive returns names
        // without counts, and its file is not opened again.
        if (summary.encrypted)
            return passwordProtectedResult(truncated);
        return listedResult(truncated, isZipWithoutDirectory(m_archive.toLocalFile()));
    }
    case ArchiveScanEnd::libraryMissing: {
        PreviewResult result = emptyResult();
        result.errorMessage = localized(QStringLiteral("Không nạp được thư viện libarchive trên hệ thống."));
        return result;
    }
    case ArchiveScanEnd::openFailed: return unreadableArchive(libraryError(summary));
    case ArchiveScanEnd::readFailed:
    case ArchiveScanEnd::outOfTime: return readFailure(summary);
    }
    return unreadableArchive(std::nullopt);
}

PreviewResult ArchiveListingBuilder::emptyResult() const
{
    PreviewResult result;
    result.title = lastPathComponent(m_archive.toLocalFile());
    result.sourceURL = m_archive;
    result.isArchive = true;
    return result;
}

PreviewResult ArchiveListingBuilder::listedResult(bool truncated, bool damaged)
{
    PreviewResult result = emptyResult();
    result.subtitle
        = summary(QStringLiteral("%@ tệp • %@ thư mục • %@ sau giải nén"),
                  {QString::number(m_fileCount), QString::number(m_folderCount), byteCountText(m_totalBytes)});
    // The subtitle names one condition, and damage wins over shortening; the truncated and damaged
    // flags below still carry both.
    if (damaged)
        result.subtitle += localized(QStringLiteral(" (file nén bị hỏng)"));
    else if (truncated)
        result.subtitle += localized(QStringLiteral(" (đã rút gọn)"));
    // Moving leaves m_rows for the result to own, so nothing may be added or finished after this.
    result.items = std::move(m_rows);
    result.truncated = truncated;
    result.damaged = damaged;
    result.fileCount = m_fileCount;
    result.folderCount = m_folderCount;
    result.totalBytes = m_totalBytes;
    return result;
}

// The names read so far, in archive order; no counts, since the rest cannot be read.
PreviewResult ArchiveListingBuilder::passwordProtectedResult(bool truncated)
{
    PreviewResult result = emptyResult();
    result.items = std::move(m_rows);
    result.truncated = truncated;
    result.isPasswordProtected = true;
    return result;
}

PreviewResult ArchiveListingBuilder::unreadableResult(const QString &message) const
{
    PreviewResult result = emptyResult();
    result.errorMessage = message;
    return result;
}

PreviewResult ArchiveListingBuilder::unreadableArchive(const std::optional<QString> &libraryError) const
{
    PreviewResult result = unreadableResult(unreadableText(libraryError));
    // An encryption error sets both the message and the flag, so a caller can tell a locked
    // archive from a broken one without reading the text.
    result.isPasswordProtected = isEncryptionError(libraryError);
    return result;
}

// A read failure: encryption, nothing readable at all, or a listing that stopped part-way.
PreviewResult ArchiveListingBuilder::readFailure(const ArchiveScanSummary &summary)
{
    if (summary.end == ArchiveScanEnd::outOfTime) {
        // Running out of time is a limit of ours, not a fault in the archive: rows already read
        // are shown as shortened, and only an empty listing becomes an error.
        if (m_rows.isEmpty())
            return unreadableResult(outOfTime());
        return listedResult(true);
    }
    const std::optional<QString> error = libraryError(summary);
    // Tested before the empty check, so an archive whose very first header fails for want of a
    // password is still marked as protected. Either the error text or the scan's own flag is
    // enough.
    if (isEncryptionError(error) || summary.encrypted)
        return passwordProtectedResult(false);
    if (m_rows.isEmpty())
        return unreadableArchive(error);
    return listedResult(false, true); // shown as damaged, not as the whole archive
}

} // namespace qb::FolderScanner
