/*
 * Unpacks a workbook's zip file into a stage folder and packs such a folder into a zip file again,
 * through the function table of LibarchiveCalls. Success is the empty optional throughout and a
 * value is the error text, so an inner error is simply handed up. Unpacking checks each entry's
 * name, type and size before it creates anything for it, and one running total covers the data of
 * all entries. Both directions stop at the first error and leave what they have written so far in
 * place.
 */
#include "WorkbookPackage.h"

#include "LibarchiveCalls.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <unistd.h>

namespace qb {
namespace {

const LibarchiveCalls &la()
{
    return LibarchiveCalls::shared();
}

// The deleters call through the table, so handles are made only after isLoaded has answered true.
struct ReaderFree {
    void operator()(archive *a) const { la().read_free(a); }
};
struct WriterFree {
    void operator()(archive *a) const { la().write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry *e) const { la().entry_free(e); }
};

// The text is copied into a QString here, before the caller's handle is freed on return.
QString libraryError(archive *a)
{
    const char *text = la().error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("archive error");
}

// A name that stays inside the stage: relative, no "..", no empty name.
bool safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    // Both kinds of slash separate parts, so "xl\..\x" is refused as well. Only a whole part
    // counts: "xl/a..b.xml" passes.
    const auto parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}

QString entryName(archive_entry *entry)
{
    // The UTF-8 name is missing when it cannot be converted; the raw bytes are then read in the
    // local encoding. With neither, the name is empty and safeName refuses it.
    if (const char *utf8 = la().entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *raw = la().entry_pathname(entry))
        return QString::fromLocal8Bit(raw);
    return {};
}

std::optional<QString> copyData(archive *reader, QFile &file, qint64 entryLimit, qint64 &total, qint64 totalLimit)
{
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        const la_ssize_t got = la().read_data(reader, buffer, sizeof buffer);
        if (got == 0)
            return std::nullopt;
        // Warnings are negative too, so one while reading data ends the unpacking, unlike a
        // warning on a header.
        if (got < 0)
            return libraryError(reader);
        written += got;
        total += got;
        // Tested before the write, so data beyond a limit never reaches the file. With an entry
        // limit of 100 KiB and full reads, the first 64 KiB are written and the second read, at
        // 128 KiB, is refused.
        if (written > entryLimit || total > totalLimit)
            return QStringLiteral("workbook part too large");
        if (file.write(buffer, got) != got)
            return file.errorString();
    }
}

std::optional<QString> extractEntry(archive *reader, archive_entry *entry, const QDir &stage,
                                    const PackageLimits &limits, qint64 &total)
{
    const QString name = entryName(entry);
    if (!safeName(name))
        return QStringLiteral("unsafe entry name: %1").arg(name);
    if (la().entry_hardlink(entry) || la().entry_symlink(entry))
        return QStringLiteral("link entry: %1").arg(name);
    const auto type = la().entry_filetype(entry);
    const QString target = stage.absoluteFilePath(QDir::cleanPath(name));
    if (type == AE_IFDIR)
        return QDir().mkpath(target) ? std::nullopt : std::optional(QStringLiteral("cannot create %1").arg(name));
    if (type != AE_IFREG)
        return QStringLiteral("special entry: %1").arg(name);
    // This refuses early on the declared size alone. The size may be absent, so copyData counts
    // the real bytes as well.
    if (la().entry_size_is_set(entry) && la().entry_size(entry) > limits.entryBytes)
        return QStringLiteral("workbook part too large");

    // A zip file need not list its folders, or may list them after their contents.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // NewOnly refuses a file that already exists, so two entries that clean to one path, such as
    // "xl/a.xml" and "xl//a.xml", end in an error rather than an overwrite.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    return copyData(reader, file, limits.entryBytes, total, limits.totalBytes);
}

