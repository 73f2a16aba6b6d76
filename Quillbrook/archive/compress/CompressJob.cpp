#include "CompressJob.h"

#include "CancelToken.h"
#include "FileMover.h"
#include "FileTree.h"
#include "Loc.h"
#include "PrivateTemp.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace qb {
namespace {

const QString kPrefix = QStringLiteral("Quillbrook-archive-");

bool isWithin(const QString &path, const QString &folder)
{
    const QString inner = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString outer = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// A working folder inside the destination (so the moves are renames), else a private one. Never
// inside an item being packed: the tools would pack the archive they are writing.
std::optional<QString> makeWorkingFolder(const QString &destination, const QStringList &items)
{
    const bool insideAnItem
        = std::any_of(items.begin(), items.end(), [&](const QString &item) { return isWithin(destination, item); });
    if (!insideAnItem) {
        if (auto near = makeJobFolderNear(destination + QStringLiteral("/x"), kPrefix))
            return near;
    }
    return makePrivateJobFolder(kPrefix);
}

LiveText messageOf(const ArchiveError &error)
{
    if (error.isNeedsPassword())
        return LocalizedText{QStringLiteral("File nén có mật khẩu")};
    return ArchiveCompressor::outputTail(error.liveText());
}

// What follows the base name in each produced file's name (".zip", ".7z.001", ".z01", …).
QStringList suffixesOf(const QStringList &produced, const QString &base)
{
    QStringList suffixes;
    for (const QString &file : produced)
        suffixes.append(QFileInfo(file).fileName().mid(base.size()));
    return suffixes;
}

// `base`, or "base 2", "base 3", …: the first for which no produced name is taken.
QString freeBase(const QString &folder, const QString &base, const QStringList &suffixes, int from)
{
    for (int n = from;; ++n) {
        const QString candidate = n < 2 ? base : base + QLatin1Char(' ') + QString::number(n);
        bool free = true;
        for (const QString &suffix : suffixes)
            free = free && !itemExists(folder + QLatin1Char('/') + candidate + suffix);
        if (free)
            return candidate;
    }
}

struct Placement {
    QStringList moved;
    std::optional<QString> error;
    bool nameTaken = false; // a target appeared between the check and the move
};

// Moves every produced file under `base`; on any failure the files already moved go back.
Placement placeAll(const QStringList &produced, const QStringList &suffixes, const QString &destination,
                   const QString &base)
{
    Placement placement;
    for (qsizetype i = 0; i < produced.size(); ++i) {
        const QString target = destination + QLatin1Char('/') + base + suffixes[i];
        const MoveResult moved = moveNoReplace(produced[i], target);
        if (moved) {
            placement.moved.append(target);
            continue;
        }
        placement.nameTaken = itemExists(target) && itemExists(produced[i]);
        placement.error = moved.error();
        for (qsizetype j = placement.moved.size() - 1; j >= 0; --j) {
            if (!moveNoReplace(placement.moved[j], produced[j]))
                return placement; // cannot take it back: what stays is reported as incomplete
        }
        placement.moved.clear();
        return placement;
    }
    return placement;
}

} // namespace

CompressJobOutcome runCompressJob(const CompressJobInput &input)
{
    CompressJobOutcome outcome;
    const QString shownName = input.finalName + QLatin1Char('.') + rawValue(input.options.format);
    const auto fail = [&](const LiveText &message) {
        outcome.failures = {ConvertFailure{shownName, message}};
        outcome.okCount = 0;
    };

    const std::optional<QString> work = makeWorkingFolder(input.destination, input.items);
    if (!work) {
        fail(LocalizedText{QStringLiteral("Không tạo được thư mục tạm để nén")});
        return outcome;
    }
    ArchiveCompressor::Options options = input.options;
    options.notes = &outcome.notes;
    const auto produced = ArchiveCompressor::create(input.items, input.finalName, *work, options, input.engines);
    if (!produced) {
        fail(messageOf(produced.error()));
    } else if (input.options.cancel && input.options.cancel->isCancelled()) {
        fail(LocalizedText{QStringLiteral("Đã huỷ")});
    } else {
        // The archive engine names its files after the safe form of the name it was given.
        const QString base = ArchiveCompressor::safeFileName(input.finalName);
        const QStringList suffixes = suffixesOf(*produced, base);
        Placement placement;
        for (int attempt = 0, from = 1; attempt < 8; ++attempt) {
            const QString free = freeBase(input.destination, base, suffixes, from);
            placement = placeAll(*produced, suffixes, input.destination, free);
            if (!placement.nameTaken)
                break;
            from = free == base ? 2 : free.section(QLatin1Char(' '), -1).toInt() + 1;
        }
        outcome.moved = placement.moved;
        if (placement.error) {
            fail(placement.moved.isEmpty()
                     ? LocalizedText{QStringLiteral("Không chuyển được file nén vào thư mục đích: %@"),
                                     {*placement.error}}
                     : LocalizedText{QStringLiteral("Chỉ chuyển được một phần file nén vào thư mục đích: %@"),
                                     {*placement.error}});
        } else {
            outcome.okCount = int(input.items.size());
        }
    }
    removeTree(*work);
    return outcome;
}

} // namespace qb
