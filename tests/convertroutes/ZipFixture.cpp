/*
 * Writes ZIP files entry by entry with libarchive and lists the entry names of existing ones.
 * Writing goes on while a success flag holds, and the archive is closed and freed whether or not
 * an entry failed. Names are passed on unchecked, which lets a test build archives that ordinary
 * packing tools would not make.
 */
#include "ZipFixture.h"

#include <QFile>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>

namespace qb::test {

bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const ZipEntry &item : entries) {
        if (!ok)
            break;
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.toUtf8().constData());
        if (item.link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, item.data.constData());
        } else if (item.name.endsWith(QLatin1Char('/'))) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be known before the header is written, because libarchive accepts no
            // more data for an entry than it announced.
            archive_entry_set_size(entry, item.data.size());
        }
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        // A link's target already went out with the header, and folders and empty files have no
        // data to write. A short write counts as a failure.
        if (ok && !item.link && !item.data.isEmpty())
            ok = archive_write_data(writer, item.data.constData(), item.data.size()) == item.data.size();
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory. It stands to the left of && so that it runs even
    // after an earlier failure.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

QStringList zipListing(const QString &path)
{
    QStringList names;
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 65536) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        // The loop ends at the end of the archive and also at the first error, so a damaged file
        // yields the names read up to that point.
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            QString name = QString::fromUtf8(archive_entry_pathname(entry));
            // The target is null for an entry that is not a symbolic link.
            if (const char *target = archive_entry_symlink(entry))
                name += QStringLiteral(" -> ") + QString::fromUtf8(target);
            names.append(name);
        }
    }
    archive_read_free(reader);
    return names;
}

} // namespace qb::test
