#pragma once

#include "ArchiveFormat.h"
#include "ArchiveToolRunner.h"
#include "CompressMethod.h"
#include "ToolCommand.h"

#include <optional>

// The command lines that create archives, one builder per tool.
namespace qb::ArchiveCompressor {

// What every creating command needs to know about the job.
struct CreateJob {
    QString itemFolder; // the stage's "s" folder, the tools' working folder
    QStringList names; // the staged names, in order (as given to the tools)
    QString archive; // the archive's path
    QString baseName; // the archive's safe base name
    CompressMethod method = CompressMethod::normal;
    std::optional<QString> password;
    std::optional<qint64> splitBytes;
    bool encryptNames = false;
    ToolLimits limits; // the bounds of each tool run
};

// Compression levels by method.
int level(CompressMethod method); // 7-Zip, zip, gzip, xz, lzip: 0 1 3 5 7 9
int bzip2Level(CompressMethod method); // at least 1
int zstdLevel(CompressMethod method); // 1 1 3 9 15 19
int brotliQuality(CompressMethod method); // 0 1 4 6 9 11
int lrzipLevel(CompressMethod method); // 1 1 3 7 8 9
QString aaAlgorithm(CompressMethod method);
QString wimCompression(CompressMethod method);

// The switch that keeps 7-Zip's compression threads within `memoryLimit`.
QString sevenZipThreadBound(const QString &sevenZip, quint64 memoryLimit);
// zip or 7z through 7-Zip. Every 7-Zip build reads the password of a new archive from its
// standard input (out of sight of other processes); only one with a line end in it goes on
// the command line.
ToolCommand sevenZipCreateCommand(const QString &sevenZip, ArchiveFormat format, const CreateJob &job);
// zip through Info-ZIP zip (links stored as links); the password can only go on its command line.
ToolCommand infoZipCreateCommand(const QString &zip, const CreateJob &job);
// zip through bsdtar, when Info-ZIP zip is missing (no password, no split).
ToolCommand bsdtarZipCreateCommand(const QString &bsdtar, const CreateJob &job);
// tar, tar.gz, tar.bz2, tar.xz, tar.lz; and the plain intermediate tar of the stream formats.
ToolCommand tarCreateCommand(const QString &bsdtar, ArchiveFormat format, const CreateJob &job);
// The second step of tar.zst, tar.br and tar.lrz.
ToolCommand streamCompressCommand(const QString &tool, ArchiveFormat format, const QString &intermediate,
                                  const CreateJob &job);
ToolCommand rarCreateCommand(const QString &rar, const CreateJob &job);
ToolCommand isoCreateCommand(const QString &xorriso, const CreateJob &job);
ToolCommand aarCreateCommand(const QString &aa, const CreateJob &job);
ToolCommand wimCreateCommand(const QString &wimlib, const CreateJob &job);
ToolCommand dmgCreateCommand(const QString &hdiutil, const CreateJob &job);

bool sevenZipCreateReadsPasswordFromInput(const QString &password);
// Whether a 7-Zip executable takes the password of an existing archive on its standard input
// (p7zip reads it there only for some archives, so only the official 7zz).
bool sevenZipReadsPasswordFromInput(const QString &sevenZip, const QString &password);

} // namespace qb::ArchiveCompressor
