#include "ArchiveCompressor.h"

#include "ArchiveCreateCommands.h"
#include "ArchiveMemory.h"
#include "ArchiveTree.h"
#include "Loc.h"
#include "RawNames.h"
#include "ToolFailureText.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <sys/stat.h>

namespace qb::ArchiveCompressor {
namespace {

// Removes the stage on every way out of create().
class StageGuard final
{
public:
    explicit StageGuard(QString path)
        : m_path(std::move(path))
    { }
    ~StageGuard() { removeTree(m_path); }
    Q_DISABLE_COPY_MOVE(StageGuard)

private:
    QString m_path;
};

LocalizedText leftOutNote(const QString &name)
{
    return {QStringLiteral("Đã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): %@"), {displayName(name)}};
}

ArchiveError needsTool(const QString &what)
{
    return ArchiveError::message(LocalizedText{QStringLiteral("Cần cài thêm công cụ: %@"), {what}});
}

// Runs a command; a missing system tool is named instead of failing to start.
ArchiveStatus run(const CreateJob &job, const ToolCommand &command)
{
    if (!SystemTools::isExecutable(command.executable))
        return needsTool(command.executable.section(QLatin1Char('/'), -1));
    const ArchiveResult<QString> result
        = runTool(command.executable, command.arguments, command.workingFolder, {}, command.input, job.limits);
    if (!result) {
        return ArchiveError::message(
            shownFailure(result.error(), LocalizedText{QStringLiteral("Không tạo được file nén")}));
    }
    return {};
}

// Whether the format's tool stores names that are not UTF-8 byte for byte (tar and zip keep
// the bytes, 7-Zip maps them and back, ISO keeps them in its Rock Ridge names); WIM and RAR
// store only Unicode names.
bool keepsNameBytes(ArchiveFormat format)
{
    return format != ArchiveFormat::wim && format != ArchiveFormat::rar;
}

bool isStreamFormat(ArchiveFormat format)
{
    return format == ArchiveFormat::tarZst || format == ArchiveFormat::tarBr || format == ArchiveFormat::tarLrz;
}

// Formats whose parts are cut after the archive is complete (the stream formats cut their own).
bool splitsAfterwards(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::zip:
    case ArchiveFormat::sevenZip:
    case ArchiveFormat::rar:
    case ArchiveFormat::dmg: return false;
    default: return !isStreamFormat(format);
    }
}

ArchiveStatus createZip(const CreateJob &job, const EngineSet &engines)
{
    if (!engines.sevenZip.isEmpty())
        return run(job, sevenZipCreateCommand(engines.sevenZip, ArchiveFormat::zip, job));
    if (job.password || job.splitBytes || SystemTools::isExecutable(SystemTools::zip()))
        return run(job, infoZipCreateCommand(SystemTools::zip(), job));
    return run(job, bsdtarZipCreateCommand(SystemTools::bsdtar(), job));
}

ArchiveStatus createStream(ArchiveFormat format, const CreateJob &job, const QString &destination,
                           const EngineSet &engines)
{
    const QString intermediate = destination + QLatin1Char('/') + job.baseName + QStringLiteral(".tar");
    QFile::remove(intermediate);
    CreateJob tarJob = job;
    tarJob.archive = intermediate;
    if (const ArchiveStatus tarred = run(job, tarCreateCommand(SystemTools::bsdtar(), ArchiveFormat::tar, tarJob));
        !tarred)
        return tarred;
    const QString tool = format == ArchiveFormat::tarZst ? engines.zstd
        : format == ArchiveFormat::tarBr                 ? engines.brotli
                                                         : engines.lrzip;
    ArchiveStatus result;
    if (tool.isEmpty())
        result = needsTool(*installHint(format));
    else
        result = run(job, streamCompressCommand(tool, format, intermediate, job));
    if (result && job.splitBytes)
        result = splitIntoParts(job.archive, *job.splitBytes);
    QFile::remove(intermediate);
    return result;
}

ArchiveStatus runFormat(ArchiveFormat format, const CreateJob &job, const QString &destination,
                        const EngineSet &engines)
{
    switch (format) {
    case ArchiveFormat::zip: return createZip(job, engines);
    case ArchiveFormat::sevenZip:
        if (engines.sevenZip.isEmpty())
            return ArchiveError::message(LocalizedText{QStringLiteral("Cần cài 7-Zip để tạo file .7z")});
        return run(job, sevenZipCreateCommand(engines.sevenZip, format, job));
    case ArchiveFormat::rar:
        if (engines.rar.isEmpty())
            return ArchiveError::message(LocalizedText{QStringLiteral("Cần cài công cụ RAR để tạo file .rar")});
        return run(job, rarCreateCommand(engines.rar, job));
    case ArchiveFormat::tarZst:
    case ArchiveFormat::tarBr:
    case ArchiveFormat::tarLrz: return createStream(format, job, destination, engines);
    case ArchiveFormat::iso: return run(job, isoCreateCommand(SystemTools::xorriso(), job));
    case ArchiveFormat::aar: return run(job, aarCreateCommand(QStringLiteral("/usr/bin/aa"), job));
    case ArchiveFormat::wim:
        if (engines.wimlib.isEmpty())
            return needsTool(*installHint(format));
        return run(job, wimCreateCommand(engines.wimlib, job));
    case ArchiveFormat::dmg: return run(job, dmgCreateCommand(QStringLiteral("/usr/bin/hdiutil"), job));
    default: return run(job, tarCreateCommand(SystemTools::bsdtar(), format, job));
    }
}

// Each tool run gets two minutes, plus a second for every 512 KiB to pack (the slowest
// methods compress about that fast), and what this machine allows a tool: the sources are the
// user's own, and the strongest methods fill more than the ceiling of extraction (7-Zip at its
// best level about 1 GiB per encoder, lrzip a window sized from the machine's memory). Threaded
// tools are told to start only the threads that fit it.
ToolLimits creationLimits(qint64 bytes, CancelToken *cancel)
{
    ToolLimits limits;
    limits.cancel = cancel;
    limits.timeout = std::chrono::seconds(120 + bytes / (512 * 1024));
    limits.memoryLimit = toolMemoryRefusal();
    return limits;
}

// Formats whose tools take a list of names (the others take a whole folder).
bool takesNames(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::iso:
    case ArchiveFormat::aar:
    case ArchiveFormat::wim:
    case ArchiveFormat::dmg: return false;
    default: return true;
    }
}

