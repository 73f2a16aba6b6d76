#include "ZipDirectory.h"

#include <QFile>
#include <QtEndian>
#include <numeric>
#include <unistd.h>
#include <zlib.h>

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

constexpr quint32 localSignature = 0x04034b50;
constexpr quint16 zip64Field = 0x0001;
constexpr quint16 unicodePathField = 0x7075;
constexpr quint16 unixModeField = 0x756e; // "ASi": a mode of its own, beside the directory's

// The sizes and header offset of an entry, from its zip64 extra field where the plain fields
// say to look there: that field holds, in order, each value whose plain field is all ones.
struct EntryPlace {
    quint64 size = 0;
    quint64 compressed = 0;
    quint64 offset = 0;
};

void readZip64Values(const QByteArray &extra, EntryPlace &place)
{
    for (qsizetype i = 0; i + 4 <= extra.size();) {
        const quint16 id = at<quint16>(extra, i);
        const quint16 length = at<quint16>(extra, i + 2);
        if (id != zip64Field) {
            i += 4 + length;
            continue;
        }
        qsizetype field = i + 4;
        const qsizetype end = qMin<qsizetype>(extra.size(), field + length);
        for (quint64 *value : {&place.size, &place.compressed, &place.offset}) {
            if (*value != 0xffffffff)
                continue;
            if (field + 8 > end)
                return;
            *value = at<quint64>(extra, field);
            field += 8;
        }
        return;
    }
}

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// The names of an extra block's Unicode path fields, and whether it holds a mode field.
void readNameFields(QByteArrayView extra, ZipEntry &entry)
{
    for (qsizetype i = 0; i + 4 <= extra.size();) {
        const quint16 id = qFromLittleEndian<quint16>(extra.data() + i);
        const quint16 length = qFromLittleEndian<quint16>(extra.data() + i + 2);
        const QByteArrayView data = extra.sliced(i + 4, qMin<qsizetype>(length, extra.size() - i - 4));
        if (id == unicodePathField && data.size() > 5) {
            // After a version byte and the check value of the name the field spells out.
            const QByteArray name = data.sliced(5).toByteArray();
            entry.unicodeNames.append(name);
            if (qFromLittleEndian<quint32>(data.data() + 1) == crcOf(entry.name) && !entry.spellings.contains(name))
                entry.spellings.append(name);
        }
        if (id == unixModeField)
            entry.maySpecial = true;
        i += 4 + length;
    }
}

bool isSpecialMode(quint32 mode)
{
    const quint32 type = mode & 0170000;
    return type == 0020000 || type == 0060000 || type == 0010000 || type == 0140000; // char, block, FIFO, socket
}

// The entry's own header from `bytes`, which begin with it: its name and extra fields.
void readLocalHeader(QByteArrayView bytes, ZipEntry &entry)
{
    if (bytes.size() < 30 || qFromLittleEndian<quint32>(bytes.data()) != localSignature)
        return;
    const quint16 nameLength = qFromLittleEndian<quint16>(bytes.data() + 26);
    const quint16 extraLength = qFromLittleEndian<quint16>(bytes.data() + 28);
    if (bytes.size() < 30 + nameLength + extraLength)
        return;
    entry.localName = bytes.sliced(30, nameLength).toByteArray();
    readNameFields(bytes.sliced(30 + nameLength, extraLength), entry);
}

// How many bytes the header at the start of `bytes` takes, as far as they tell.
qsizetype localHeaderSize(QByteArrayView bytes)
{
    if (bytes.size() < 30)
        return 30;
    return 30 + qFromLittleEndian<quint16>(bytes.data() + 26) + qFromLittleEndian<quint16>(bytes.data() + 28);
}

// Each entry's own header, read in the file's order: the headers of small entries lie close
// together, and one read brings many of them.
void readLocalHeaders(QFile &file, QList<ZipEntry> &entries)
{
    constexpr qsizetype window = 64 << 10;
    QList<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return entries[a].headerAt < entries[b].headerAt; });
    QByteArray buffer;
    quint64 bufferAt = 0;
    const auto readAt = [&](quint64 offset, qsizetype size) {
        buffer.resize(size);
        const ssize_t n = pread(file.handle(), buffer.data(), size_t(size), off_t(offset));
        buffer.resize(qMax<ssize_t>(0, n));
        bufferAt = offset;
    };
    const quint64 fileSize = quint64(file.size());
    for (const qsizetype index : std::as_const(order)) {
        const quint64 offset = entries[index].headerAt;
        if (offset >= fileSize)
            continue;
        const auto held = [&] {
            const QByteArrayView rest = offset < bufferAt || offset >= bufferAt + quint64(buffer.size())
                ? QByteArrayView()
                : QByteArrayView(buffer).sliced(qsizetype(offset - bufferAt));
            return rest.size() >= localHeaderSize(rest) ? rest : QByteArrayView();
        };
        QByteArrayView header = held();
        if (header.isEmpty()) {
            readAt(offset, window);
            header = held();
        }
        if (header.isEmpty() && buffer.size() == window) {
            readAt(offset, localHeaderSize(QByteArrayView(buffer))); // a header longer than the window
            header = held();
        }
        readLocalHeader(header, entries[index]);
    }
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
    if (count) // each header takes at least 46 bytes: a count beyond that reserves nothing it would not use
        entries.reserve(qsizetype(qMin<quint64>(*count, quint64(bytes.size()) / 46)));
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (i + 46 > bytes.size() || at<quint32>(bytes, i) != entrySignature)
            return std::nullopt;
        const quint16 flags = at<quint16>(bytes, i + 8);
        const quint32 size = at<quint32>(bytes, i + 24);
        const quint16 nameLength = at<quint16>(bytes, i + 28);
        const quint16 extraLength = at<quint16>(bytes, i + 30);
        const quint16 commentLength = at<quint16>(bytes, i + 32);
        const quint32 attributes = at<quint32>(bytes, i + 38);
        if (i + 46 + nameLength + extraLength + commentLength > bytes.size())
            return std::nullopt;
        ZipEntry entry;
        entry.name = bytes.mid(i + 46, nameLength);
        const QByteArray extra = bytes.mid(i + 46 + nameLength, extraLength);
        EntryPlace place{size, at<quint32>(bytes, i + 20), at<quint32>(bytes, i + 42)};
        readZip64Values(extra, place);
        entry.size = place.size;
        entry.headerAt = place.offset;
        entry.utf8 = flags & 0x0800;
        entry.maySpecial = isSpecialMode(attributes >> 16);
        readNameFields(extra, entry);
        entries.append(std::move(entry));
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

void readEntryHeaders(const QString &path, QList<ZipEntry> &entries)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        readLocalHeaders(file, entries);
}

bool localHeadersRead(const QList<ZipEntry> &entries)
{
    return std::all_of(entries.cbegin(), entries.cend(), [](const ZipEntry &entry) { return entry.localName; });
}

} // namespace qb::ArchiveCompressor
