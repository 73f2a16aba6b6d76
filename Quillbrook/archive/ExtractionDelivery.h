#pragma once

#include "ArchiveError.h"
#include "TreeChecker.h"
#include "ZipDirectory.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace qb::ArchiveCompressor {

class ExtractionJob;
struct EntryListing;

// What an extraction tool wrote into the job's folder is checked here before any of it reaches
// the destination: the tools disagree on special files, on names that leave the folder and on
// what a crafted archive promises, so none of them is trusted to have delivered what was asked.

ArchiveError cannotExtract(const QString &name);
// An entry whose name would write outside the folder it is extracted into.
ArchiveError unsafeName(const QString &name);

// Files a tool wrote as empty regular files for entries libarchive reads as device nodes,
// FIFOs or sockets (7-Zip and unar do, and bsdtar as an ordinary user cannot make devices, so
// another tool runs): removed, their names returned for the notes. `found` is what the tree
// check met; the long listing is asked for only when an empty file carries a listed name that
// may be special.
QStringList dropSpecialStandIns(const ExtractionJob &job, const QString &archive, const EntryListing &listing,
                                const TreeNames &found);

// The entries a zip's central directory promises that are not in what the tool delivered:
// tools read what they find at each entry's offset, so a crafted zip with one body under many
// names delivers one file. An entry arrives under its name or a Unicode spelling of it (which
// tools write in its place). Names not flagged UTF-8 are left out of the comparison (tools
// translate them), and so are folders and the special entries already dropped.
QStringList missingPromised(const ExtractionJob &job, const std::optional<QList<ZipEntry>> &promised,
                            const QStringList &dropped, const TreeNames &found);

// Checks what a tool unpacked and moves it into the destination. `dropped` names entries
// already left out, `missing` promised entries that did not arrive.
ArchiveStatus deliver(const ExtractionJob &job, const QString &destination, bool sweep, QStringList dropped = {},
                      const QStringList &missing = {});
// The same after the tree check, already run on the job's output.
ArchiveStatus deliverChecked(const ExtractionJob &job, const QString &destination, const TreeCheck &check,
                             QStringList dropped = {}, const QStringList &missing = {});

} // namespace qb::ArchiveCompressor
