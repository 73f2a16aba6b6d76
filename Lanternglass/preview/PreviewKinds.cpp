/*
 * Decides from a path how it is listed and how a single file is drawn, asking the MIME database
 * and, for archives alone, falling back on the file name's extension. Both functions test their
 * cases in a fixed order, so an earlier match hides a later one. Paths that match nothing end as a
 * folder, or as the kind that is merely described.
 */
#include "PreviewKinds.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace qb {
namespace {

// The archive types the library reads, as the MIME database names them (by content first).
bool isArchiveType(const QMimeType &type)
{
    static const QStringList archives = {"application/zip",
                                         "application/x-tar",
                                         "application/x-compressed-tar",
                                         "application/x-bzip-compressed-tar",
                                         "application/x-xz-compressed-tar",
                                         "application/x-zstd-compressed-tar",
                                         "application/x-7z-compressed",
                                         "application/vnd.rar",
                                         "application/x-rar",
                                         "application/gzip",
                                         "application/x-bzip",
                                         "application/x-bzip2",
                                         "application/x-xz",
                                         "application/x-cd-image",
                                         "application/vnd.ms-cab-compressed",
                                         "application/x-cpio",
                                         "application/x-lha",
                                         "application/x-archive",
                                         "application/x-iso9660-image"};
    for (const QString &name : archives) {
        // inherits() is true for the type itself, its aliases and types derived from it, so a file
        // format derived from ZIP is listed as an archive too.
        if (type.inherits(name))
            return true;
    }
    return false;
}

} // namespace

ListingKind listingKind(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return ListingKind::folder;
    if (info.isFile() && isArchiveType(QMimeDatabase().mimeTypeForFile(info)))
        return ListingKind::archive;
    static const QSet<QString> extensions
        = {"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz", "iso", "cab", "cpio", "lha"};
    // Reached also by paths that do not exist or whose type is not in the list. suffix() is what
    // follows the last dot, so "backup.tar.GZ" gives "gz" and counts as an archive.
    return extensions.contains(info.suffix().toLower()) ? ListingKind::archive : ListingKind::folder;
}

EntryPreviewKind entryPreviewKind(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.inherits(QStringLiteral("application/pdf")))
        return EntryPreviewKind::pdf;
    // SVG is text to the MIME database and an image to people.
    if (type.name().startsWith(QLatin1String("image/")))
        return EntryPreviewKind::image;
    if (type.inherits(QStringLiteral("text/plain")))
        return EntryPreviewKind::text;
    return EntryPreviewKind::other;
}

} // namespace qb
