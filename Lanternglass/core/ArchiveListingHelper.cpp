#include "ArchiveListingHelper.h"

#include "FolderScanner.h"
#include "Loc.h"
#include "PreviewResultStream.h"
#include "ProcessRunner.h"

#include <QFile>
#include <unistd.h>

namespace qb::FolderScanner {
namespace {

// A listing of 8000 long names fits easily; anything larger is not a listing of ours.
constexpr qsizetype kMaxListingBytes = qsizetype(64) << 20;

PreviewResult unreadable(const QUrl &archive, const QString &message)
{
    PreviewResult result;
    result.title = lastPathComponent(archive.toLocalFile());
    result.sourceURL = archive;
    result.isArchive = true;
    result.errorMessage = message;
    return result;
}

} // namespace

PreviewResult listArchiveInHelper(const QUrl &archive, int limit, const ListingHelper &helper)
{
    ProcessRequest request;
    request.program = helper.program;
    request.arguments = {QString::fromLatin1(kListArchiveOption), QString::number(limit), rawValue(currentLanguage()),
                         archive.toLocalFile()};
    request.output = ProcessOutput::separate;
    request.outputCap = kMaxListingBytes;
    request.timeout = helper.timeout;
    request.killGrace = std::chrono::milliseconds(500);
    request.memoryLimit = helper.memoryLimit;
    const ProcessResult run = runProcess(request);
    if (!run.started)
        return unreadable(archive, localizedFormat(QStringLiteral("Không chạy được %@"), {helper.program}));
    if (run.timedOut)
        return unreadable(archive, localized(QStringLiteral("Không đọc xong file nén trong thời gian cho phép")));
    if (run.succeeded() && !run.outputTruncated) {
        if (std::optional<PreviewResult> result = decodePreviewResult(run.output)) {
            result->sourceURL = archive; // the helper's text of the path is not trusted to round-trip
            sortListing(*result);
            return *result;
        }
    }
    return unreadable(
        archive, localized(QStringLiteral("Trình đọc file nén dừng giữa chừng (vượt giới hạn bộ nhớ hoặc file hỏng)")));
}

int runListArchiveHelper(int argc, char **argv)
{
    if (argc != 5 || qstrcmp(argv[1], kListArchiveOption) != 0)
        return 2;
    bool ok = false;
    const int limit = QByteArray(argv[2]).toInt(&ok);
    const std::optional<AppLanguage> language = appLanguageFromRaw(QString::fromLatin1(argv[3]));
    if (!ok || limit < 0 || !language)
        return 2;
    Loc::shared().setLanguage(*language);
    const QUrl archive = QUrl::fromLocalFile(QFile::decodeName(argv[4]));
    // Unsorted and streamed through a small buffer: the freshly started helper touches as little
    // new memory as it can, since each new page costs a fault.
    const PreviewResult result = readArchive(archive, limit);
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly))
        return 1;
    return writePreviewResult(result, out) && out.flush() ? 0 : 1;
}

} // namespace qb::FolderScanner
