#include "ArchiveEntryNames.h"

#include "ArchiveCreateCommands.h"
#include "RawNames.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qb::ArchiveCompressor {
namespace {

struct ListRun {
    bool ok = false;
    QByteArray output;
    ArchiveError error = ArchiveError::message({});
};

ListRun runLister(const QString &executable, const QStringList &arguments, const ToolLimits &limits,
                  const std::optional<QString> &input = std::nullopt)
{
    ListRun run;
    const ArchiveResult<QByteArray> result = runToolBytes(executable, arguments, limits, entryListingCap, input);
    if (!result) {
        run.error = result.error();
        return run;
    }
    run.ok = true;
    run.output = *result;
    return run;
}

EntryListing failed(const ArchiveError &error)
{
    EntryListing listing;
    listing.error = error;
    return listing;
}

int octalDigit(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

} // namespace

bool isUnsafeEntryName(QByteArrayView name)
{
    if (name.startsWith('/') || name.startsWith('\\'))
        return true;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\')
            continue;
        if (name.sliced(start, i - start) == "..")
            return true;
        start = i + 1;
    }
    return false;
}

std::optional<QString> firstUnsafeName(const EntryListing &listing)
{
    for (const QList<QByteArray> *names : {&listing.names, &listing.otherNames}) {
        for (const QByteArray &name : *names) {
            if (isUnsafeEntryName(name))
                return nameFromBytes(name);
        }
    }
    return std::nullopt;
}

EntryListing listingOfZip(const QList<ZipEntry> &entries)
{
    EntryListing listing;
    listing.ok = true;
    listing.maySpecial.emplace();
    for (const ZipEntry &entry : entries) {
        const QByteArray name = entry.localName.value_or(entry.name);
        listing.names.append(name);
        if (entry.name != name)
            listing.otherNames.append(entry.name);
        listing.otherNames.append(entry.unicodeNames);
        if (entry.maySpecial)
            listing.maySpecial->append(name);
    }
    return listing;
}

QByteArray unescapeBsdtarName(QByteArrayView printed)
{
    QByteArray name;
    name.reserve(printed.size());
    for (qsizetype i = 0; i < printed.size(); ++i) {
        const char c = printed[i];
        if (c != '\\' || i + 1 >= printed.size()) {
            name.append(c);
            continue;
        }
        const char next = printed[i + 1];
        if (i + 3 < printed.size() && octalDigit(next) >= 0 && octalDigit(printed[i + 2]) >= 0
            && octalDigit(printed[i + 3]) >= 0) {
            name.append(char(octalDigit(next) * 64 + octalDigit(printed[i + 2]) * 8 + octalDigit(printed[i + 3])));
            i += 3;
            continue;
        }
        switch (next) {
        case 'n': name.append('\n'); break;
        case 't': name.append('\t'); break;
        case 'r': name.append('\r'); break;
        case 'a': name.append('\a'); break;
        case 'b': name.append('\b'); break;
        case 'f': name.append('\f'); break;
        case 'v': name.append('\v'); break;
        default: name.append(next); break; // "\\" and anything else escaped as itself
        }
        ++i;
    }
    return name;
}

EntryListing listWithBsdtar(const QString &bsdtar, const QString &archive, const ToolLimits &limits)
{
    const ListRun run = runLister(bsdtar, {QStringLiteral("-tf"), archive}, limits);
    if (!run.ok)
        return failed(run.error);
    EntryListing listing;
    listing.ok = true;
    for (const QByteArray &line : run.output.split('\n')) {
        if (!line.isEmpty())
            listing.names.append(unescapeBsdtarName(line));
    }
    return listing;
}

QList<QByteArray> specialEntriesWithBsdtar(const QString &bsdtar, const QString &archive,
                                           const QList<QByteArray> &names, const ToolLimits &limits)
{
    const ListRun run = runLister(bsdtar, {QStringLiteral("-tvf"), archive}, limits);
    QList<QByteArray> special;
    if (!run.ok)
        return special;
    for (const QByteArray &line : run.output.split('\n')) {
        if (line.isEmpty() || !QByteArrayView("cbps").contains(line[0]))
            continue;
        const QByteArray read = unescapeBsdtarName(line);
        const QByteArray *best = nullptr;
        for (const QByteArray &name : names) {
            if (read.endsWith(' ' + name) && (!best || name.size() > best->size()))
                best = &name;
        }
        if (best)
            special.append(*best);
    }
    return special;
}

EntryListing listWithSevenZip(const QString &sevenZip, const QString &archive, const QString &password,
                              const ToolLimits &limits)
{
    // As for extraction, the official 7-Zip takes the password on its input, out of sight of
    // other processes; the others only on the command line.
    QStringList arguments{QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba")};
    std::optional<QString> input;
    if (sevenZipReadsPasswordFromInput(sevenZip, password))
        input = password + QLatin1Char('\n');
    else
        arguments << QStringLiteral("-p") + password;
    arguments << archive;
    const ListRun run = runLister(sevenZip, arguments, limits, input);
    if (!run.ok)
        return failed(run.error);
    EntryListing listing;
    listing.ok = true;
    for (const QByteArray &line : run.output.split('\n')) {
        if (line.startsWith("Path = "))
            listing.names.append(line.mid(7));
    }
    return listing;
}

EntryListing listWithLsar(const QString &unar, const QString &archive, const std::optional<QString> &password,
                          const ToolLimits &limits)
{
    const QString lsar = QFileInfo(unar).absolutePath() + QStringLiteral("/lsar");
    QStringList arguments{QStringLiteral("-j")};
    if (password)
        arguments << QStringLiteral("-p") << *password;
    arguments << archive;
    // Its JSON is for reading, never for showing: a failure is the password complaint, when it
    // is one, or a plain "could not read".
    const auto unreadable
        = [] { return failed(ArchiveError::toolOutput(QStringLiteral("lsar: Couldn't open archive"))); };
    const ListRun run = runLister(lsar, arguments, limits);
    if (!run.ok)
        return isPasswordError(run.error.text()) ? failed(run.error) : unreadable();
    const QJsonDocument document = QJsonDocument::fromJson(run.output);
    if (!document.isObject() || document.object().value(QStringLiteral("lsarError")).toInt() != 0)
        return unreadable();
    EntryListing listing;
    listing.ok = true;
    for (const QJsonValue &entry : document.object().value(QStringLiteral("lsarContents")).toArray())
        listing.names.append(entry.toObject().value(QStringLiteral("XADFileName")).toString().toUtf8());
    return listing;
}

EntryListing listWithUnrar(const QString &unrar, const QString &archive, const std::optional<QString> &password,
                           const ToolLimits &limits)
{
    const QString passwordArgument = password ? QStringLiteral("-p") + *password : QStringLiteral("-p-");
    const ListRun run = runLister(unrar, {QStringLiteral("lb"), passwordArgument, archive}, limits);
    if (!run.ok)
        return failed(run.error);
    EntryListing listing;
    listing.ok = true;
    for (const QByteArray &line : run.output.split('\n')) {
        if (!line.isEmpty())
            listing.names.append(line);
    }
    return listing;
}

} // namespace qb::ArchiveCompressor
