/*
 * Turns names between raw bytes and QString, with one strict check deciding what counts as UTF-8.
 * Reading copies each valid sequence as text and escapes a failing byte alone; writing encodes the
 * runs between escapes and puts single bytes back. No state is kept between calls.
 */
#include "RawNames.h"

namespace qb {
namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isEscapedByte(char16_t c)
{
    return c >= escapeBase + 0x80 && c <= escapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at `i`, or 0.
qsizetype validSequence(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return uchar(bytes[k]); };
    const uchar lead = at(i);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t minimum = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before any continuation byte is read, so a sequence cut off at the end fails without
    // reading past the view.
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80. Encoded surrogates fail
    // too, so ED B2 80 (U+DC80) becomes three escapes.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = validSequence(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QString nameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = validSequence(bytes, i);
        if (n == 0) {
            // Only one byte is consumed, so decoding resumes right after it: E2 28 gives U+DCE2,
            // then "(".
            name.append(QChar(char16_t(escapeBase + uchar(bytes[i]))));
            ++i;
            continue;
        }
        name.append(QString::fromUtf8(bytes.sliced(i, n)));
        i += n;
    }
    return name;
}

QByteArray bytesOfName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    // Runs one step past the end so that the last run is flushed too.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isEscapedByte(name[i].unicode()))
            continue;
        bytes.append(name.mid(start, i - start).toUtf8());
        if (i < name.size())
            bytes.append(char(name[i].unicode() - escapeBase));
        start = i + 1;
    }
    return bytes;
}

QString displayName(QStringView name)
{
    QString shown;
    for (const QChar c : name) {
        if (isEscapedByte(c.unicode()))
            shown += QStringLiteral("\\x") + QString::number(c.unicode() - escapeBase, 16).toUpper();
        else
            shown += c;
    }
    return shown;
}

} // namespace qb