std::optional<QString> addToZip(archive *writer, const QString &path, const QString &name)
{
    const QFileInfo info(path);
    std::unique_ptr<archive_entry, EntryFree> entry(la().entry_new());
    const QByteArray encoded = name.toUtf8();
    la().entry_set_pathname_utf8(entry.get(), encoded.constData());
    la().entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
    // Links come first because isDir follows them: a link to a folder would otherwise be stored as
    // a folder.
    if (info.isSymLink()) {
        la().entry_set_filetype(entry.get(), AE_IFLNK);
        la().entry_set_perm(entry.get(), 0777);
        const QByteArray link = QFile::encodeName(path);
        char target[4096];
        // readlink does not end the text with a zero byte, so one byte is held back for it.
        const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
        if (length >= 0) {
            target[length] = '\0';
            la().entry_set_symlink(entry.get(), target);
        }
        return la().write_header(writer, entry.get()) == ARCHIVE_OK ? std::nullopt
                                                                       : std::optional(libraryError(writer));
    }
    if (info.isDir()) {
        la().entry_set_filetype(entry.get(), AE_IFDIR);
        la().entry_set_perm(entry.get(), 0755);
        return la().write_header(writer, entry.get()) == ARCHIVE_OK ? std::nullopt
                                                                       : std::optional(libraryError(writer));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    la().entry_set_filetype(entry.get(), AE_IFREG);
    la().entry_set_perm(entry.get(), 0644);
    // The header carries the size, so it is set before write_header, and the data follows.
    la().entry_set_size(entry.get(), file.size());
    if (la().write_header(writer, entry.get()) != ARCHIVE_OK)
        return libraryError(writer);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        // An empty chunk can mean the end or a failed read; only the file's error tells them
        // apart.
        if (chunk.isEmpty() && file.error() != QFile::NoError)
            return file.errorString();
        if (la().write_data(writer, chunk.constData(), chunk.size()) < 0)
            return libraryError(writer);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> unpackWorkbook(const QString &workbook, const QString &stage, const PackageLimits &limits)
{
    if (!la().isLoaded())
        return la().problem;
    std::unique_ptr<archive, ReaderFree> reader(la().read_new());
    la().read_support_format_zip(reader.get());
    const QByteArray path = QFile::encodeName(workbook);
    if (la().read_open_filename(reader.get(), path.constData(), 64 * 1024) != ARCHIVE_OK)
        return libraryError(reader.get());

    const QDir stageDir(stage);
    qint64 total = 0;
    int count = 0;
    // The reader owns the entry and reuses it for the next header, so it is not freed here and not
    // kept beyond one turn.
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = la().read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        // ARCHIVE_WARN is -20 and the failures lie below it, so an entry whose header only raised
        // a warning is still unpacked.
        if (status < ARCHIVE_WARN)
            return libraryError(reader.get());
        // Folders count too. With a limit of 3 the third entry passes and the fourth is refused.
        if (++count > limits.entries)
            return QStringLiteral("too many workbook parts");
        if (const auto error = extractEntry(reader.get(), entry, stageDir, limits, total))
            return error;
    }
}

std::optional<QString> packWorkbook(const QString &stage, const QString &output)
{
    if (!la().isLoaded())
        return la().problem;
    std::unique_ptr<archive, WriterFree> writer(la().write_new());
    la().write_set_format_zip(writer.get());
    const QByteArray path = QFile::encodeName(output);
    if (la().write_open_filename(writer.get(), path.constData()) != ARCHIVE_OK)
        return libraryError(writer.get());

    const QDir stageDir(stage);
    // Hidden is needed for names with a leading dot, such as "_rels/.rels", without which the
    // package is not a workbook; System also lists links whose target is gone. Linked folders are
    // listed but not entered.
    QDirIterator it(stage, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // Sorting puts a folder before its contents, since its path is the beginning of theirs, and
    // makes the order independent of the file system.
    paths.sort();
    for (const QString &item : paths) {
        if (const auto error = addToZip(writer.get(), item, stageDir.relativeFilePath(item)))
            return error;
    }
    // Closing writes the zip directory at the end of the file, so it can still fail. Leaving it to
    // the deleter would lose that error.
    if (la().write_close(writer.get()) != ARCHIVE_OK)
        return libraryError(writer.get());
    return std::nullopt;
}

} // namespace qb
