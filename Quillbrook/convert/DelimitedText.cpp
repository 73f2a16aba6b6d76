#include "DelimitedText.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>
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
    explicit Clusters(const QString &text)
        : m_text(text)
    {
        advance();
    }

    bool atEnd() const { return m_start >= m_text.size(); }
    QStringView current() const { return QStringView(m_text).sliced(m_start, m_end - m_start); }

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

    const QString &m_text;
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

} // namespace

QString decodeDelimitedText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes); // every byte sequence is valid Latin-1
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void forEachDelimitedRow(const QString &text, QChar delimiter, const std::function<void(const QStringList &)> &take)
{
    const QStringView quote = u"\"";
    const QStringView delimiterText(&delimiter, 1);
    QStringList row;
    QString field;
    bool inQuotes = false;
    for (Clusters chars(text); !chars.atEnd();) {
        const QStringView c = chars.current();
        chars.advance();
        if (inQuotes) {
            if (c != quote) {
                field += c;
            } else if (!chars.atEnd() && chars.current() == quote) {
                field += quote;
                chars.advance();
            } else {
                inQuotes = false;
            }
        } else if (c == quote) {
            inQuotes = true;
        } else if (c == delimiterText) {
            row.append(field);
            field.clear();
        } else if (isLineBreak(c)) {
            row.append(field);
            take(row);
            field.clear();
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        take(row);
    }
}

DelimitedRows parseDelimited(const QString &text, QChar delimiter)
{
    DelimitedRows rows;
    forEachDelimitedRow(text, delimiter, [&rows](const QStringList &row) { rows.append(row); });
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

QByteArray redelimit(const QString &text, QChar from, QChar to)
{
    QByteArray out;
    forEachDelimitedRow(text, from, [&out, to](const QStringList &row) { out += delimitedLine(row, to).toUtf8(); });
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
