#include "ArchiveCompressor.h"

#include "ArchiveCreateCommands.h"
#include "ArchiveEntryNames.h"
#include "ArchiveMemory.h"
#include "ArchivePasswordPrompt.h"
#include "ArchiveTree.h"
#include "ExtractionDelivery.h"
#include "ExtractionJob.h"
#include "FileTree.h"
#include "Loc.h"
#include "RawNames.h"
#include "ToolFailureText.h"
#include "TreeChecker.h"
#include "ZipDirectory.h"

#include "ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <system_error>
#include <thread>

namespace qb::ArchiveCompressor {
namespace {

// Given to 7-Zip when the caller has no password, so an encrypted archive fails at once
// instead of waiting for one.
const QString dummyPassword = QStringLiteral("Harbin-Quotive-Selmark");

ArchiveError needsSevenZip()
{
    return ArchiveError::message(
        LocalizedText{QStringLiteral("Cần cài thêm công cụ: %@"), {QStringLiteral("sudo apt install 7zip")}});
}

ArchiveStatus runIn(const ExtractionJob &job, const QString &executable, const QStringList &arguments,
                    const std::optional<QString> &input = std::nullopt,
                    const std::optional<ToolLimits> &limits = std::nullopt)
{
    const ArchiveResult<QString> result
        = runTool(executable, arguments, job.output(), job.environment(), input, limits.value_or(job.limits()));
    if (!result)
        return result.error();
    return {};
}

// What could not be extracted, in our words.
LiveText notExtracted()
{
    return LocalizedText{QStringLiteral("Không giải nén được file")};
}

ArchiveStatus summarized(const ArchiveStatus &result)
{
    if (result || result.error().isNeedsPassword())
        return result;
    return ArchiveError::message(shownFailure(result.error(), notExtracted()));
}

// Whether a file holds a tar stream: the "ustar" mark of POSIX and GNU headers.
bool isTarFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(512);
    return header.size() == 512 && header.mid(257, 5) == "ustar";
}

bool isSevenZipFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(6) == QByteArray("7z\xbc\xaf\x27\x1c", 6);
}

bool isZipFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "PK";
}

// A compressed stream bsdtar unpacks in one pass when it holds a tar (or cpio).
bool isCompressedStream(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(6);
    return head.startsWith("\x1f\x8b") || head.startsWith("BZh")
        || head.startsWith("\xfd"
                           "7zXZ")
        || head.startsWith("\x28\xb5\x2f\xfd") || head.startsWith("LZIP") || head.startsWith("\x1f\x9d");
}

