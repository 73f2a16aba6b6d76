#include "ZipDirectory.h"

#include <QFile>
#include <QtEndian>

namespace qb::ArchiveCompressor {
namespace {

// A directory larger than this is not read (no real archive comes near it).
constexpr qint64 directoryCap = qint64(256) << 20;
constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 entrySignature = 0x02014b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 zip64EndSignature = 0x06064b50;

template<typename T> T at(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

struct Directory {
    quint64 offset = 0;
    quint64 size = 0;
};

// The zip64 end record's directory place, through its locator just before the end record.
std::optional<Directory> zip64Directory(QFile &file, qint64 endAt)
{
    if (endAt < 20 || !file.seek(endAt - 20))
        return std::nullopt;
    const QByteArray locator = file.read(20);
    if (locator.size() != 20 || at<quint32>(locator, 0) != zip64LocatorSignature)
        return std::nullopt;
    const quint64 recordAt = at<quint64>(locator, 8);
    if (!file.seek(qint64(recordAt)))
        return std::nullopt;
    const QByteArray record = file.read(56);
    if (record.size() != 56 || at<quint32>(record, 0) != zip64EndSignature)
        return std::nullopt;
    return Directory{at<quint64>(record, 48), at<quint64>(record, 40)};
}

// An entry's size from its zip64 extra field, when the plain field says to look there.
quint64 zip64Size(const QByteArray &extra, quint64 size)
{
    for (qsizetype i = 0; i + 4 <= extra.size();) {
        const quint16 id = at<quint16>(extra, i);
        const quint16 length = at<quint16>(extra, i + 2);
        if (id == 0x0001 && length >= 8 && i + 4 + 8 <= extra.size())
            return at<quint64>(extra, i + 4); // the uncompressed size comes first
        i += 4 + length;
    }
    return size;
}

// The entries of the directory at `directory`, or nothing unless every byte of it is a run of
// central-directory headers, `count` of them when the end record states a count.
std::optional<QList<ZipEntry>> entriesAt(QFile &file, Directory directory, std::optional<quint64> count)
{
    if (directory.size > quint64(directoryCap) || !file.seek(qint64(directory.offset)))
        return std::nullopt;
    const QByteArray bytes = file.read(qint64(directory.size));
    if (quint64(bytes.size()) != directory.size)
        return std::nullopt;
    QList<ZipEntry> entries;
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (i + 46 > bytes.size() || at<quint32>(bytes, i) != entrySignature)
            return std::nullopt;
        const quint16 flags = at<quint16>(bytes, i + 8);
        const quint32 size = at<quint32>(bytes, i + 24);
        const quint16 nameLength = at<quint16>(bytes, i + 28);
        const quint16 extraLength = at<quint16>(bytes, i + 30);
        const quint16 commentLength = at<quint16>(bytes, i + 32);
        if (i + 46 + nameLength + extraLength + commentLength > bytes.size())
            return std::nullopt;
        ZipEntry entry;
        entry.name = bytes.mid(i + 46, nameLength);
        const QByteArray extra = bytes.mid(i + 46 + nameLength, extraLength);
        entry.size = size == 0xffffffff ? zip64Size(extra, size) : size;
        entry.utf8 = flags & 0x0800;
        entries.append(entry);
        i += 46 + nameLength + extraLength + commentLength;
    }
    if (count && quint64(entries.size()) != *count)
        return std::nullopt;
    return entries;
}

// The directory an end record at `end` of the tail names, and how many entries it states.
std::optional<std::pair<Directory, std::optional<quint64>>> namedDirectory(QFile &file, const QByteArray &tail,
                                                                           qint64 tailAt, qsizetype end)
{
    Directory directory{at<quint32>(tail, end + 16), at<quint32>(tail, end + 12)};
    const quint16 count = at<quint16>(tail, end + 10);
    if (directory.offset != 0xffffffff && directory.size != 0xffffffff && count != 0xffff)
        return std::pair(directory, std::optional<quint64>(count));
    const std::optional<Directory> wide = zip64Directory(file, tailAt + end);
    if (!wide)
        return std::nullopt;
    return std::pair(*wide, std::optional<quint64>());
}

} // namespace

std::optional<QList<ZipEntry>> readZipDirectory(const QString &path, bool *damaged)
{
    if (damaged)
        *damaged = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22)
        return std::nullopt;
    // The end record is in the last 64 KiB and 22 bytes (its comment is at most 65535 bytes).
    const qint64 tailSize = qMin<qint64>(file.size(), 65535 + 22);
    const qint64 tailAt = file.size() - tailSize;
    if (!file.seek(tailAt))
        return std::nullopt;
    const QByteArray tail = file.read(tailSize);
    // A comment may hold bytes that look like an end record, planted or by chance: the record
    // that counts is the one whose directory is really there. Two that both are disagree about
    // what the archive holds, and neither can be trusted.
    constexpr int mostRecords = 16;
    std::optional<QList<ZipEntry>> found;
    std::optional<Directory> foundAt;
    int records = 0;
    for (qsizetype i = tail.size() - 22; i >= 0; --i) {
        if (at<quint32>(tail, i) != endSignature)
            continue;
        const auto named = namedDirectory(file, tail, tailAt, i);
        if (!named)
            continue;
        const Directory directory = named->first;
        if (foundAt && foundAt->offset == directory.offset && foundAt->size == directory.size)
            continue;
        const bool tooMany = ++records > mostRecords;
        std::optional<QList<ZipEntry>> entries = tooMany ? std::nullopt : entriesAt(file, directory, named->second);
        if (!entries && !tooMany)
            continue;
        if (found || tooMany) {
            if (damaged)
                *damaged = true;
            return std::nullopt;
        }
        found = std::move(entries);
        foundAt = directory;
    }
    return found;
}

} // namespace qb::ArchiveCompressor
