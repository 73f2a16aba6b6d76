/*
 * Walks the marker structure of a JPEG without decoding any pixels. Both walkers start after the
 * start-of-image marker, skip fill bytes and step over segments by their stored length. The
 * completeness check goes on through the scans to the end marker, while the frame reader stops at
 * the first frame header and keeps what the application segments before it said.
 */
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
    // Two bytes are needed to judge a marker, so a lone 0xFF at the very end counts as cut off.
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
        // The length is big-endian and counts its own two bytes: 00 10 means 16, two for the
        // length and 14 of content. Less than 2 is therefore malformed.
        const int length = (uchar(bytes[pos]) << 8) | uchar(bytes[pos + 1]);
        if (length < 2)
            return false;
        // This may land past the end in a cut-off file; the loop condition and `endOfScan` both
        // test the position before reading, so the result is false.
        pos += length;
        if (code == kStartOfScan) {
            // The position returned is the 0xFF of the next marker, where the outer loop resumes.
            // A progressive file has several scans and passes here once for each.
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
    // The mapping lasts as long as `file`, which outlives the call. A file that cannot be mapped
    // is read into memory instead.
    if (const uchar *mapped = file.map(0, file.size()))
        return jpegIsComplete(QByteArrayView(mapped, file.size()));
    return jpegIsComplete(file.readAll());
}

std::optional<JpegFrame> jpegFrame(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // Bytes go through `uchar` because plain `char` may be signed, and 0xFF would then compare as
    // -1.
    auto byteAt = [&](qsizetype at) { return int(uchar(bytes[at])); };
    auto word = [&](qsizetype at) { return (byteAt(at) << 8) | byteAt(at + 1); };
    if (size < 4 || byteAt(0) != kMarker || byteAt(1) != kStartOfImage)
        return std::nullopt;
    JpegFrame frame;
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (byteAt(pos) != kMarker)
            return std::nullopt;
        while (pos < size && byteAt(pos) == kMarker)
            ++pos;
        if (pos + 3 > size)
            return std::nullopt;
        const int code = byteAt(pos++);
        if (isRestart(code) || code == 0x01)
            continue;
        const int length = word(pos);
        if (length < 2 || pos + length > size)
            return std::nullopt;
        const QByteArrayView segment = bytes.sliced(pos + 2, length - 2);
        if (code == 0xE0 && segment.size() >= 12 && segment.startsWith("JFIF")) {
            const int units = uchar(segment[7]);
            const int x = (uchar(segment[8]) << 8) | uchar(segment[9]);
            const int y = (uchar(segment[10]) << 8) | uchar(segment[11]);
            // Rounded as the image reader does, so both tell the same resolution.
            const double perMeter = units == 1 ? 1 / 0.0254 : units == 2 ? 100.0 : 0.0;
            // 72 dots per inch give 72 / 0.0254 = 2834.6, stored as 2835; 28 per centimetre give
            // 2800. Other units leave 0.
            frame.dotsPerMeterX = qRound(x * perMeter);
            frame.dotsPerMeterY = qRound(y * perMeter);
        } else if (code == 0xEE && segment.startsWith("Adobe")) {
            frame.adobe = true;
        }
        // C4, C8 and CC lie inside the range of frame codes but do not start a frame.
        const bool startOfFrame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (startOfFrame) {
            if (segment.size() < 6)
                return std::nullopt;
            frame.precision = uchar(segment[0]);
            // Height is stored before width: 04 38 07 80 is 1080 high and 1920 wide.
            frame.size = QSize((uchar(segment[3]) << 8) | uchar(segment[4]), (uchar(segment[1]) << 8) | uchar(segment[2]));
            frame.components = uchar(segment[5]);
            frame.huffman = code <= 0xC2;
            return frame;
        }
        if (code == kStartOfScan || code == kEndOfImage)
            return std::nullopt;
        pos += length;
    }
    return std::nullopt;
}

} // namespace qb
