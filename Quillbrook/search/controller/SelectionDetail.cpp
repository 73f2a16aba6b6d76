/*
 * Reads an item's facts from the disk and words them in a separate step, so the read can stay off
 * the GUI thread and the text can follow the interface language.
 */
#include "SelectionDetail.h"

#include "ByteCountText.h"
#include "FileTypeName.h"
#include "IndexPaths.h"
#include "Localized.h"

#include <QMimeDatabase>
#include <sys/stat.h>

namespace qb {

std::optional<SelectionFacts> readSelectionFacts(const QString &path, const QString &name)
{
    struct stat info { };
    // stat follows symbolic links: a link to a folder counts as a folder, and a dangling link
    // gives nothing.
    if (::stat(pathToBytes(path).constData(), &info) != 0)
        return std::nullopt;
    SelectionFacts facts;
    facts.folder = S_ISDIR(info.st_mode);
    const QMimeDatabase mime;
    facts.type = facts.folder ? mime.mimeTypeForName(QStringLiteral("inode/directory"))
                              : mime.mimeTypeForFile(readableName(name), QMimeDatabase::MatchExtension);
    facts.size = info.st_size;
    facts.modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    // Named once here, so the first showing reads no description file on the GUI thread.
    fileTypeName(facts.type);
    return facts;
}

QString selectionDetailText(const SelectionFacts &facts)
{
    QStringList parts;
    if (const QString kind = fileTypeName(facts.type); !kind.isEmpty())
        parts << kind;
    if (!facts.folder)
        parts << byteCountText(facts.size);
    parts << localized(QStringLiteral("Sửa ")) + formatDate(facts.modified);
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace qb
