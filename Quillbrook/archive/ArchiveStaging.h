#pragma once

#include "ArchiveError.h"

#include <QSet>
#include <QStringList>

// Copying sources into a private stage with names other systems accept, and sweeping the
// bookkeeping files other systems leave behind.
namespace qb::ArchiveCompressor {

// The twelve bookkeeping names; a name is also junk when it begins with "._".
const QSet<QString> &junkNames();
bool isJunkName(const QString &name);

// NFC; the marks \ / : * ? " < > | and control characters become "_"; trailing dots and
// spaces go; never empty.
QString safeFileName(const QString &name);
// How a staged name is handed to a tool: a leading "-" or "@" would be read as an option
// or a list file, so such names get "./" in front.
QString toolArgumentName(const QString &stagedName);

// A new stage folder on the file system of `nearPath` (or in the private temporary folder)
// holding the item folder "s"; its path, or the error.
ArchiveResult<QString> makeStage(const QString &nearPath);
inline QString itemFolder(const QString &stage)
{
    return stage + QStringLiteral("/s");
}

// Copies each source into the item folder under a safe, unique name; the staged names in order.
// Files are hard links to the sources where possible: the stage is only ever read.
ArchiveResult<QStringList> stageItems(const QStringList &sources, const QString &itemFolder);
// Copies a file or tree, leaving out junk inside folders and giving children safe names.
// Symbolic links are copied as links, never followed.
ArchiveStatus copyClean(const QString &source, const QString &target);
// Whether staging would copy `source` unchanged: it is no junk, and no name in it is junk, needs
// making safe, or is a special file. Such a source can be read where it is.
// When given, `bytes` grows by the size of the regular files met on the way.
bool isStagedAsItIs(const QString &source, qint64 *bytes = nullptr);
// The device nodes, FIFOs and sockets among `sources` and below them (links are not followed,
// junk is not looked into), named from each source's own name down ("Dữ liệu/pipe"). No tool
// can pack what they hold, so staging leaves them out.
QStringList specialFilesAmong(const QStringList &sources);
// Removes junk items below `folder`; never follows a link, never descends into "__MACOSX".
void removeJunk(const QString &folder);

} // namespace qb::ArchiveCompressor