// The folder the tools can read the sources in as they are, with no stage: the sources share
// it, and staging would change nothing in them (no junk, no name to make safe, no special file).
// The same walk counts the bytes to pack.
std::optional<QString> folderReadInPlace(const QStringList &sources, ArchiveFormat format, qint64 &bytes)
{
    if (!takesNames(format))
        return std::nullopt;
    const QString folder = QFileInfo(sources.first()).absolutePath();
    for (const QString &source : sources) {
        const QFileInfo item(source);
        if (item.absolutePath() != folder || !isStagedAsItIs(source, &bytes))
            return std::nullopt;
    }
    return folder;
}

QStringList producedFiles(const QString &destination, const QString &baseName)
{
    const QString prefix = baseName + QLatin1Char('.');
    QStringList names;
    const QStringList all
        = QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : all) {
        if (name.startsWith(prefix))
            names.append(name);
    }
    // The file browser's order: runs of digits compare by value, so volume 2 precedes volume 10.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    QStringList paths;
    for (const QString &name : names)
        paths.append(destination + QLatin1Char('/') + name);
    return paths;
}

// The sources a tool can pack: device nodes, FIFOs and sockets hold nothing to pack, so they
// are left out, and said.
ArchiveResult<QStringList> packableSources(const QStringList &sources, QList<LiveText> *notes)
{
    const QStringList special = specialFilesAmong(sources);
    QStringList packed = sources;
    packed.removeIf([](const QString &source) {
        struct stat st { };
        return lstat(bytesOfName(source).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)
            && !S_ISLNK(st.st_mode);
    });
    if (packed.isEmpty())
        return ArchiveError::message(leftOutNote(special.first()));
    if (notes) {
        for (const QString &name : special)
            notes->append(leftOutNote(name));
    }
    return packed;
}

