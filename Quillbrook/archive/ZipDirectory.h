#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What a zip archive's central directory promises: the names and sizes a complete extraction
// delivers. Read here, not from a tool, because tools read what they find at each entry's
// offset, and a crafted zip can put one body under many names.
namespace qb::ArchiveCompressor {

struct ZipEntry {
    QByteArray name;
    quint64 size = 0; // uncompressed, as stated
    bool utf8 = false; // the name is flagged as UTF-8 (else tools may translate it)
    // The name in the entry's own header (the one libarchive reads), when that header is there.
    std::optional<QByteArray> localName;
    // Names the entry's Unicode path fields give (in either header): tools may write these instead.
    QList<QByteArray> unicodeNames;
    // Those among them whose check value is that of `name`: the same name spelled in Unicode,
    // which tools write in its place (7-Zip from the directory's field, libarchive and unar
    // from the entry header's).
    QList<QByteArray> spellings;
    // A device node, FIFO or socket by the mode the directory states, or a mode field of its own
    // that may say so: tools write such entries as empty files.
    bool maySpecial = false;
    quint64 headerAt = 0; // where the entry's own header is, as the directory says
};

// The central directory of `path`, or nothing when it is not a zip (or not a readable one).
// `damaged`, when given, is set when the archive's end records name two different directories
// that both read as whole ones: what it holds cannot be told. The entries' own headers are not
// read yet.
std::optional<QList<ZipEntry>> readZipDirectory(const QString &path, bool *damaged = nullptr);

// Reads each entry's own header, where the directory says it is, into `entries`: its name and
// the Unicode path and mode fields it holds. A pass through the whole file, in its order.
void readEntryHeaders(const QString &path, QList<ZipEntry> &entries);

// Whether every entry's own header was there to read: only then do the entries name all a tool
// may write.
bool localHeadersRead(const QList<ZipEntry> &entries);

} // namespace qb::ArchiveCompressor
