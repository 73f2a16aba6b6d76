#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qb {

struct EngineSet;

// The fifteen formats archives can be created in; the raw value is the file extension.
enum class ArchiveFormat {
    zip,
    sevenZip,
    rar,
    tar,
    tarGz,
    tarBz2,
    tarXz,
    tarLz,
    tarZst,
    tarBr,
    tarLrz,
    iso,
    aar,
    wim,
    dmg
};

const QList<ArchiveFormat> &allArchiveFormats();
QString rawValue(ArchiveFormat format);
// Exactly one of the fifteen raw values, case-sensitive.
std::optional<ArchiveFormat> archiveFormatFromRaw(const QString &raw);
QString label(ArchiveFormat format); // "TAR.GZ"; not translated
QString caption(ArchiveFormat format); // "gzip"; not translated

// The program that must be installed before this format can be created here, or an empty
// text when nothing is missing. Only the creating tool counts (RAR creation needs `rar`,
// whatever unrar or unar are present). Disk images and Apple archives have no creating tool
// on this system at all; the tar family needs bsdtar, zip any of 7-Zip, Info-ZIP zip or bsdtar,
// ISO needs xorriso.
QString missingTool(ArchiveFormat format, const EngineSet &engines);
bool isAvailable(ArchiveFormat format, const EngineSet &engines);

// How to get the tool the format needs, or nothing for formats that need none.
std::optional<QString> installHint(ArchiveFormat format);

// The fixed places of the system tools the archive engine runs.
namespace SystemTools {
QString bsdtar(); // "/usr/bin/bsdtar"
QString zip(); // "/usr/bin/zip"
QString xorriso(); // "/usr/bin/xorriso"
bool isExecutable(const QString &path);
} // namespace SystemTools

} // namespace qb
