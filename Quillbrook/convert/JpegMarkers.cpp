#include "JpegMarkers.h"

#include <QFile>

namespace qb {
namespace {

constexpr uchar kMarker = 0xFF;
constexpr uchar kStartOfImage = 0xD8;
constexpr uchar kEndOfImage = 0xD9;
constexpr uchar kStartOfScan = 0xDA;

bool isRestart(uchar code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// The position of the marker that ends the entropy-coded data starting at `pos`, or -1.
qsizetype endOfScan(QByteArrayView bytes, qsizetype pos)
{
    const qsizetype size = bytes.size();
    while (pos + 1 < size) {
        if (uchar(bytes[pos]) != kMarker) {
            ++pos;
            continue;
        }
        const uchar next = uchar(bytes[pos + 1]);
        if (next == 0x00 || isRestart(next))
            pos += 2; // a stuffed byte or a restart marker belongs to the data
        else if (next == kMarker)
            ++pos; // fill byte before a marker
        else
            return pos;
    }
    return -1;
}

} // namespace

bool jpegIsComplete(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size < 4 || uchar(bytes[0]) != kMarker || uchar(bytes[1]) != kStartOfImage)
        return false;
    qsizetype pos = 2;
    while (pos < size) {
        if (uchar(bytes[pos]) != kMarker)
            return false;
        while (pos < size && uchar(bytes[pos]) == kMarker)
            ++pos;
        if (pos >= size)
            return false;
        const uchar code = uchar(bytes[pos++]);
        if (code == kEndOfImage)
            return true;
        if (isRestart(code) || code == 0x01)
            continue; // markers without a segment
        if (pos + 2 > size)
            return false;
        const int length = (uchar(bytes[pos]) << 8) | uchar(bytes[pos + 1]);
        if (length < 2)
            return false;
        pos += length;
        if (code == kStartOfScan) {
            pos = endOfScan(bytes, pos);
            if (pos < 0)
                return false;
        }
    }
    return false;
}

bool jpegFileIsComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() == 0)
        return false;
    if (const uchar *mapped = file.map(0, file.size()))
        return jpegIsComplete(QByteArrayView(mapped, file.size()));
    return jpegIsComplete(file.readAll());
}

} // namespace qb
