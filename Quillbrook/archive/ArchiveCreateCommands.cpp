/*
 * Turns a CreateJob into the executable, arguments, working folder and optional standard input of
 * a single tool run; no process is started here. The level functions translate the shared method
 * into each tool's own scale, and the builders put the result into their switches. The caller must
 * fill the job first and pick a builder that suits the format, since a builder ignores job fields
 * it has no switch for instead of reporting them. Tools that take names run inside itemFolder so
 * that relative names resolve; iso, aar, wim and dmg receive the whole folder as an argument.
 */
#include "ArchiveCreateCommands.h"

#include <QThread>
#include <array>

namespace qb::ArchiveCompressor {
namespace {

// The raw value is the index, so it must lie in 0 to 5 and each table must follow that order;
// operator[] does not check. A list shorter than six still compiles and is padded with 0 or a null
// pointer.
template<typename T> T byMethod(CompressMethod method, const std::array<T, 6> &table)
{
    return table[size_t(rawValue(method))];
}

QString number(qint64 n)
{
    return QString::number(n);
}

// zstd starts a worker per core with -T0, each filling its window, tables and a job's
// buffers (about 160 MiB at levels 15 and up, 64 MiB below): only the workers that fit.
QString zstdThreads(const CreateJob &job)
{
    if (!job.limits.memoryLimit)
        return QStringLiteral("-T0");
    // The shift by 20 turns MiB into bytes, the unit of memoryLimit.
    const quint64 perWorker = (zstdLevel(job.method) >= 15 ? quint64(160) : quint64(64)) << 20;
    // At least 1, because -T0 would mean a worker per core. With a limit of 500 MiB at level 19,
    // 500 / 160 gives 3 workers; with 100 MiB the division gives 0 and is raised to 1.
    const quint64 fit = std::max<quint64>(1, *job.limits.memoryLimit / perWorker);
    // The core count is the upper bound: 2 GiB at level 9 would fit 32 workers, which becomes -T8
    // on eight cores.
    return QStringLiteral("-T") + number(qint64(std::min<quint64>(fit, quint64(QThread::idealThreadCount()))));
}

} // namespace

int level(CompressMethod method)
{
    return byMethod<int>(method, {0, 1, 3, 5, 7, 9});
}
int bzip2Level(CompressMethod method)
{
    // bzip2 has no level 0, so the method that maps to 0 is packed at level 1.
    return qMax(1, level(method));
}
int zstdLevel(CompressMethod method)
{
    // The fifth entry, 15, is also where zstdThreads() switches to its larger estimate per worker.
    return byMethod<int>(method, {1, 1, 3, 9, 15, 19});
}
int brotliQuality(CompressMethod method)
{
    return byMethod<int>(method, {0, 1, 4, 6, 9, 11});
}
int lrzipLevel(CompressMethod method)
{
    return byMethod<int>(method, {1, 1, 3, 7, 8, 9});
}

QString aaAlgorithm(CompressMethod method)
{
    return QString::fromLatin1(byMethod<const char *>(method, {"raw", "lz4", "lz4", "lzfse", "lzma", "lzma"}));
}

QString wimCompression(CompressMethod method)
{
    return QString::fromLatin1(byMethod<const char *>(method, {"none", "XPRESS", "XPRESS", "LZX", "LZX", "LZMS"}));
}

// The test is on the last path component, exact and case-sensitive: /usr/local/bin/7zz passes, a
// copy under another name does not.
bool sevenZipReadsPasswordFromInput(const QString &sevenZip, const QString &password)
{
    // A password with a line end cannot travel as one line of input.
    return sevenZip.section(QLatin1Char('/'), -1) == QLatin1String("7zz") && !password.contains(QLatin1Char('\n'))
        && !password.contains(QLatin1Char('\r'));
}

bool sevenZipCreateReadsPasswordFromInput(const QString &password)
{
    // Every 7-Zip build (7zz, and p7zip's 7z and 7za) asks for the password of a new archive
    // on its standard input; a password with a line end cannot travel as one line.
    return !password.contains(QLatin1Char('\n')) && !password.contains(QLatin1Char('\r'));
}

// Dividing by 4 before multiplying by 3 cannot overflow, and the shift by 20 leaves MiB: a limit
// of 8 GiB becomes -mmemuse=6144m.
QString sevenZipThreadBound(const QString &sevenZip, quint64 memoryLimit)
{
    // 7-Zip starts compression threads by the core count, and each LZMA2 pair of them fills a
    // few hundred MiB at the default level: 7zz takes a memory budget and starts only the
    // threads that fit it (a quarter is kept for its buffers); older builds know no budget and
    // get the two threads that fit the ceiling at every level.
    if (sevenZip.section(QLatin1Char('/'), -1) == QLatin1String("7zz"))
        return QStringLiteral("-mmemuse=") + number(qint64((memoryLimit / 4 * 3) >> 20)) + QLatin1Char('m');
    return QStringLiteral("-mmt=2");
}

ToolCommand sevenZipCreateCommand(const QString &sevenZip, ArchiveFormat format, const CreateJob &job)
{
    const bool zip = format == ArchiveFormat::zip;
    ToolCommand command{sevenZip, {}, job.itemFolder, std::nullopt};
    // The run is unattended: -y answers questions, and the two -bs switches silence output and
    // progress but not the error stream. -snl stores symbolic links as links. The "a" command adds
    // to an archive that already exists, so the path must be free beforehand.
    command.arguments = {QStringLiteral("a"),
                         zip ? QStringLiteral("-tzip") : QStringLiteral("-t7z"),
                         QStringLiteral("-mx=") + number(level(job.method)),
                         QStringLiteral("-y"),
                         QStringLiteral("-bso0"),
                         QStringLiteral("-bsp0"),
                         QStringLiteral("-snl")};
    if (zip)
        command.arguments << QStringLiteral("-mcu=on");
    if (job.limits.memoryLimit)
        command.arguments << sevenZipThreadBound(sevenZip, *job.limits.memoryLimit);
    if (job.password) {
        if (sevenZipCreateReadsPasswordFromInput(*job.password)) {
            // A bare -p makes 7-Zip ask for the password; the newline ends the line it reads as
            // the answer.
            command.arguments << QStringLiteral("-p");
            command.input = *job.password + QLatin1Char('\n');
        } else {
            command.arguments << QStringLiteral("-p") + *job.password;
        }
        // Without -mem, 7-Zip would encrypt a zip with ZipCrypto. -mhe encrypts the header of a
        // 7z, which zip has no counterpart for, so encryptNames has no effect on a zip.
        if (zip)
            command.arguments << QStringLiteral("-mem=AES256");
        else if (job.encryptNames)
            command.arguments << QStringLiteral("-mhe=on");
    }
    // The b suffix means bytes. 7-Zip appends .001, .002 and so on to the archive name, so
    // producedFiles() still finds the volumes by their prefix.
    if (job.splitBytes)
        command.arguments << QStringLiteral("-v") + number(*job.splitBytes) + QLatin1Char('b');
    command.arguments << job.archive << job.names;
    return command;
}

ToolCommand infoZipCreateCommand(const QString &zip, const CreateJob &job)
{
    ToolCommand command{zip, {}, job.itemFolder, std::nullopt};
    command.arguments = {QStringLiteral("-r"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-y"),
                         QStringLiteral("-") + number(level(job.method))};
    if (job.password)
        command.arguments << QStringLiteral("-P") << *job.password;
    if (job.splitBytes) {
        // Info-ZIP is given whole KiB, rounded down so that a part does not exceed the size asked
        // for: 100000 bytes becomes 97k, which is 99328 bytes. Anything below 65536 is raised to
        // 64k.
        const qint64 kib = *job.splitBytes < 65536 ? 64 : *job.splitBytes / 1024;
        command.arguments << QStringLiteral("-s") << number(kib) + QLatin1Char('k');
    }
    command.arguments << job.archive << job.names;
    return command;
}

// The password and part size are not looked at here, so createZip() must send jobs that have
// either to another builder.
ToolCommand bsdtarZipCreateCommand(const QString &bsdtar, const CreateJob &job)
{
    ToolCommand command{bsdtar, {}, job.itemFolder, std::nullopt};
    command.arguments = {QStringLiteral("-c"),
                         QStringLiteral("--format"),
                         QStringLiteral("zip"),
                         QStringLiteral("--options"),
                         QStringLiteral("zip:compression-level=") + number(level(job.method)),
                         QStringLiteral("-f"),
                         job.archive};
    command.arguments << job.names;
    return command;
}

ToolCommand tarCreateCommand(const QString &bsdtar, ArchiveFormat format, const CreateJob &job)
{
    ToolCommand command{
        bsdtar, {QStringLiteral("--no-mac-metadata"), QStringLiteral("-c")}, job.itemFolder, std::nullopt};
    // The option's prefix names the libarchive filter and must match the flag: "-z" with "gzip"
    // and 5 gives -z --options gzip:compression-level=5.
    const auto filter = [&](const char *flag, const char *option, int value) {
        command.arguments << QString::fromLatin1(flag) << QStringLiteral("--options")
                          << QString::fromLatin1(option) + QStringLiteral(":compression-level=") + number(value);
    };
    switch (format) {
    case ArchiveFormat::tarGz: filter("-z", "gzip", level(job.method)); break;
    case ArchiveFormat::tarBz2: filter("-j", "bzip2", bzip2Level(job.method)); break;
    case ArchiveFormat::tarXz: filter("-J", "xz", level(job.method)); break;
    case ArchiveFormat::tarLz: filter("--lzip", "lzip", level(job.method)); break;
    default: break; // a plain tar
    }
    command.arguments << QStringLiteral("-f") << job.archive << job.names;
    return command;
}

ToolCommand streamCompressCommand(const QString &tool, ArchiveFormat format, const QString &intermediate,
                                  const CreateJob &job)
{
    ToolCommand command{tool, {}, {}, std::nullopt};
    switch (format) {
    case ArchiveFormat::tarZst:
        // Level 19 is the highest zstd accepts without --ultra.
        command.arguments
            = {QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-") + number(zstdLevel(job.method)),
               zstdThreads(job),     intermediate,         QStringLiteral("-o"),
               job.archive};
        break;
    case ArchiveFormat::tarBr:
        // Here -q takes the quality number that follows it, while for zstd and lrzip it means
        // quiet.
        command.arguments = {QStringLiteral("-f"), QStringLiteral("-q"), number(brotliQuality(job.method)),
                             QStringLiteral("-o"), job.archive,          intermediate};
        break;
    case ArchiveFormat::tarLrz:
        command.arguments
            = {QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-L"), number(lrzipLevel(job.method)),
               QStringLiteral("-o"), job.archive,          intermediate};
        break;
    // Another format would leave the arguments empty; runFormat() sends just the three stream
    // formats this way.
    default: break;
    }
    return command;
}

ToolCommand rarCreateCommand(const QString &rar, const CreateJob &job)
{
    ToolCommand command{rar, {}, job.itemFolder, std::nullopt};
    // The raw value serves directly as RAR's -m0 to -m5, with no table between.
    command.arguments
        = {QStringLiteral("a"),    QStringLiteral("-r"), QStringLiteral("-ma5"),
           QStringLiteral("-idq"), QStringLiteral("-y"), QStringLiteral("-m") + number(rawValue(job.method))};
    // -hp encrypts file names along with the data, so encryptNames is not consulted.
    if (job.password)
        command.arguments << QStringLiteral("-hp") + *job.password;
    if (job.splitBytes)
        command.arguments << QStringLiteral("-v") + number(*job.splitBytes) + QLatin1Char('b');
    command.arguments << job.archive << job.names;
    return command;
}

// The volume name is cut to 30 characters to stay within the 32 that ISO 9660 allows. Everything
// in itemFolder is packed and names is ignored, which is why folderReadInPlace() refuses the
// whole-folder formats: neighbours of the sources would be packed too.
ToolCommand isoCreateCommand(const QString &xorriso, const CreateJob &job)
{
    // ISO 9660 with Joliet names, as a hybrid image for other systems is made.
    return {xorriso,
            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-J"),
             QStringLiteral("-joliet-long"), QStringLiteral("-V"), job.baseName.left(30), QStringLiteral("-o"),
             job.archive, job.itemFolder},
            {},
            std::nullopt};
}

ToolCommand aarCreateCommand(const QString &aa, const CreateJob &job)
{
    return {aa,
            {QStringLiteral("archive"), QStringLiteral("-d"), job.itemFolder, QStringLiteral("-o"), job.archive,
             QStringLiteral("-a"), aaAlgorithm(job.method)},
            {},
            std::nullopt};
}

ToolCommand wimCreateCommand(const QString &wimlib, const CreateJob &job)
{
    ToolCommand command{wimlib, {}, {}, std::nullopt};
    // "wimcapture" is the capture command itself and takes no command word.
    if (wimlib.section(QLatin1Char('/'), -1) != QLatin1String("wimcapture"))
        command.arguments << QStringLiteral("capture");
    // The order is fixed: source folder, archive, then the image's name inside it.
    command.arguments << job.itemFolder << job.archive << job.baseName
                      << QStringLiteral("--compress=") + wimCompression(job.method) << QStringLiteral("--no-acls");
    return command;
}

ToolCommand dmgCreateCommand(const QString &hdiutil, const CreateJob &job)
{
    // The password goes in without a newline, unlike for 7-Zip, because hdiutil would take a line
    // end as part of it.
    ToolCommand command{hdiutil, {}, {}, job.password};
    command.arguments
        = {QStringLiteral("create"),     QStringLiteral("-quiet"), QStringLiteral("-volname"), job.baseName,
           QStringLiteral("-srcfolder"), job.itemFolder,           QStringLiteral("-ov")};
    // UDRO is a read-only image without compression; UDZO compresses with zlib at the level given.
    if (job.method == CompressMethod::store) {
        command.arguments << QStringLiteral("-format") << QStringLiteral("UDRO");
    } else {
        command.arguments << QStringLiteral("-format") << QStringLiteral("UDZO") << QStringLiteral("-imagekey")
                          << QStringLiteral("zlib-level=") + number(bzip2Level(job.method));
    }
    if (job.password)
        command.arguments << QStringLiteral("-encryption") << QStringLiteral("AES-256") << QStringLiteral("-stdinpass");
    command.arguments << job.archive;
    return command;
}

} // namespace qb::ArchiveCompressor
