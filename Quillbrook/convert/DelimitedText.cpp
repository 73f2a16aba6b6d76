#include "DelimitedText.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace qb {
namespace {

// The grapheme clusters of a text; a carriage return and line feed pair is one of them.
QStringList characters(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

bool isLineBreak(const QString &character)
{
    return character == QLatin1String("\n") || character == QLatin1String("\r")
        || character == QLatin1String("\r\n");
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

DelimitedRows parseDelimited(const QString &text, QChar delimiter)
{
    const QString quote = QStringLiteral("\"");
    const QString delimiterText(delimiter);
    const QStringList chars = characters(text);
    DelimitedRows rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString &c = chars[i];
        if (inQuotes) {
            if (c == quote && i + 1 < chars.size() && chars[i + 1] == quote) {
                field += quote;
                ++i;
            } else if (c == quote) {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == quote) {
            inQuotes = true;
        } else if (c == delimiterText) {
            row.append(field);
            field.clear();
        } else if (isLineBreak(c)) {
            row.append(field);
            rows.append(row);
            field.clear();
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QString writeDelimited(const DelimitedRows &rows, QChar delimiter)
{
    const QString delimiterText(delimiter);
    QString out;
    for (const QStringList &row : rows) {
        QStringList fields;
        for (const QString &field : row) {
            const bool quoted = containsCharacter(field, delimiterText) || field.contains(QLatin1Char('"'))
                || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
            if (quoted) {
                QString escaped = field;
                escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
                fields.append(QLatin1Char('"') + escaped + QLatin1Char('"'));
            } else {
                fields.append(field);
            }
        }
        out += fields.join(delimiter) + QLatin1Char('\n');
    }
    return rows.isEmpty() ? QStringLiteral("\n") : out;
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
    return characters(text).contains(character);
}

} // namespace qb
