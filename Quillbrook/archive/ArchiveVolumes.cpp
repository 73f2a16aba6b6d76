/*
 * Tells from file names which part of a split archive a path is and what the archive is called
 * without its endings, and joins numbered parts into one file. The name tests share a per-thread
 * cache of compiled, case-insensitive patterns. The disk is touched only to look for a zip volume
 * beside an archive and to join parts.
 */
#include "ArchiveVolumes.h"

#include "Loc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <array>

namespace qb::ArchiveCompressor {
namespace {

QString fileName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The cache is keyed by the address of `text`, not its characters, so pass string literals only: a
// reused buffer would find the pattern of its earlier content. Use the returned reference at once,
// since a later insertion may move the entries.
const QRegularExpression &pattern(const char *text)
{
    // Each pattern is compiled once per literal; the literals below are all there are.
    thread_local QHash<const char *, QRegularExpression> cache;
    auto it = cache.find(text);
    if (it == cache.end())
        it = cache.insert(text,
                          QRegularExpression(QString::fromLatin1(text), QRegularExpression::CaseInsensitiveOption));
    return *it;
}

// The captured number of `regex` in `name`, when it matches and fits an integer.
std::optional<qint64> capturedNumber(const char *regex, const QString &name)
{
    const QRegularExpressionMatch match = pattern(regex).match(name);
    if (!match.hasMatch())
        return std::nullopt;
    // A number too long for 64 bits leaves `ok` false, and the name is treated as if it had not
    // matched.
    bool ok = false;
    const qint64 n = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// "/a/b.zip.001" gives "/a/b.zip". Only the last path part is searched, so dots in folder names do
// not count, and a name whose only dot comes first, such as ".001", stays whole.
QString pathWithoutLastExtension(const QString &path)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? path : path.left(path.size() - (name.size() - dot));
}

// The first match wins, so a double ending must stand before its own last part: with ".gz" ahead
// of ".tar.gz", "a.tar.gz" would end up as "a.tar". Entries are in lower case because they are
// compared with a lowered name.
constexpr std::array archiveSuffixes{
    ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz", ".tar.lzma", ".tgz", ".tbz2",   ".tbz",     ".txz",
    ".zip",    ".tar",     ".7z",     ".rar",     ".gz",     ".bz2",      ".xz",  ".lz",     ".lzma",    ".zst",
    ".iso",    ".cab",     ".lha",    ".lzh",     ".cpio",   ".xar",      ".dmg", ".deb",    ".rpm",     ".jar",
    ".apk",    ".ipa",     ".xpi",    ".cpgz",    ".wim",    ".arj",      ".z",   ".tar.br", ".tar.lrz", ".tzst",
    ".tlz",    ".br",      ".lrz",    ".aar",     ".exe",    ".msi",
};

} // namespace

// Numbered schemes start at 1, so "a.part01.rar" and "a.001" are first volumes while "a.part2.rar"
// and "a.002" are not. Endings like ".z01" and ".r00" are always secondary, because those sets
// begin with the ".zip" or ".rar" file.
bool isSecondaryVolume(const QString &path)
{
    const QString name = fileName(path);
    if (const auto n = capturedNumber(R"(\.part(\d+)\.rar\z)", name))
        return *n > 1;
    if (const auto n = capturedNumber(R"(\.(\d{3})\z)", name))
        return *n > 1;
    return pattern(R"(\.z(\d{2})\z)").match(name).hasMatch() || pattern(R"(\.r(\d{2})\z)").match(name).hasMatch();
}

QStringList firstVolumes(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        if (!isSecondaryVolume(path))
            kept.append(path);
    }
    // When every path is a later volume the list is returned unchanged, so a non-empty choice
    // never turns into an empty one.
    return kept.isEmpty() ? paths : kept;
}

QString baseName(const QString &path)
{
    const QString name = fileName(path);
    const QRegularExpressionMatch rarPart = pattern(R"(\.part\d+\.rar\z)").match(name);
    if (rarPart.hasMatch())
        return name.left(rarPart.capturedStart());

    // The volume number goes first to bare the real ending: "photos.tar.gz.001" becomes
    // "photos.tar.gz", then "photos".
    QString stem = name;
    const QRegularExpressionMatch volume = pattern(R"(\.\d{3}\z)").match(stem);
    if (volume.hasMatch())
        stem = stem.left(volume.capturedStart());
    const QString lower = stem.toLower();
    for (const char *suffix : archiveSuffixes) {
        if (lower.endsWith(QLatin1String(suffix)))
            return stem.left(stem.size() - qsizetype(qstrlen(suffix)));
    }
    // An ending not in the table is still dropped, but a leading dot is not an ending: ".hidden"
    // stays as it is.
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? stem.left(dot) : stem;
}

bool isMultiPart(const QString &path)
{
    const QString name = fileName(path).toLower();
    if (pattern(R"(\.(\d{3}|part\d+\.rar)\z)").match(name).hasMatch())
        return true;
    // The ".zip" of a split set looks like any other zip by name, so "a.zip" is recognised by
    // "a.z01" beside it.
    const QString zipVolume = pathWithoutLastExtension(path) + QStringLiteral(".z01");
    return QFileInfo::exists(zipVolume);
}

bool isRarFamily(const QString &path)
{
    const QString name = fileName(path).toLower();
    return QFileInfo(name).suffix() == QLatin1String("rar") || pattern(R"(\.r\d{2}\z)").match(name).hasMatch();
}

// Puts the joined file beside `destination`, not inside it, and returns its path; after success it
// is left for the caller to remove. Parts are found by counting from 1 on the stem, whatever
// number `firstVolume` carries.
ArchiveResult<QString> joinParts(const QString &firstVolume, const QString &destination)
{
    const QString stem = pathWithoutLastExtension(firstVolume);
    // cleanPath drops a trailing slash; without that, "/out/x/" would give "/out/x" as the parent
    // instead of "/out".
    const QString parent = QFileInfo(QDir::cleanPath(destination)).absolutePath();
    const QString joinedPath = parent + QStringLiteral("/joined-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + fileName(stem);
    QFile joined(joinedPath);
    if (!joined.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ArchiveError::message(LocalizedText{QStringLiteral("Không ghép được các phần của file nén")});

    constexpr qint64 chunkSize = 4 * 1024 * 1024;
    // The width in the format is a minimum, so ".999" is followed by ".1000".
    for (int n = 1;; ++n) {
        QFile part(stem + QString::asprintf(".%03d", n));
        if (!part.exists() || !part.open(QIODevice::ReadOnly))
            break;
        for (;;) {
            // An empty chunk means either the end of the part or a failed read, and only the
            // file's error state tells them apart. Reading in chunks keeps memory use at about 4
            // MiB however large the parts are.
            const QByteArray chunk = part.read(chunkSize);
            if (chunk.isEmpty() && part.error() == QFileDevice::NoError)
                break;
            if (chunk.isEmpty() || joined.write(chunk) != chunk.size()) {
                // Taken before remove(), which may change the error text of `joined`. An empty
                // chunk points to the reading side, otherwise the write fell short.
                const QString reason = chunk.isEmpty() ? part.errorString() : joined.errorString();
                joined.remove(); // a half-joined file is of no use to anyone
                return ArchiveError::message(reason);
            }
        }
    }
    joined.close();
    return joinedPath;
}

} // namespace qb::ArchiveCompressor
