#include "DelimitedText.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>
#include <utility>

namespace qb {
namespace {

// Walks the grapheme clusters of a text as views into it, so that reading costs no string per
// character. A carriage return and line feed pair is one cluster. Boundaries are found a stretch
// of lines at a time: a line feed always ends a cluster, and the finder's tables for a whole
// large file would take several bytes a character.
class Clusters
{
public:
    explicit Clusters(QStringView text)
        : m_text(text)
    {
        advance();
    }

    bool atEnd() const { return m_start >= m_text.size(); }
    QStringView current() const { return m_text.sliced(m_start, m_end - m_start); }

    void advance()
    {
        m_start = m_end;
        if (m_start >= m_text.size())
            return;
        if (m_start >= m_stretchEnd)
            openStretch(m_start);
        const qsizetype next = m_finder->toNextBoundary();
        m_end = next < 0 ? m_stretchEnd : m_stretchStart + next;
    }

private:
    static constexpr qsizetype kStretch = 64 * 1024;

    void openStretch(qsizetype from)
    {
        qsizetype end = qMin(m_text.size(), from + kStretch);
        if (end < m_text.size()) {
            const qsizetype lineFeed = m_text.indexOf(QLatin1Char('\n'), end - 1);
            end = lineFeed < 0 ? m_text.size() : lineFeed + 1;
        }
        m_stretchStart = from;
        m_stretchEnd = end;
        m_finder.emplace(QTextBoundaryFinder::Grapheme, m_text.constData() + from, end - from);
    }

    QStringView m_text;
    std::optional<QTextBoundaryFinder> m_finder;
    qsizetype m_stretchStart = 0;
    qsizetype m_stretchEnd = 0;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

bool isLineBreak(QStringView character)
{
    return character == u"\n" || character == u"\r" || character == u"\r\n";
}

// Reads rows from text handed over in stretches. Every stretch but the last ends with a line
// feed: a line feed always ends a cluster, and a quote is never the last cluster of a stretch,
// so no cluster and no doubled quote is ever split between two stretches.
class RowReader
{
public:
    RowReader(QChar delimiter, const std::function<void(const QStringList &)> &take)
        : m_delimiter(delimiter)
        , m_take(take)
    { }

    void read(QStringView stretch)
    {
        const QStringView quote = u"\"";
        const QStringView delimiterText(&m_delimiter, 1);
        for (Clusters chars(stretch); !chars.atEnd();) {
            const QStringView c = chars.current();
            chars.advance();
            if (m_inQuotes) {
                if (c != quote) {
                    m_field += c;
                } else if (!chars.atEnd() && chars.current() == quote) {
                    m_field += quote;
                    chars.advance();
                } else {
                    m_inQuotes = false;
                }
            } else if (c == quote) {
                m_inQuotes = true;
            } else if (c == delimiterText) {
                m_row.append(m_field);
                m_field.clear();
            } else if (isLineBreak(c)) {
                m_row.append(m_field);
                m_take(m_row);
                m_field.clear();
                m_row.clear();
            } else {
                m_field += c;
            }
        }
    }

