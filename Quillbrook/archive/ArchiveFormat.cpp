/*
 * Answers questions about archive formats from one constant table and decides whether this machine
 * can create each of them. The text lookups go from an enumerator to its table row, and parsing
 * scans the same rows the other way. Availability is derived from the name of the missing tool:
 * engine paths come from the caller's EngineSet, while system tools are looked up on disk at fixed
 * paths.
 */
#include "ArchiveFormat.h"

#include "EngineSet.h"
#include "Loc.h"

#include <QFileInfo>

namespace qb {
namespace {

struct FormatInfo {
    ArchiveFormat format;
    const char *raw;
    const char *label;
    const char *caption;
};

// Rows must stay in the enum's declaration order, because info() uses the enumerator's value as
// the index: tarGz is 4 and row 4 holds "tar.gz". A new format needs its row at the matching
// position.
constexpr FormatInfo formatTable[] = {
    {ArchiveFormat::zip, "zip", "ZIP", "Windows"},
    {ArchiveFormat::sevenZip, "7z", "7Z", "7-Zip"},
    {ArchiveFormat::rar, "rar", "RAR", "WinRAR"},
    {ArchiveFormat::tar, "tar", "TAR", "tar"},
    {ArchiveFormat::tarGz, "tar.gz", "TAR.GZ", "gzip"},
    {ArchiveFormat::tarBz2, "tar.bz2", "TAR.BZ2", "bzip2"},
    {ArchiveFormat::tarXz, "tar.xz", "TAR.XZ", "xz"},
    {ArchiveFormat::tarLz, "tar.lz", "TAR.LZ", "lzip"},
    {ArchiveFormat::tarZst, "tar.zst", "TAR.ZST", "zstd"},
    {ArchiveFormat::tarBr, "tar.br", "TAR.BR", "brotli"},
    {ArchiveFormat::tarLrz, "tar.lrz", "TAR.LRZ", "lrzip"},
    {ArchiveFormat::iso, "iso", "ISO", "ISO 9660"},
    {ArchiveFormat::aar, "aar", "AAR", "Apple"},
    {ArchiveFormat::wim, "wim", "WIM", "Windows"},
    {ArchiveFormat::dmg, "dmg", "DMG", "macOS"},
};

const FormatInfo &info(ArchiveFormat format)
{
    return formatTable[int(format)];
}

} // namespace

const QList<ArchiveFormat> &allArchiveFormats()
{
    // Built once, on the first call, so the returned reference stays valid and the list follows
    // table order.
    static const QList<ArchiveFormat> all = [] {
        QList<ArchiveFormat> list;
        for (const FormatInfo &row : formatTable)
            list.append(row.format);
        return list;
    }();
    return all;
}

QString rawValue(ArchiveFormat format)
{
    return QString::fromLatin1(info(format).raw);
}

std::optional<ArchiveFormat> archiveFormatFromRaw(const QString &raw)
{
    // The whole text must match, so "tar.gz" gives tarGz and never tar, while "GZ" or an empty
    // text gives nothing.
    for (const FormatInfo &row : formatTable) {
        if (raw == QLatin1String(row.raw))
            return row.format;
    }
    return std::nullopt;
}

QString label(ArchiveFormat format)
{
    return QString::fromLatin1(info(format).label);
}

QString caption(ArchiveFormat format)
{
    return QString::fromLatin1(info(format).caption);
}

QString missingTool(ArchiveFormat format, const EngineSet &engines)
{
    // An engine counts as present when its path is non-empty; the disk is not consulted here.
    const auto needs
        = [](const QString &path, const char *name) { return path.isEmpty() ? QString::fromLatin1(name) : QString(); };
    // System tools have fixed paths that are never empty, so the file itself is tested at each
    // call.
    const auto needsSystem = [](const QString &path, const char *name) {
        return SystemTools::isExecutable(path) ? QString() : QString::fromLatin1(name);
    };
    switch (format) {
    case ArchiveFormat::sevenZip: return needs(engines.sevenZip, "7-Zip");
    case ArchiveFormat::rar: return needs(engines.rar, "RAR");
    case ArchiveFormat::tarZst: return needs(engines.zstd, "zstd");
    case ArchiveFormat::tarBr: return needs(engines.brotli, "brotli");
    case ArchiveFormat::tarLrz: return needs(engines.lrzip, "lrzip");
    case ArchiveFormat::wim: return needs(engines.wimlib, "wimlib");
    case ArchiveFormat::zip:
        // 7-Zip, Info-ZIP zip or bsdtar: any one of them makes a zip.
        if (!engines.sevenZip.isEmpty() || SystemTools::isExecutable(SystemTools::zip()))
            return {};
        // Reached only without 7-Zip and zip, so bsdtar decides; if it is absent too, the name
        // reported is still "zip".
        return needsSystem(SystemTools::bsdtar(), "zip");
    case ArchiveFormat::tar:
    case ArchiveFormat::tarGz:
    case ArchiveFormat::tarBz2:
    case ArchiveFormat::tarXz:
    case ArchiveFormat::tarLz: return needsSystem(SystemTools::bsdtar(), "bsdtar");
    case ArchiveFormat::iso: return needsSystem(SystemTools::xorriso(), "xorriso");
    // Named unconditionally, as is hdiutil below, so isAvailable() is false for both formats
    // whatever is installed.
    case ArchiveFormat::aar: return QStringLiteral("aa");
    case ArchiveFormat::dmg: return QStringLiteral("hdiutil");
    }
    return {};
}

bool isAvailable(ArchiveFormat format, const EngineSet &engines)
{
    return missingTool(format, engines).isEmpty();
}

std::optional<QString> installHint(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::sevenZip: return QStringLiteral("sudo apt install 7zip");
    case ArchiveFormat::rar:
        return localized(QStringLiteral("tải “RAR for Linux” tại www.rarlab.com (xem Cài đặt ▸ Donut chuyển đổi)"));
    case ArchiveFormat::tarZst: return QStringLiteral("sudo apt install zstd");
    case ArchiveFormat::tarBr: return QStringLiteral("sudo apt install brotli");
    case ArchiveFormat::tarLrz: return QStringLiteral("sudo apt install lrzip");
    case ArchiveFormat::wim: return QStringLiteral("sudo apt install wimtools");
    default: return std::nullopt;
    }
}

namespace SystemTools {

QString bsdtar()
{
    return QStringLiteral("/usr/bin/bsdtar");
}
QString zip()
{
    return QStringLiteral("/usr/bin/zip");
}
QString xorriso()
{
    return QStringLiteral("/usr/bin/xorriso");
}

bool isExecutable(const QString &path)
{
    // Directories usually carry the execute bit too, so isFile() is needed to rule them out. A
    // symbolic link is judged by its target.
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

} // namespace SystemTools

} // namespace qb
