#pragma once

#include "ArchiveError.h"
#include "ArchiveFormat.h"
#include "ArchiveStaging.h"
#include "ArchiveToolRunner.h"
#include "ArchiveVolumes.h"
#include "CompressMethod.h"
#include "EngineSet.h"
#include "ExtractionJob.h"

#include <optional>

// The archive engine: creating and extracting archives with the system's and the outside
// tools. Every operation blocks its caller while the tools run: call them from worker threads.
namespace qb::ArchiveCompressor {

// The smallest part of a split archive.
inline constexpr qint64 minimumPartBytes = 64 * 1024;

struct Options {
    ArchiveFormat format = ArchiveFormat::zip;
    CompressMethod method = CompressMethod::normal;
    std::optional<qint64> splitBytes; // size of each part; none: one file
    std::optional<QString> password; // an empty text counts as none
    bool encryptNames = false; // 7z with a password only
    CancelToken *cancel = nullptr; // stops the tool that runs, and the job
    // When given, receives a sentence for each thing left out (special files no tool can pack),
    // said in the interface language of whenever it is shown.
    QList<LiveText> *notes = nullptr;
};

// Packs `sources` into `destination` (a folder made for this job) as "<name>.<extension>",
// from a clean staged copy; the produced files sorted by name (volumes in numeric order).
ArchiveResult<QStringList> create(const QStringList &sources, const QString &name, const QString &destination,
                                  const Options &options, const EngineSet &engines);

// Cuts a file into "<file>.001", "<file>.002", … of `partSize` bytes and removes the whole
// file; a file no larger than one part is left as it is.
ArchiveStatus splitIntoParts(const QString &archive, qint64 partSize);

// The six names an archive of this base name may produce.
QStringList outputNames(const QString &base, ArchiveFormat format);
// `base`, or "base 2", "base 3", … : the first whose output names are all free in `folder`.
QString uniqueArchiveName(const QString &base, ArchiveFormat format, const QString &folder);

// Unpacks `archive` into the existing folder `destination`. The entry names are read first and
// an archive that names a place outside (absolute, "..", in either separator) is refused whole.
// Each tool then unpacks into an empty job folder beside the destination, bounded in time,
// memory and disk use, and confined to that folder where the kernel allows; only a complete
// result, swept of junk and special files, set-id bits cleared, and checked to hold no link
// that points outside it, is moved in. The most telling failure of all tools tried is given.
// A password problem is ArchiveError::needsPassword (wrong when a password was given).
ArchiveStatus extract(const QString &archive, const QString &destination, const std::optional<QString> &password,
                      const EngineSet &engines, const ExtractSettings &settings = {});

// The tool of a single-stream compressed file ("br", "lrz"; "zst" and "tzst" without 7-Zip).
std::optional<QString> streamTool(const QString &extension, const EngineSet &engines);

// After a tool left one file in `folder` that holds a tar stream (whatever its name), unpacks it
// there, within the job's bounds when one is given, and removes it. A tar that does not unpack
// is the failure returned, and `folder` is left empty.
ArchiveStatus unwrapSingleTar(const QString &folder, const ExtractionJob *job = nullptr);

// Reads a disk image through 7-Zip into `destination` (its top-level items, less junk).
ArchiveStatus extractDMG(const QString &image, const QString &destination, const std::optional<QString> &password,
                         const EngineSet &engines, const ExtractionJob *job = nullptr);

// Extraction that asks for the password when the archive needs one: at most three passwords;
// a failed try leaves the destination as it was. Cancelling gives "Đã huỷ giải nén"; a third
// rejected password gives "Mật khẩu không đúng".
ArchiveStatus extractAskingPassword(const QString &archive, const QString &destination, const EngineSet &engines,
                                    const ExtractSettings &settings = {});

} // namespace qb::ArchiveCompressor
