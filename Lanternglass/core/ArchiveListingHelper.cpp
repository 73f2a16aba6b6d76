#include "ArchiveListingHelper.h"

#include "ArchiveListingBuilder.h"
#include "FolderScanner.h"
#include "ListingStream.h"
#include "Loc.h"
#include "ProcessRunner.h"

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
    request.arguments = {QString::fromLatin1(kListArchiveOption), QString::number(limit), archive.toLocalFile()};
    request.output = ProcessOutput::separate;
    request.outputCap = kMaxListingBytes;
    request.timeout = helper.timeout;
    request.killGrace = std::chrono::milliseconds(500);
    // The helper reads on one thread, so its address space is its use: the exact, immediate
    // address-space limit fits it.
    request.memoryLimit = helper.memoryLimit;
    // The helper starts nothing that leaves its group (libarchive's outside decompressors
    // stay in it), so ending the group is enough and no search of every process follows.
    request.keepInGroup = true;
    const ProcessResult run = runProcess(request);
    if (!run.started)
        return unreadable(archive, localizedFormat(QStringLiteral("Không chạy được %@"), {helper.program}));
    if (run.timedOut)
        return unreadable(archive, localized(QStringLiteral("Không đọc xong file nén trong thời gian cho phép")));
    if (run.succeeded() && !run.outputTruncated) {
        // The title and every text come from this side: the helper hands over facts only.
        ArchiveListingBuilder builder(archive, limit);
        ArchiveScanSummary summary;
        if (readListing(
                std::string_view(run.output.constData(), size_t(run.output.size())), limit,
                [&builder](const ArchiveEntryFacts &entry) { builder.add(entry); }, summary)) {
            PreviewResult result = builder.finish(summary);
            sortListing(result);
            return result;
        }
    }
    return unreadable(
        archive, localized(QStringLiteral("Trình đọc file nén dừng giữa chừng (vượt giới hạn bộ nhớ hoặc file hỏng)")));
}

} // namespace qb::FolderScanner