// A tar, plain (by content) or compressed and named as one (".tar.gz", ".tgz", …): bsdtar
// unpacks it in one pass. Other compressed files (a ".iso.gz", a ".zip.gz") go to 7-Zip first,
// which delivers what they hold as one file, unpacked further only when that is a tar.
bool isTarStream(const QString &path)
{
    if (isTarFile(path))
        return true;
    static const QRegularExpression tarName(
        QStringLiteral("\\.(tar\\.[a-z0-9]+|tgz|tbz2?|txz|tzst|tlz|taz|cpio\\.[a-z0-9]+)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return isCompressedStream(path) && tarName.match(QFileInfo(path).fileName()).hasMatch();
}

// bsdtar's extraction into `into`: never outside it (its defaults), no owners, extended
// attributes (file capabilities among them), ACLs or file flags taken from the archive.
QStringList bsdtarExtractArguments(const QString &archive, const QString &into)
{
    return {QStringLiteral("-xf"),
            archive,
            QStringLiteral("-C"),
            into,
            QStringLiteral("--no-same-owner"),
            QStringLiteral("--no-xattrs"),
            QStringLiteral("--no-acls"),
            QStringLiteral("--no-fflags")};
}

// A tar (plain or compressed) read once: bsdtar unpacks into the job folder, which it cannot
// leave (no "..", no absolute name, no write through a link, and the job's write confinement),
// and the names it wrote are checked on the way out (deliver), before anything reaches the
// destination. Nothing when bsdtar said anything (a warning, such as a leading "/" it removed,
// or any failure): the caller then empties `into` and reads the names first, as for any other
// archive.
std::optional<ArchiveStatus> unpackTarInOnePass(const ExtractionJob &job, const QString &tar, const QString &into)
{
    const ArchiveResult<QString> run = runTool(SystemTools::bsdtar(), bsdtarExtractArguments(tar, into), {},
                                               job.environment(), std::nullopt, job.limits());
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    if (!run || !run->isEmpty())
        return std::nullopt;
    return ArchiveStatus{};
}

// Unpacks a tar with bsdtar after checking its names.
ArchiveStatus unpackTar(const ExtractionJob &job, const QString &tar, const QString &into)
{
    if (std::optional<ArchiveStatus> once = unpackTarInOnePass(job, tar, into))
        return *once;
    qb::emptyFolder(into);
    const EntryListing listing = listWithBsdtar(SystemTools::bsdtar(), tar, job.limits());
    if (!listing.ok)
        return ArchiveError::message(shownFailure(listing.error, notExtracted()));
    if (const auto name = firstUnsafeName(listing))
        return unsafeName(*name);
    return summarized(runIn(job, SystemTools::bsdtar(), bsdtarExtractArguments(tar, into)));
}

enum class Attempt { unrar, unar, sevenZip, bsdtar };

struct GeneralJob {
    QString archive;
    QString destination;
    std::optional<QString> password;
    EngineSet engines;
    bool multiPart = false;
    bool rarFamily = false;
};

QString toolName(Attempt attempt)
{
    switch (attempt) {
    case Attempt::unrar: return QStringLiteral("unrar");
    case Attempt::unar: return QStringLiteral("unar");
    case Attempt::sevenZip: return QStringLiteral("7-Zip");
    case Attempt::bsdtar: return QStringLiteral("bsdtar");
    }
    return {};
}

// The archive bsdtar reads: the archive itself, or its numbered volumes joined in the job.
ArchiveResult<QString> bsdtarSource(const GeneralJob &g, const ExtractionJob &job)
{
    if (!g.multiPart || g.rarFamily)
        return g.archive;
    if (!QFileInfo(g.archive).fileName().toLower().endsWith(QLatin1String(".001"))) {
        return ArchiveError::message(
            LocalizedText{QStringLiteral("File nén nhiều phần này cần 7-Zip để giải nén (sudo apt install 7zip)")});
    }
    return joinParts(g.archive, job.work() + QStringLiteral("/x"));
}

EntryListing ownListing(Attempt attempt, const GeneralJob &g, const ExtractionJob &job, const QString &source)
{
    switch (attempt) {
    case Attempt::unrar: return listWithUnrar(g.engines.unrar, g.archive, g.password, job.limits());
    case Attempt::unar: return listWithLsar(g.engines.unar, g.archive, g.password, job.limits());
    case Attempt::sevenZip:
        return listWithSevenZip(g.engines.sevenZip, g.archive, g.password.value_or(dummyPassword), job.limits());
    case Attempt::bsdtar: return listWithBsdtar(SystemTools::bsdtar(), source, job.limits());
    }
    return {};
}

ArchiveStatus sevenZipAttempt(const GeneralJob &g, const ExtractionJob &job,
                              const std::optional<ToolLimits> &limits = std::nullopt)
{
    const QString password = g.password.value_or(dummyPassword);
    QStringList arguments{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bso0"), QStringLiteral("-bsp0"),
                          QStringLiteral("-o") + job.output()};
    std::optional<QString> input;
    if (sevenZipReadsPasswordFromInput(g.engines.sevenZip, password))
        input = password + QLatin1Char('\n'); // asked for only when the archive is encrypted
    else
        arguments << QStringLiteral("-p") + password;
    arguments << g.archive;
    return runIn(job, g.engines.sevenZip, arguments, input, limits);
}

ArchiveStatus runAttempt(Attempt attempt, const GeneralJob &g, const ExtractionJob &job, const QString &source)
{
    switch (attempt) {
    case Attempt::unrar: {
        // unrar and unar take the password on their command lines only.
        const QString password = g.password ? QStringLiteral("-p") + *g.password : QStringLiteral("-p-");
        return runIn(job, g.engines.unrar,
                     {QStringLiteral("x"), QStringLiteral("-o-"), QStringLiteral("-y"), QStringLiteral("-idq"),
                      password, g.archive, job.output() + QLatin1Char('/')});
    }
    case Attempt::unar: {
        // Never "-f": the job folder starts empty, and overwriting is what an escape needs.
        QStringList arguments{QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-o"), job.output()};
        if (g.password)
            arguments << QStringLiteral("-p") << *g.password;
        arguments << g.archive;
        return runIn(job, g.engines.unar, arguments);
    }
    case Attempt::sevenZip: return sevenZipAttempt(g, job);
    case Attempt::bsdtar: {
        // bsdtar reads the password nowhere else; without one it would ask on its input.
        QStringList arguments = bsdtarExtractArguments(source, job.output());
        arguments << QStringLiteral("--passphrase") << g.password.value_or(dummyPassword);
        return runIn(job, SystemTools::bsdtar(), arguments);
    }
    }
    return {};
}

// Whether libarchive read a name that is not UTF-8: unar would write it with "%ff" escapes in
// place of its bytes, while bsdtar keeps them.
bool holdsRawNames(const EntryListing &listing)
{
    return listing.ok && std::any_of(listing.names.cbegin(), listing.names.cend(), [](const QByteArray &name) {
               return !isValidUtf8(name);
           });
}

QList<Attempt> attemptsFor(const GeneralJob &g, bool tarStream, bool rawNames)
{
    QList<Attempt> order = g.rarFamily
        ? QList<Attempt>{Attempt::unrar, Attempt::unar, Attempt::sevenZip, Attempt::bsdtar}
        : QList<Attempt>{Attempt::sevenZip, Attempt::unar, Attempt::bsdtar};
    if (tarStream) {
        order.removeAll(Attempt::bsdtar);
        order.prepend(Attempt::bsdtar); // one pass, no intermediate tar
    } else if (rawNames && !g.multiPart) {
        order.removeAll(Attempt::bsdtar);
        order.insert(order.indexOf(Attempt::unar), Attempt::bsdtar);
    }
    order.removeIf([&](Attempt a) {
        return (a == Attempt::unrar && g.engines.unrar.isEmpty()) || (a == Attempt::unar && g.engines.unar.isEmpty())
            || (a == Attempt::sevenZip && g.engines.sevenZip.isEmpty());
    });
    return order;
}

// The next volume of a set that is not there, when the archive is one of a set. With
// `onlyWhenCut`, only when the last volume found is as large as the first: a set cut into
// parts of one size ends with a smaller one, so a full-size last part means more should follow.
std::optional<QString> missingVolume(const QString &archive, bool onlyWhenCut = false)
{
    if (!isMultiPart(archive) && !isRarFamily(archive))
        return std::nullopt;
    const QFileInfo info(archive);
    const QString name = info.fileName();
    QString next;
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numbered(QStringLiteral("^(.*\\.)(\\d{3})$"));
    for (const QRegularExpression *pattern : {&part, &numbered}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (!match.hasMatch())
            continue;
        const QString digits = match.captured(2);
        for (int n = digits.toInt() + 1; n < 10000; ++n) {
            const QString candidate = match.captured(1)
                + QString::number(n).rightJustified(digits.size(), QLatin1Char('0')) + match.captured(3);
            if (!QFileInfo::exists(info.absolutePath() + QLatin1Char('/') + candidate)) {
                next = candidate;
                break;
            }
            if (onlyWhenCut && QFileInfo(info.absolutePath() + QLatin1Char('/') + candidate).size() < info.size())
                return std::nullopt; // a smaller part: the set ends there
        }
    }
    if (next.isEmpty())
        return std::nullopt;
    return next;
}

LocalizedText nothingWritten(Attempt attempt)
{
    return {QStringLiteral("%@ không giải nén được mục nào"), {toolName(attempt)}};
}

// The names a tool may quote in its messages: the archive's and its entries'.
QStringList namesToIgnore(const EntryListing &listing, const QString &archive)
{
    QStringList names{archive, QFileInfo(archive).fileName()};
    for (const QByteArray &name : listing.names) {
        const QString decoded = QString::fromUtf8(name);
        names << decoded << decoded.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    }
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

// Whether a tool's password complaint settles it: 7-Zip and unrar decrypt every encryption of
// the formats they read. unar cannot decrypt AES zips and bsdtar not every RAR or 7z scheme, so
// their complaint may only mean "not with this tool": the next tool is tried.
bool passwordComplaintIsFinal(Attempt attempt)
{
    return attempt == Attempt::sevenZip || attempt == Attempt::unrar;
}

// The most telling of the failures, in the order the attempts ran.
std::optional<ArchiveError> mostSpecific(const QList<ArchiveError> &failures)
{
    for (const ArchiveError &failure : failures) {
        if (!isVagueFailure(failure.text()))
            return failure;
    }
    return failures.isEmpty() ? std::nullopt : std::optional(failures.last());
}

// What the attempts that did not succeed left to tell.
struct FailedAttempts {
    QList<ArchiveError> failures;
    std::optional<LocalizedText> missingPart;
    bool passwordComplaint = false;
};

LocalizedText missingPartText(const QString &volume)
{
    return {QStringLiteral("Thiếu phần tiếp theo của file nén: %@"), {volume}};
}

// A compressed tar is decompressed once: bsdtar unpacks it, and the names are checked in what
// it wrote. Nothing when that pass did not settle it; the job's output is then empty again.
std::optional<ArchiveStatus> extractTarInOnePass(const GeneralJob &g, const ExtractionJob &job)
{
    if (g.multiPart || g.rarFamily || !isTarStream(g.archive))
        return std::nullopt;
    if (std::optional<ArchiveStatus> once = unpackTarInOnePass(job, g.archive, job.output())) {
        if (!*once)
            return *once;
        return deliver(job, g.destination, true);
    }
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    qb::emptyFolder(job.output());
    return std::nullopt;
}

// The entries a zip's central directory promises, with the job's writes bounded by their sizes;
// their own headers are not read yet.
ArchiveResult<std::optional<QList<ZipEntry>>> readPromisedEntries(const GeneralJob &g, const ExtractionJob &job)
{
    bool disagreeing = false;
    const std::optional<QList<ZipEntry>> promised
        = isZipFile(g.archive) ? readZipDirectory(g.archive, &disagreeing) : std::nullopt;
    if (disagreeing)
        return damagedArchive();
    if (promised) {
        qint64 stated = 0;
        for (const ZipEntry &entry : *promised)
            stated += qint64(qMin<quint64>(entry.size, quint64(1) << 50));
        job.limitWritesTo(stated);
    }
    return promised;
}

// A listing with the first of its names that leaves the folder, found once.
struct CheckedListing {
    EntryListing listing;
    std::optional<QString> unsafe;
};

CheckedListing checked(EntryListing listing)
{
    std::optional<QString> unsafe = firstUnsafeName(listing);
    return {std::move(listing), std::move(unsafe)};
}

// The names every tool's run is checked against, from a zip's own headers when they all read.
std::optional<CheckedListing> listingOfHeaders(const std::optional<QList<ZipEntry>> &promised)
{
    if (promised && localHeadersRead(*promised))
        return checked(listingOfZip(*promised));
    return std::nullopt;
}

// Else libarchive's reading where it can read the archive; otherwise each tool's own.
CheckedListing commonListing(const GeneralJob &g, const ExtractionJob &job,
                             const std::optional<QList<ZipEntry>> &promised)
{
    if (std::optional<CheckedListing> read = listingOfHeaders(promised))
        return std::move(*read);
    return checked(listWithBsdtar(SystemTools::bsdtar(), g.archive, job.limits()));
}

// A password complaint: final for the tools that read every encryption, else noted and the next
// tool is tried.
std::optional<ArchiveStatus> passwordComplaint(Attempt attempt, const GeneralJob &g, FailedAttempts &failed)
{
    if (passwordComplaintIsFinal(attempt))
        return ArchiveError::needsPassword(g.password.has_value());
    failed.passwordComplaint = true;
    return std::nullopt;
}

// What a tool that ran without complaint wrote: delivered, or noted as nothing written.
std::optional<ArchiveStatus> deliverAttempt(Attempt attempt, const GeneralJob &g, const ExtractionJob &job,
                                            const EntryListing &common, const std::optional<QList<ZipEntry>> &promised,
                                            FailedAttempts &failed)
{
    // A compressed tar comes out of 7-Zip or unar as one tar file; a tar inside a zip is what
    // that zip holds and stays as it is.
    if (attempt != Attempt::bsdtar && isCompressedStream(g.archive)) {
        if (const ArchiveStatus unwrapped = unwrapSingleTar(job.output(), &job); !unwrapped) {
            qb::emptyFolder(job.output());
            return job.stopReason().value_or(unwrapped.error());
        }
    }
    // Nothing written is only a success for an archive libarchive read as empty and whose zip
    // directory, when it has one, promises nothing either.
    const bool empty = common.ok && common.names.isEmpty() && (!promised || promised->isEmpty());
    if (folderNames(job.output()).isEmpty() && !empty) {
        if (const std::optional<QString> volume = missingVolume(g.archive))
            failed.missingPart = missingPartText(*volume);
        failed.failures.append(ArchiveError::message(nothingWritten(attempt)));
        return std::nullopt;
    }
    // One walk of the tree serves the check and tells what arrived.
    TreeNames found;
    const TreeCheck check = checkTree(job.output(), true, &found);
    const QStringList dropped = attempt == Attempt::bsdtar || !common.ok
        ? QStringList()
        : dropSpecialStandIns(job, g.archive, common, found);
    return deliverChecked(job, g.destination, check, dropped, missingPromised(job, promised, dropped, found));
}

// One tool's try: its names checked (the common listing's were, before any try), then its run.
// A result settles the extraction; nothing means the next tool is tried, with what went wrong
// noted in `failed`. `ran`, when given, is the result of a run already made while the names
// were read, kept inside the job's folder by the kernel: it counts only once the names pass,
// as a run made after them would.
std::optional<ArchiveStatus> tryAttempt(Attempt attempt, const GeneralJob &g, const ExtractionJob &job,
                                        const EntryListing &common, const std::optional<QList<ZipEntry>> &promised,
                                        FailedAttempts &failed, const std::optional<ArchiveStatus> &ran = std::nullopt)
{
    if (!ran)
        qb::emptyFolder(job.output());
    QString source = g.archive;
    if (attempt == Attempt::bsdtar) {
        const ArchiveResult<QString> joined = bsdtarSource(g, job);
        if (!joined) {
            failed.failures.append(joined.error());
            return std::nullopt;
        }
        source = *joined;
    }
    const bool ownNames = !common.ok || source != g.archive;
    const EntryListing names = ownNames ? ownListing(attempt, g, job, source) : common;
    if (const auto name = ownNames ? firstUnsafeName(names) : std::nullopt)
        return unsafeName(*name);
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    if (!names.ok) {
        if (isPasswordError(names.error.text()))
            return passwordComplaint(attempt, g, failed);
        failed.failures.append(names.error);
        return std::nullopt;
    }

    const ArchiveStatus result = ran ? *ran : runAttempt(attempt, g, job, source);
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    if (result)
        return deliverAttempt(attempt, g, job, common, promised, failed);
    const ArchiveError &error = result.error();
    if (error.isNeedsPassword())
        return error;
    if (isPasswordError(error.text(), namesToIgnore(names, g.archive)))
        return passwordComplaint(attempt, g, failed);
    failed.failures.append(error);
    return std::nullopt;
}

// Why no tool could extract the archive, the most useful reason first.
ArchiveError noAttemptSucceeded(const GeneralJob &g, FailedAttempts failed)
{
    if (failed.passwordComplaint)
        return ArchiveError::needsPassword(g.password.has_value());
    if (!failed.missingPart) {
        if (const std::optional<QString> volume = missingVolume(g.archive, true))
            failed.missingPart = missingPartText(*volume);
    }
    if (failed.missingPart)
        return ArchiveError::message(*failed.missingPart); // says which file to look for
    if (g.rarFamily && g.engines.unrar.isEmpty() && g.engines.unar.isEmpty()) {
        return ArchiveError::message(
            LocalizedText{QStringLiteral("Không giải nén được file RAR này. Hãy cài unar: sudo apt install unar")});
    }
    // Output that only says "unreadable" ("bsdtar: (null)") tells the user nothing a plain
    // sentence does not.
    const std::optional<ArchiveError> failure = mostSpecific(failed.failures);
    const ArchiveError plain = cannotExtract(QFileInfo(g.archive).fileName());
    if (!failure || isVagueFailure(failure->text()))
        return plain;
    // What a 7z asks for is read through 7-Zip alone (its headers are usually packed): without
    // it the other tools run under the fixed ceiling, and their failure on a 7z they could open
    // may only mean it asked for more.
    if (g.engines.sevenZip.isEmpty() && isSevenZipFile(g.archive)) {
        return ArchiveError::message(
            LocalizedText{QStringLiteral("File .7z này cần 7-Zip để giải nén (sudo apt install 7zip)")});
    }
    return ArchiveError::message(shownFailure(*failure, plain.liveText()));
}

// Whether 7-Zip, the first tool, may run while the zip's entry headers are read: it writes the
// names the directory gives, and the kernel keeps whatever it writes inside the job's folder.
bool sevenZipRunsWhileReading(const GeneralJob &g, const std::optional<QList<ZipEntry>> &promised)
{
    return promised && !g.rarFamily && !g.multiPart && !g.engines.sevenZip.isEmpty() && canConfineWrites();
}

// 7-Zip's run, with the entries' own headers (the names libarchive and unar read) read and
// their names checked on another thread meanwhile, into `listing`. Nothing when it did not
// start, as when its confinement could not be set up: it then runs in its turn.
std::optional<ArchiveStatus> sevenZipWhileReading(const GeneralJob &g, const ExtractionJob &job,
                                                  QList<ZipEntry> &entries, std::optional<CheckedListing> &listing)
{
    ToolLimits limits = job.limits();
    limits.onlyConfined = true;
    bool started = false;
    limits.started = [&started, tell = limits.started](qint64 pid) {
        started = true;
        if (tell)
            tell(pid);
    };
    std::optional<ArchiveStatus> result;
    {
        const auto read = [&] {
            readEntryHeaders(g.archive, entries);
            listing = listingOfHeaders(entries);
        };
        std::optional<std::jthread> reader;
        try {
            reader.emplace(read);
        } catch (const std::system_error &) {
            read(); // no thread to be had: one after the other
        }
        result = sevenZipAttempt(g, job, limits);
    }
    if (!started && !job.stopReason())
        return std::nullopt;
    return result;
}

ArchiveStatus extractGeneral(const GeneralJob &g, const ExtractionJob &job)
{
    if (std::optional<ArchiveStatus> once = extractTarInOnePass(g, job))
        return *once;
    ArchiveResult<std::optional<QList<ZipEntry>>> promised = readPromisedEntries(g, job);
    if (!promised)
        return promised.error();
    std::optional<ArchiveStatus> ran;
    std::optional<CheckedListing> read;
    if (sevenZipRunsWhileReading(g, *promised)) {
        // The names 7-Zip writes are checked before it starts; all the others once it has run,
        // and the archive is refused whole if one of them leaves the folder.
        if (const auto name = firstUnsafeName(listingOfZip(**promised)))
            return unsafeName(*name);
        ran = sevenZipWhileReading(g, job, **promised, read);
    } else if (*promised) {
        readEntryHeaders(g.archive, **promised);
    }
    const CheckedListing checkedCommon = read ? std::move(*read) : commonListing(g, job, *promised);
    if (checkedCommon.unsafe)
        return unsafeName(*checkedCommon.unsafe);
    const EntryListing &common = checkedCommon.listing;
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    const bool tarStream = common.ok && isTarStream(g.archive);
    FailedAttempts failed;
    for (Attempt attempt : attemptsFor(g, tarStream, holdsRawNames(common))) {
        const std::optional<ArchiveStatus> made
            = attempt == Attempt::sevenZip ? std::exchange(ran, std::nullopt) : std::nullopt;
        if (std::optional<ArchiveStatus> done = tryAttempt(attempt, g, job, common, *promised, failed, made))
            return *done;
    }
    qb::emptyFolder(job.output());
    return noAttemptSucceeded(g, std::move(failed));
}

ArchiveStatus extractStream(const QString &tool, const QString &extension, const QString &archive,
                            const ExtractionJob &job, const QString &destination)
{
    const QString name = QFileInfo(archive).fileName();
    const QString output = job.output() + QLatin1Char('/') + name.left(name.lastIndexOf(QLatin1Char('.')));
    QStringList arguments;
    if (extension == QLatin1String("br"))
        arguments = {QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-o"), output, archive};
    else if (extension == QLatin1String("lrz"))
        arguments
            = {QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-o"), output, archive};
    else
        arguments
            = {QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-f"), archive, QStringLiteral("-o"), output};
    const ArchiveStatus run = summarized(runIn(job, tool, arguments));
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    if (!run)
        return run;
    if (QFileInfo(output).suffix().toLower() == QLatin1String("tar") || isTarFile(output)) {
        // A tar that does not unpack is a failure, not an empty success.
        const QString tar = job.work() + QStringLiteral("/stream.tar");
        if (!QFile::rename(output, tar))
            return cannotExtract(QFileInfo(output).fileName());
        if (const ArchiveStatus unpacked = unpackTar(job, tar, job.output()); !unpacked)
            return job.stopReason().value_or(unpacked.error());
        QFile::remove(tar);
    }
    return deliver(job, destination, true);
}

ArchiveStatus extractWim(const QString &archive, const ExtractionJob &job, const QString &destination,
                         const QString &wimlib)
{
    QString executable = wimlib;
    QStringList arguments{QStringLiteral("apply")};
    if (QFileInfo(wimlib).fileName() == QLatin1String("wimcapture")) {
        // The capture command cannot apply; its sibling can.
        executable = QFileInfo(wimlib).absolutePath() + QStringLiteral("/wimapply");
        arguments.clear();
    }
    arguments << archive << QStringLiteral("1") << job.output() << QStringLiteral("--no-acls");
    if (const ArchiveStatus run = summarized(runIn(job, executable, arguments)); !run)
        return job.stopReason().value_or(run.error());
    return deliver(job, destination, false);
}

ArchiveStatus extractIn(const ExtractionJob &job, const QString &archive, const QString &destination,
                        const std::optional<QString> &password, const EngineSet &engines)
{
    const QString extension = QFileInfo(archive).suffix().toLower();
    if (extension == QLatin1String("dmg")) {
        if (const ArchiveStatus read = extractDMG(archive, job.output(), password, engines, &job); !read)
            return job.stopReason().value_or(read.error());
        return deliver(job, destination, true);
    }
    if (extension == QLatin1String("aar")) {
        const ArchiveStatus run = summarized(
            runIn(job, QStringLiteral("/usr/bin/aa"),
                  {QStringLiteral("extract"), QStringLiteral("-i"), archive, QStringLiteral("-d"), job.output()}));
        return run ? deliver(job, destination, true) : run;
    }
    if (const std::optional<QString> tool = streamTool(extension, engines))
        return extractStream(*tool, extension, archive, job, destination);
    if ((extension == QLatin1String("exe") || extension == QLatin1String("msi")) && engines.sevenZip.isEmpty())
        return needsSevenZip();
    if (extension == QLatin1String("wim") && engines.sevenZip.isEmpty()) {
        if (engines.wimlib.isEmpty())
            return needsSevenZip();
        return extractWim(archive, job, destination, engines.wimlib);
    }
    const GeneralJob general{archive, destination, password, engines, isMultiPart(archive), isRarFamily(archive)};
    return extractGeneral(general, job);
}

} // namespace

std::optional<QString> streamTool(const QString &extension, const EngineSet &engines)
{
    const auto present
        = [](const QString &path) { return path.isEmpty() ? std::nullopt : std::optional<QString>(path); };
    if (extension == QLatin1String("br"))
        return present(engines.brotli);
    if (extension == QLatin1String("lrz"))
        return present(engines.lrzip);
    if ((extension == QLatin1String("zst") || extension == QLatin1String("tzst")) && engines.sevenZip.isEmpty())
        return present(engines.zstd);
    return std::nullopt;
}

ArchiveStatus unwrapSingleTar(const QString &folder, const ExtractionJob *job)
{
    const QList<QByteArray> items = folderNames(folder);
    if (items.size() != 1)
        return {};
    const QString path = folder + QLatin1Char('/') + nameFromBytes(items.first());
    const QFileInfo item(path);
    if (!item.isFile() || item.isSymLink() || !isTarFile(path))
        return {}; // a compressed file that holds something other than a tar stays as it is
    // The tar is what the archive holds: one that cannot be unpacked under the same checks as a
    // tar given directly is a failure, never delivered in place of its content.
    if (!job) {
        const ArchiveResult<QString> run = runTool(SystemTools::bsdtar(), bsdtarExtractArguments(path, folder));
        if (!run)
            return run.error();
        QFile::remove(path);
        return {};
    }
    const QString tar = job->work() + QStringLiteral("/inner.tar");
    if (!QFile::rename(path, tar))
        return cannotExtract(item.fileName());
    const ArchiveStatus unpacked = unpackTar(*job, tar, folder);
    QFile::remove(tar);
    if (!unpacked)
        qb::emptyFolder(folder);
    return unpacked;
}

ArchiveStatus extract(const QString &archive, const QString &destination, const std::optional<QString> &password,
                      const EngineSet &engines, const ExtractSettings &settings)
{
    // Tools get what the archive's own headers say it needs, at least the fixed ceiling; an
    // archive that asks for more than this machine allows is refused before any tool runs.
    ExtractSettings bounded = settings;
    if (!bounded.memoryLimit) {
        const std::optional<quint64> need = archiveMemoryNeed(archive, engines);
        bounded.memoryLimit = toolMemoryLimitFor(need);
        if (!bounded.memoryLimit) {
            return ArchiveError::message(LiveText([need = *need] {
                return localizedFormat(QStringLiteral("File nén này cần %@ bộ nhớ để giải nén, nhiều hơn mức cho phép"),
                                       {memoryText(need)});
            }));
        }
    }
    const ExtractionJob job(archive, destination, bounded);
    if (!job.isReady())
        return ArchiveError::message(LocalizedText{QStringLiteral("Không giải nén được file")});
    if (const std::optional<ArchiveError> stop = job.stopReason())
        return *stop;
    return extractIn(job, archive, destination, password, engines);
}

ArchiveStatus extractAskingPassword(const QString &archive, const QString &destination, const EngineSet &engines,
                                    const ExtractSettings &settings)
{
    // Each try unpacks in a job folder of its own and leaves nothing behind when it fails, so
    // the destination the caller handed in is never emptied.
    ArchiveStatus result = extract(archive, destination, std::nullopt, engines, settings);
    for (int attempts = 0; !result; ++attempts) {
        const ArchiveError error = result.error();
        if (!error.isNeedsPassword())
            return error;
        if (attempts == 3)
            return ArchiveError::message(LocalizedText{QStringLiteral("Mật khẩu không đúng")});
        const std::optional<QString> password = promptArchivePassword(QFileInfo(archive).fileName(), error.wrong());
        if (!password)
            return ArchiveError::message(LocalizedText{QStringLiteral("Đã huỷ giải nén")});
        result = extract(archive, destination, password, engines, settings);
    }
    return result;
}

} // namespace qb::ArchiveCompressor