ArchiveStatus checkPartSize(qint64 splitBytes)
{
    // A part size that rounds down to nothing cannot be honoured by any tool.
    if (splitBytes <= 0)
        return ArchiveError::message(LocalizedText{QStringLiteral("Dung lượng mỗi phần phải lớn hơn 0")});
    // Tiny parts make thousands of files, and Info-ZIP takes nothing under 64 KiB.
    if (splitBytes < minimumPartBytes)
        return ArchiveError::message(LocalizedText{QStringLiteral("Mỗi phần phải từ 64 KB trở lên")});
    return {};
}

// Gives the job the folder its tools read and the names they pack there: the sources where they
// are when nothing in them needs cleaning, else a stage (removed by `guard`). Counts the bytes.
ArchiveStatus prepareItems(const QStringList &packed, ArchiveFormat format, CreateJob &job,
                           std::optional<StageGuard> &guard, qint64 &bytes)
{
    if (const std::optional<QString> folder = folderReadInPlace(packed, format, bytes)) {
        job.itemFolder = *folder;
        for (const QString &source : packed)
            job.names.append(toolArgumentName(source.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty)));
        return {};
    }
    const ArchiveResult<QString> stage = makeStage(packed.first());
    if (!stage)
        return stage.error();
    guard.emplace(*stage);
    job.itemFolder = itemFolder(*stage);
    const ArchiveResult<QStringList> staged = stageItems(packed, job.itemFolder);
    if (!staged) {
        return ArchiveError::message(LiveText([reason = staged.error().liveText()] {
            return localizedFormat(QStringLiteral("Không chuẩn bị được file để nén: %@"), {reason.text()});
        }));
    }
    bytes = 0;
    for (const QString &stagedName : *staged) {
        job.names.append(toolArgumentName(stagedName));
        bytes += treeBytes(job.itemFolder + QLatin1Char('/') + stagedName);
    }
    return {};
}

// A format that stores only Unicode names cannot take a name that is not UTF-8.
ArchiveStatus checkNamesFit(const CreateJob &job, ArchiveFormat format)
{
    if (keepsNameBytes(format))
        return {};
    QStringList items;
    for (const QString &itemName : job.names)
        items.append(job.itemFolder + QLatin1Char('/') + itemName);
    if (const std::optional<QString> name = firstNameNotUtf8(items)) {
        return ArchiveError::message(LocalizedText{QStringLiteral("Định dạng %@ không lưu được tên tệp này: %@"),
                                                   {label(format), displayName(*name)}});
    }
    return {};
}

void describeArchive(CreateJob &job, const QString &name, const QString &destination, const Options &options,
                     bool splits, qint64 bytes)
{
    job.baseName = safeFileName(name);
    job.archive = destination + QLatin1Char('/') + job.baseName + QLatin1Char('.') + rawValue(options.format);
    job.method = options.method;
    if (options.password && !options.password->isEmpty())
        job.password = options.password;
    if (splits)
        job.splitBytes = options.splitBytes;
    job.encryptNames = options.encryptNames;
    job.limits = creationLimits(bytes, options.cancel);
}

