#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <optional>

namespace qb {

// Whether a JPEG reaches the end-of-image marker of its main picture. The decoder only warns
// about a cut-off file and fills the missing part with grey, so the file is walked here: marker
// segments by their length, entropy-coded data up to the next real marker. Data after the end
// marker (camera trailers, further pictures) is allowed.
bool jpegIsComplete(QByteArrayView bytes);

// The same for a file; false when it cannot be read.
bool jpegFileIsComplete(const QString &path);

// What the headers of a JPEG say about its main picture.
struct JpegFrame {
    QSize size;
    int components = 0;
    int precision = 0; // bits per sample
    // From the JFIF header, in dots per metre; 0 when it names none.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    // An Adobe header says how the components are coded (CMYK or YCCK are taken apart).
    bool adobe = false;
    // Baseline, extended or progressive with Huffman coding: what every PDF reader decodes.
    bool huffman = false;
};

// The frame of the main picture, or nothing when the headers cannot be read up to it.
std::optional<JpegFrame> jpegFrame(QByteArrayView bytes);

} // namespace qb
