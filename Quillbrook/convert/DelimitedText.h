#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace qb {

using DelimitedRows = QList<QStringList>;

// How many input bytes are decoded at a time when reading a table's bytes.
constexpr qsizetype kDelimitedPieceBytes = 256 * 1024;

// Rows of fields, read character by character: double quotes open and close quoted spans in
// which delimiters and line breaks are plain text ("" stands for one quote); outside them the
// delimiter ends a field and a line feed, carriage return or both end the row. A final line
// break adds no row.
DelimitedRows parseDelimited(const QString &text, QChar delimiter);

// The same reading, handing each row over as it ends instead of keeping them all.
void forEachDelimitedRow(const QString &text, QChar delimiter, const std::function<void(const QStringList &)> &take);

// The same reading of a file's bytes: UTF-8 without a leading byte-order mark, or ISO Latin-1
// when the bytes are not UTF-8. They are decoded `pieceBytes` at a time, so no text of the whole
// input is ever held beside them.
void forEachDelimitedRowOfBytes(const QByteArray &bytes, QChar delimiter,
                                const std::function<void(const QStringList &)> &take,
                                qsizetype pieceBytes = kDelimitedPieceBytes);
DelimitedRows readDelimited(const QByteArray &bytes, QChar delimiter);
// The same reading of a device's bytes (seekable, read from its start twice: once to tell UTF-8
// from Latin-1, once to decode), `pieceBytes` at a time; false when it cannot be read.
bool forEachDelimitedRowOfDevice(QIODevice &device, QChar delimiter,
                                 const std::function<void(const QStringList &)> &take,
                                 qsizetype pieceBytes = kDelimitedPieceBytes);

// Fields holding the delimiter, a double quote or a line break are quoted; every row ends with a
// line feed (no rows give a single line feed).
QString writeDelimited(const DelimitedRows &rows, QChar delimiter);

// One row as `writeDelimited` writes it, with its line feed.
QString delimitedLine(const QStringList &row, QChar delimiter);

// The bytes read with one delimiter and written with another, as UTF-8, row by row: the same
// bytes as writing the parsed rows, without holding them.
QByteArray redelimit(const QByteArray &bytes, QChar from, QChar to, qsizetype pieceBytes = kDelimitedPieceBytes);
// The same from one device to another, holding about `pieceBytes` of each at a time; false when
// `in` cannot be read or `out` written.
bool redelimit(QIODevice &in, QIODevice &out, QChar from, QChar to, qsizetype pieceBytes = kDelimitedPieceBytes);

// The first row names the columns; every later row becomes one record of texts (missing cells
// empty, extra cells dropped, a repeated name keeping its last column).
QList<QMap<QString, QString>> rowsToObjects(const DelimitedRows &rows);

// Whether any character (grapheme cluster) of `text` equals `character`.
bool containsCharacter(const QString &text, const QString &character);

} // namespace qb
