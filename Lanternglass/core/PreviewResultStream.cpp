/*
 * Turns a preview listing into bytes and back with QDataStream. Writer and reader pass through the
 * fields in one fixed order: magic, title and subtitle, row count, rows, then flags, optional
 * values and totals. Nothing in the bytes names a field, so a change on one side needs the same
 * change on the other. Decoding hands out a result only after the last byte is accounted for.
 */
#include "PreviewResultStream.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>

namespace qb {
namespace {

// Bumped whenever the layout changes; a helper of another build is refused, not misread.
constexpr quint32 kMagic = 0x4C47'5201;

// A bool goes first, so the reader knows whether a value follows and an absent one costs a single
// byte.
template<typename T> void writeOptional(QDataStream &out, const std::optional<T> &value)
{
    out << bool(value);
    if (value)
        out << *value;
}

template<typename T> void readOptional(QDataStream &in, std::optional<T> &value)
{
    bool present = false;
    in >> present;
    value.reset();
    if (present) {
        T read;
        in >> read;
        value = read;
    }
}

QDataStream &operator<<(QDataStream &out, const PreviewItem &item)
{
    // The depth travels as a qint32, so its width does not hang on the platform's int; operator>>
    // reads it the same way.
    out << item.id << item.name << item.relativePath << item.isDirectory << item.size << qint32(item.depth);
    writeOptional(out, item.modified);
    writeOptional(out, item.realURL);
    return out;
}

QDataStream &operator>>(QDataStream &in, PreviewItem &item)
{
    qint32 depth = 0;
    in >> item.id >> item.name >> item.relativePath >> item.isDirectory >> item.size >> depth;
    item.depth = depth;
    readOptional(in, item.modified);
    readOptional(in, item.realURL);
    return in;
}

} // namespace

bool writePreviewResult(const PreviewResult &result, QIODevice &device)
{
    QDataStream out(&device);
    // Pins how Qt encodes its types; decodePreviewResult sets the same version, so differing Qt
    // defaults cannot disagree.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << result.title << result.subtitle << qint32(result.items.size());
    for (const PreviewItem &item : result.items)
        out << item;
    out << result.truncated;
    writeOptional(out, result.errorMessage);
    writeOptional(out, result.sourceURL);
    out << result.isArchive << result.isPasswordProtected << qint32(result.fileCount) << qint32(result.folderCount)
        << result.totalBytes;
    return out.status() == QDataStream::Ok;
}

QByteArray encodePreviewResult(const PreviewResult &result)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writePreviewResult(result, buffer);
    return bytes;
}

std::optional<PreviewResult> decodePreviewResult(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 count = 0;
    PreviewResult result;
    in >> magic >> result.title >> result.subtitle >> count;
    // A failed status sticks, so one check covers the four reads above. A negative count would
    // otherwise pass as an empty list.
    if (magic != kMagic || count < 0 || in.status() != QDataStream::Ok)
        return std::nullopt;
    // No reservation from the count: it is checked by reading, not trusted.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PreviewItem item;
        in >> item;
        result.items.append(std::move(item));
    }
    qint32 files = 0, folders = 0;
    in >> result.truncated;
    readOptional(in, result.errorMessage);
    readOptional(in, result.sourceURL);
    in >> result.isArchive >> result.isPasswordProtected >> files >> folders >> result.totalBytes;
    // Input cut short shows in the status, surplus bytes in atEnd; either one refuses the whole
    // listing, rows already read included.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    result.fileCount = files;
    result.folderCount = folders;
    return result;
}

} // namespace qb
