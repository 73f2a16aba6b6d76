#pragma once

#include "ArchiveToolRunner.h"
#include "ZipDirectory.h"

#include <QByteArray>
#include <QList>
#include <optional>

// The names an archive holds, read before any tool writes, so an archive that names a place
// outside the folder it is unpacked in is refused whole.
namespace qb::ArchiveCompressor {

// A listing may be long; it is read whole (a cut listing could hide the one bad name).
inline constexpr qsizetype entryListingCap = qsizetype(256) << 20;

// An absolute name ("/x", "\x"), or one with a ".." part in either separator ("../x",
// "a\..\..\x"): a tool that keeps it, or turns "\" into "/" after its own check, writes
// outside its folder.
bool isUnsafeEntryName(QByteArrayView name);

// A listing: the entry names as bytes, or why none could be had (the lister's output, or our
// words when it did not run).
struct EntryListing {
    bool ok = false;
    QList<QByteArray> names;
    ArchiveError error = ArchiveError::message({});
    // Other names the same entries go by in another tool's reading (a zip's directory and its
    // Unicode path fields): checked as the names are.
    QList<QByteArray> otherNames;
    // Which of the names may be device nodes, FIFOs or sockets, where the listing tells;
    // nothing: any of them may be.
    std::optional<QList<QByteArray>> maySpecial;
};

// The first unsafe name of a listing (its other names too), as in RawNames.h.
std::optional<QString> firstUnsafeName(const EntryListing &listing);

// A zip's names as its own headers give them (what libarchive reads), read in process: every
// name a tool may take for an entry, from the directory, the entry's header or a Unicode path
// field, is checked. Only for entries whose own headers were all read (localHeadersRead).
EntryListing listingOfZip(const QList<ZipEntry> &entries);

// libarchive's reading, through bsdtar in a bounded child.
EntryListing listWithBsdtar(const QString &bsdtar, const QString &archive, const ToolLimits &limits);
// 7-Zip's own reading (its "-slt" form); `password` is tried for encrypted names.
EntryListing listWithSevenZip(const QString &sevenZip, const QString &archive, const QString &password,
                              const ToolLimits &limits);
// unar's own reading through its lister, lsar, beside it.
EntryListing listWithLsar(const QString &unar, const QString &archive, const std::optional<QString> &password,
                          const ToolLimits &limits);
// unrar's own reading.
EntryListing listWithUnrar(const QString &unrar, const QString &archive, const std::optional<QString> &password,
                           const ToolLimits &limits);

// Which of `names` (libarchive's reading of an archive's entries) are device nodes, FIFOs or
// sockets, by the type letter of bsdtar's long listing ("crw-…", "brw-…", "prw-…", "srw-…").
// Each such line ends with one of the names; the longest that fits is taken.
QList<QByteArray> specialEntriesWithBsdtar(const QString &bsdtar, const QString &archive,
                                           const QList<QByteArray> &names, const ToolLimits &limits);

// A name as bsdtar prints it ("\\" for a backslash, "\n", "\t", and "\ooo" for other bytes).
QByteArray unescapeBsdtarName(QByteArrayView printed);

} // namespace qb::ArchiveCompressor
