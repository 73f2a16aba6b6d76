#include "ArchiveMemory.h"

#include "ArchiveToolRunner.h"
#include "Loc.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

// Room for the tool's own code, buffers and threads beside the dictionary.
constexpr quint64 toolOverhead = quint64(256) << 20;

ToolLimits listingLimits()
{
    ToolLimits limits;
    limits.timeout = std::chrono::seconds(30);
    limits.memoryLimit = quint64(256) << 20;
    return limits;
}

QByteArray headOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
}

// xz's "--robot" summary line: "summary<TAB>memory<TAB>…".
std::optional<quint64> xzNeed(const QString &archive)
{
    const QString xz = QStringLiteral("/usr/bin/xz");
    if (!QFile::exists(xz))
        return std::nullopt;
    const ArchiveResult<QByteArray> listed = runToolBytes(
        xz, {QStringLiteral("--robot"), QStringLiteral("--list"), QStringLiteral("-vv"), QStringLiteral("--"), archive},
        listingLimits(), 1 << 20);
    if (!listed)
        return std::nullopt;
    for (const QByteArray &line : listed->split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1 && fields[0] == "summary") {
            bool ok = false;
            const quint64 need = fields[1].toULongLong(&ok);
            return ok ? std::optional(need) : std::nullopt;
        }
    }
    return std::nullopt;
}

// A 7-Zip size: a bare number is a power of two ("24": 16 MiB), a number with a unit is that
// many ("24m": 24 MiB).
std::optional<quint64> sevenZipSize(const QString &number, const QString &unit)
{
    bool ok = false;
    const quint64 value = number.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (unit.isEmpty())
        return value < 64 ? std::optional(quint64(1) << value) : std::nullopt;
    const int shift = unit == QLatin1String("k") ? 10
        : unit == QLatin1String("m")             ? 20
        : unit == QLatin1String("g")             ? 30
                                                 : 0;
    if (value > (std::numeric_limits<quint64>::max() >> shift))
        return std::nullopt;
    return value << shift;
}

// The largest dictionary in 7-Zip's "Method = LZMA2:24 BCJ" lines ("PPMD:o6:mem24" for PPMd).
std::optional<quint64> sevenZipNeed(const QString &archive, const QString &sevenZip)
{
    if (sevenZip.isEmpty())
        return std::nullopt;
    // No password: a 7z whose names are encrypted lists nothing, and its dictionary stays unknown.
    const ArchiveResult<QByteArray> listed = runToolBytes(
        sevenZip, {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p-"), QStringLiteral("--"), archive},
        listingLimits(), 64 << 20);
    if (!listed)
        return std::nullopt;
    static const QRegularExpression dictionary(
        QStringLiteral("(?:LZMA2?|PPMD[^ ]*:mem|BZip2):(?:[a-z]+[0-9]*:)*?([0-9]+)([kmg]?)(?=[ :]|$)"));
    std::optional<quint64> largest;
    for (const QByteArray &line : listed->split('\n')) {
        if (!line.startsWith("Method = "))
            continue;
        QRegularExpressionMatchIterator it = dictionary.globalMatch(QString::fromUtf8(line.mid(9)));
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (const auto size = sevenZipSize(match.captured(1), match.captured(2)))
                largest = std::max(largest.value_or(0), *size);
        }
    }
    return largest;
}

} // namespace

bool boundsAddressSpace(const QString &executable)
{
    // bsdtar, unar and lsar, xz's listing and brotli run on one thread. 7-Zip, unrar, zstd -T0,
    // lrzip and wimlib start threads by the core count, and get the resident bound alone.
    static const QStringList singleThreaded{QStringLiteral("bsdtar"), QStringLiteral("unar"), QStringLiteral("lsar"),
                                            QStringLiteral("xz"), QStringLiteral("brotli")};
    return singleThreaded.contains(executable.section(QLatin1Char('/'), -1));
}

ArchiveError notEnoughMemory(quint64 bound)
{
    return ArchiveError::message(LiveText([bound] {
        return localizedFormat(QStringLiteral("Không đủ bộ nhớ: việc này cần nhiều hơn %@ được phép nên đã dừng"),
                               {memoryText(bound)});
    }));
}

quint64 toolMemoryRefusal()
{
    const quint64 memory = quint64(sysconf(_SC_PHYS_PAGES)) * quint64(sysconf(_SC_PAGESIZE));
    return std::clamp<quint64>(memory / 2, toolMemoryCeiling, quint64(4) << 30);
}

std::optional<quint64> archiveMemoryNeed(const QString &archive, const EngineSet &engines)
{
    const QByteArray head = headOf(archive);
    if (head.startsWith("\xfd"
                        "7zXZ"))
        return xzNeed(archive);
    if (head.startsWith("7z\xbc\xaf\x27\x1c"))
        return sevenZipNeed(archive, engines.sevenZip);
    return std::nullopt;
}

std::optional<quint64> toolMemoryLimitFor(std::optional<quint64> need, quint64 refusal)
{
    if (!need || *need + toolOverhead <= toolMemoryCeiling)
        return toolMemoryCeiling;
    if (*need > refusal || *need + toolOverhead > refusal)
        return std::nullopt;
    return *need + toolOverhead;
}

QString memoryText(quint64 bytes)
{
    return QLocale().formattedDataSize(qint64(std::min<quint64>(bytes, quint64(std::numeric_limits<qint64>::max()))), 1,
                                       QLocale::DataSizeSIFormat);
}

} // namespace qb::ArchiveCompressor