// Cuts the archive into parts where its tool did not, and hands over the files made.
ArchiveResult<QStringList> finishArchive(const CreateJob &job, ArchiveFormat format, const QString &destination)
{
    if (job.splitBytes && splitsAfterwards(format)) {
        if (const ArchiveStatus cut = splitIntoParts(job.archive, *job.splitBytes); !cut)
            return cut.error();
    }
    const QStringList produced = producedFiles(destination, job.baseName);
    if (produced.isEmpty())
        return ArchiveError::message(LocalizedText{QStringLiteral("Không tạo được file nén")});
    // The archive is synced once, off the caller's path: creation removes no source, so nothing
    // waits on the archive being on disk, and the raw tools do not wait either.
    for (const QString &file : produced)
        syncFileLater(file);
    return produced;
}

} // namespace

ArchiveResult<QStringList> create(const QStringList &sources, const QString &name, const QString &destination,
                                  const Options &options, const EngineSet &engines)
{
    if (sources.isEmpty())
        return ArchiveError::message(LocalizedText{QStringLiteral("Chưa có file nào để nén")});
    const ArchiveResult<QStringList> packed = packableSources(sources, options.notes);
    if (!packed)
        return packed.error();
    const bool splits = options.splitBytes && options.format != ArchiveFormat::dmg;
    if (splits) {
        if (const ArchiveStatus size = checkPartSize(*options.splitBytes); !size)
            return size.error();
    }
    CreateJob job;
    std::optional<StageGuard> guard;
    qint64 bytes = 0;
    if (const ArchiveStatus prepared = prepareItems(*packed, options.format, job, guard, bytes); !prepared)
        return prepared.error();
    if (const ArchiveStatus fits = checkNamesFit(job, options.format); !fits)
        return fits.error();
    describeArchive(job, name, destination, options, splits, bytes);
    if (const ArchiveStatus made = runFormat(options.format, job, destination, engines); !made)
        return made.error();
    return finishArchive(job, options.format, destination);
}

ArchiveStatus splitIntoParts(const QString &archive, qint64 partSize)
{
    const ArchiveError cannotSplit
        = ArchiveError::message(LocalizedText{QStringLiteral("Không chia nhỏ được file nén")});
    if (partSize <= 0)
        return cannotSplit; // every part would be empty and the whole file removed
    QFile source(archive);
    if (source.size() <= partSize)
        return {};
    if (!source.open(QIODevice::ReadOnly))
        return cannotSplit;
    constexpr qint64 chunkSize = 4 * 1024 * 1024;
    bool atEnd = false;
    for (int i = 1; !atEnd; ++i) {
        QFile part(archive + QString::asprintf(".%03d", i));
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return cannotSplit;
        qint64 written = 0;
        while (written < partSize) {
            const QByteArray chunk = source.read(qMin(chunkSize, partSize - written));
            if (chunk.isEmpty()) {
                if (source.error() != QFileDevice::NoError)
                    return ArchiveError::message(source.errorString());
                atEnd = true;
                break;
            }
            if (part.write(chunk) != chunk.size())
                return ArchiveError::message(part.errorString());
            written += chunk.size();
        }
        part.close();
        if (written == 0) {
            part.remove(); // the file was an exact multiple of the part size
            break;
        }
    }
    source.close();
    QFile::remove(archive);
    return {};
}

QStringList outputNames(const QString &base, ArchiveFormat format)
{
    const QString e = rawValue(format);
    return {base + QLatin1Char('.') + e,
            base + QLatin1Char('.') + e + QStringLiteral(".001"),
            base + QStringLiteral(".part1.") + e,
            base + QStringLiteral(".part01.") + e,
            base + QStringLiteral(".part001.") + e,
            base + QStringLiteral(".z01")};
}

QString uniqueArchiveName(const QString &base, ArchiveFormat format, const QString &folder)
{
    const auto isFree = [&](const QString &candidate) {
        for (const QString &name : outputNames(candidate, format)) {
            const QFileInfo file(folder + QLatin1Char('/') + name);
            if (file.exists() || file.isSymLink())
                return false;
        }
        return true;
    };
    if (isFree(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (isFree(candidate))
            return candidate;
    }
}

} // namespace qb::ArchiveCompressor
