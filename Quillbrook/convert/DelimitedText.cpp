#include "DelimitedText.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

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
    qsizetype at = utf8 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // A piece may begin with U+FEFF inside the text: only the one before all text is dropped.
    QStringDecoder decodeUtf8(QStringDecoder::Utf8,
                              QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    RowReader reader(delimiter, take);
    QString pending; // decoded text after the last line feed handed over
    while (at < bytes.size()) {
        const qsizetype end = utf8 ? pieceEnd(bytes, at + std::max<qsizetype>(pieceBytes, 1))
                                   : std::min(bytes.size(), at + std::max<qsizetype>(pieceBytes, 1));
        const QByteArrayView piece(bytes.constData() + at, end - at);
        const qsizetype kept = pending.size();
        pending += utf8 ? QString(decodeUtf8(piece)) : QString::fromLatin1(piece);
        at = end;
        const qsizetype lineFeed = QStringView(pending).sliced(kept).lastIndexOf(u'\n');
        if (lineFeed < 0)
            continue;
        reader.read(QStringView(pending).first(kept + lineFeed + 1));
        pending.remove(0, kept + lineFeed + 1);
    }
    reader.read(pending);
    reader.finish();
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