    // A final line break adds no row.
    void finish()
    {
        if (!m_field.isEmpty() || !m_row.isEmpty()) {
            m_row.append(m_field);
            m_take(m_row);
        }
    }

private:
    QChar m_delimiter;
    const std::function<void(const QStringList &)> &m_take;
    QStringList m_row;
    QString m_field;
    bool m_inQuotes = false;
};

// Where a piece of valid UTF-8 meant to end at `wanted` ends: never inside the bytes of one
// character.
qsizetype pieceEnd(const QByteArray &bytes, qsizetype wanted)
{
    qsizetype end = std::min(wanted, bytes.size());
    while (end < bytes.size() && (uchar(bytes[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

// Decodes pieces of whole characters and hands the rows of the text over, a stretch up to a line
// feed at a time.
class PieceDecoder
{
public:
    PieceDecoder(bool utf8, QChar delimiter, const std::function<void(const QStringList &)> &take)
        : m_utf8(utf8)
        , m_reader(delimiter, take)
    { }

    void add(QByteArrayView piece)
    {
        const qsizetype kept = m_pending.size();
        m_pending += m_utf8 ? QString(m_decodeUtf8(piece)) : QString::fromLatin1(piece);
        const qsizetype lineFeed = QStringView(m_pending).sliced(kept).lastIndexOf(u'\n');
        if (lineFeed < 0)
            return;
        m_reader.read(QStringView(m_pending).first(kept + lineFeed + 1));
        m_pending.remove(0, kept + lineFeed + 1);
    }

    void finish()
    {
        m_reader.read(m_pending);
        m_reader.finish();
    }

private:
    bool m_utf8;
    // A piece may begin with U+FEFF inside the text: only the one before all text is dropped.
    QStringDecoder m_decodeUtf8{QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    RowReader m_reader;
    QString m_pending; // decoded text after the last line feed handed over
};

// Where the UTF-8 character whose bytes `bytes` end without finishing begins; their size when
// none does.
qsizetype unfinishedCharacter(const QByteArray &bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= std::max<qsizetype>(0, bytes.size() - 4); --i) {
        const uchar byte = uchar(bytes[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return bytes.size() - i < length ? i : bytes.size();
    }
    return bytes.size();
}

// A device's bytes from where it stands, a piece at a time, each piece but the last ending before
// the first byte of a UTF-8 character, so that pieces of valid UTF-8 decode on their own.
class DevicePieces
{
public:
    DevicePieces(QIODevice &device, qsizetype pieceBytes)
        : m_device(device)
        , m_pieceBytes(std::max<qsizetype>(pieceBytes, 1))
    { }

    // Nothing at the end, or when the device cannot be read (failed()).
    std::optional<QByteArray> next()
    {
        while (true) {
            QByteArray read = m_device.read(m_pieceBytes);
            if (read.isEmpty()) {
                m_failed = !m_device.atEnd();
                if (m_failed || m_carry.isEmpty())
                    return std::nullopt;
                return std::exchange(m_carry, QByteArray());
            }
            QByteArray piece = m_carry.isEmpty() ? std::move(read) : m_carry + read;
            // A character whose bytes go on in the next read waits for them.
            const qsizetype cut = unfinishedCharacter(piece);
            m_carry = piece.sliced(cut);
            piece.truncate(cut);
            if (!piece.isEmpty())
                return piece;
        }
    }

    bool failed() const { return m_failed; }

private:
    QIODevice &m_device;
    const qsizetype m_pieceBytes;
    QByteArray m_carry;
    bool m_failed = false;
};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Whether the device's bytes are UTF-8, read from its start; nothing when they cannot be read.
std::optional<bool> isUtf8(QIODevice &device, qsizetype pieceBytes)
{
    if (!device.seek(0))
        return std::nullopt;
    DevicePieces pieces(device, pieceBytes);
    bool valid = true;
    while (const auto piece = pieces.next())
        valid = valid && piece->isValidUtf8();
    if (pieces.failed())
        return std::nullopt;
    return valid;
}

} // namespace

void forEachDelimitedRow(const QString &text, QChar delimiter, const std::function<void(const QStringList &)> &take)
{
    RowReader reader(delimiter, take);
    reader.read(text);
    reader.finish();
}

void forEachDelimitedRowOfBytes(const QByteArray &bytes, QChar delimiter,
                                const std::function<void(const QStringList &)> &take, qsizetype pieceBytes)
{
    const bool utf8 = bytes.isValidUtf8(); // otherwise every byte sequence is valid Latin-1
    qsizetype at = utf8 && bytes.startsWith(kByteOrderMark) ? 3 : 0;
    PieceDecoder decoder(utf8, delimiter, take);
    while (at < bytes.size()) {
        const qsizetype end = utf8 ? pieceEnd(bytes, at + std::max<qsizetype>(pieceBytes, 1))
                                   : std::min(bytes.size(), at + std::max<qsizetype>(pieceBytes, 1));
        decoder.add(QByteArrayView(bytes.constData() + at, end - at));
        at = end;
    }
    decoder.finish();
}

bool forEachDelimitedRowOfDevice(QIODevice &device, QChar delimiter,
                                 const std::function<void(const QStringList &)> &take, qsizetype pieceBytes)
{
    const auto utf8 = isUtf8(device, pieceBytes);
    if (!utf8 || !device.seek(0))
        return false;
    if (*utf8 && device.peek(3) == kByteOrderMark && device.read(3).size() != 3)
        return false;
    PieceDecoder decoder(*utf8, delimiter, take);
    DevicePieces pieces(device, pieceBytes);
    while (const auto piece = pieces.next())
        decoder.add(*piece);
    if (pieces.failed())
        return false;
    decoder.finish();
    return true;
}

DelimitedRows parseDelimited(const QString &text, QChar delimiter)
{
    DelimitedRows rows;
    forEachDelimitedRow(text, delimiter, [&rows](const QStringList &row) { rows.append(row); });
    return rows;
}

DelimitedRows readDelimited(const QByteArray &bytes, QChar delimiter)
{
    DelimitedRows rows;
    forEachDelimitedRowOfBytes(bytes, delimiter, [&rows](const QStringList &row) { rows.append(row); });
    return rows;
}

QString delimitedLine(const QStringList &row, QChar delimiter)
{
    const QString delimiterText(delimiter);
    QString line;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QString &field = row[i];
        if (i > 0)
            line += delimiter;
        const bool quoted = containsCharacter(field, delimiterText) || field.contains(QLatin1Char('"'))
            || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
        if (quoted) {
            QString escaped = field;
            escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
            line += QLatin1Char('"') + escaped + QLatin1Char('"');
        } else {
            line += field;
        }
    }
    return line + QLatin1Char('\n');
}

QString writeDelimited(const DelimitedRows &rows, QChar delimiter)
{
    QString out;
    for (const QStringList &row : rows)
        out += delimitedLine(row, delimiter);
    return rows.isEmpty() ? QStringLiteral("\n") : out;
}

QByteArray redelimit(const QByteArray &bytes, QChar from, QChar to, qsizetype pieceBytes)
{
    QByteArray out;
    forEachDelimitedRowOfBytes(
        bytes, from, [&out, to](const QStringList &row) { out += delimitedLine(row, to).toUtf8(); }, pieceBytes);
    return out.isEmpty() ? QByteArrayLiteral("\n") : out;
}

bool redelimit(QIODevice &in, QIODevice &out, QChar from, QChar to, qsizetype pieceBytes)
{
    QByteArray lines;
    bool written = true;
    bool any = false;
    const auto flush = [&] {
        written = written && out.write(lines) == lines.size();
        lines.clear();
    };
    const bool read = forEachDelimitedRowOfDevice(
        in, from,
        [&](const QStringList &row) {
            lines += delimitedLine(row, to).toUtf8();
            any = true;
            if (lines.size() >= pieceBytes)
                flush();
        },
        pieceBytes);
    if (!any)
        lines = QByteArrayLiteral("\n");
    flush();
    return read && written;
}

QList<QMap<QString, QString>> rowsToObjects(const DelimitedRows &rows)
{
    QList<QMap<QString, QString>> objects;
    if (rows.size() < 2)
        return objects;
    const QStringList &header = rows.first();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QMap<QString, QString> object;
        for (qsizetype c = 0; c < header.size(); ++c)
            object.insert(header[c], rows[r].value(c));
        objects.append(object);
    }
    return objects;
}

bool containsCharacter(const QString &text, const QString &character)
{
    if (text.isEmpty() || !text.contains(character))
        return false;
    for (Clusters chars(text); !chars.atEnd(); chars.advance()) {
        if (chars.current() == character)
            return true;
    }
    return false;
}

} // namespace qb
