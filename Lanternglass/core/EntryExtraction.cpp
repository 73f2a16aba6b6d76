/*
 * Extracts a single archive entry into a fresh private folder and returns the file's URL, or
 * nothing on failure. extractEntry finds the entry first, then prepares the shared extraction
 * folder, purges old extractions, creates a job folder and streams the data into a new file. The
 * archive handle keeps its position between the search and the copy, so no other header may be
 * read in between. Once the job folder exists, a failure removes it whole.
 */
#include "ArchiveReadHandle.h"
#include "FdIo.h"
#include "FileTree.h"
#include "FolderScanner.h"
#include "PrivateTemp.h"
#include "Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::FolderScanner {
namespace {

constexpr qint64 kBufferSize = 65536;
constexpr qsizetype kMaxNameBytes = 255;

bool isOwnFolder(const QByteArray &path)
{
    // lstat does not follow links, so a link to a folder is refused even if its target belongs to
    // this user.
    struct stat st { };
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Moves the handle to the entry stored under `entryPath` (one trailing "/" ignored).
bool seekEntry(ArchiveReadHandle &handle, const QString &entryPath)
{
    for (;;) {
        const int status = handle.nextHeader();
        // A warning status still has a usable entry, so only the end and statuses below kWarn stop
        // the search.
        if (status == LibarchiveBinding::kEof || status < LibarchiveBinding::kWarn)
            return false;
        if (const std::optional<std::string> stored = handle.entryPath()) {
            QString path = QString::fromStdString(*stored);
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            // Compared in the form the listing shows: a stored "./docs/a.txt" matches
            // "docs/a.txt". With duplicate paths the first one in the archive wins.
            if (archiveEntryPath(path) == entryPath)
                return true;
        }
        handle.skipData();
    }
}

bool writeAll(int fd, const char *data, qint64 size)
{
    return qb::fdio::writeAll(fd, data, size_t(size)) == 0;
}

// Streams the current entry's data into `fd`, refusing more than `maxBytes`.
bool copyData(ArchiveReadHandle &handle, int fd, qint64 maxBytes)
{
    auto buffer = std::make_unique<char[]>(kBufferSize);
    qint64 total = 0;
    for (;;) {
        const qint64 count = handle.readData(buffer.get(), kBufferSize);
        if (count == 0)
            return true;
        if (count < 0)
            return false;
        total += count;
        // The size is checked before the write. With maxBytes at 100000, a first block of 65536
        // bytes is written and a second full one makes 131072, which fails; the caller then
        // removes the partial file.
        if (total > maxBytes || !writeAll(fd, buffer.get(), count))
            return false;
    }
}

} // namespace

// Keeps only what follows the last slash, so "../../etc/passwd" becomes "passwd" and cannot lead
// out of the job folder. "docs/", "." and ".." leave no usable name and become "_".
QString safeFileName(const QString &entryPath)
{
    QString name = entryPath.mid(entryPath.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    // The limit counts encoded bytes, not characters: an accented letter takes two or more in
    // UTF-8.
    if (QFile::encodeName(name).size() <= kMaxNameBytes)
        return name;
    // Too long for the file system: shorten the base, keeping a short extension.
    const QString suffix = QFileInfo(name).suffix();
    const QString tail = suffix.size() <= 16 && !suffix.isEmpty() ? QLatin1Char('.') + suffix : QString();
    QString base = name.left(name.size() - tail.size());
    // For 300 letters "a" plus ".txt", the tail takes 4 bytes and the base shrinks to 251. A
    // surrogate pair is removed as two units, so no half character is left at the cut.
    while (!base.isEmpty() && QFile::encodeName(base + tail).size() > kMaxNameBytes)
        base.chop(base.size() >= 2 && base[base.size() - 1].isLowSurrogate() ? 2 : 1);
    return base + tail;
}

std::optional<QString> extractionFolder()
{
    const auto base = privateTempFolder();
    if (!base)
        return std::nullopt;
    const QString folder = *base + QStringLiteral("/Lanternglass");
    const QByteArray native = QFile::encodeName(folder);
    // The result is ignored because the folder usually exists already; the ownership check below
    // decides whether it can be used.
    mkdir(native.constData(), 0700);
    if (!isOwnFolder(native))
        return std::nullopt;
    return folder;
}

void purgeStaleExtractions(const QString &folder)
{
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const qint64 cutoff = clock().now().toSecsSinceEpoch() - kStaleExtractionSeconds;
    // This descriptor belongs to the DIR and is closed by closedir, so it must not be closed
    // separately.
    const int fd = dirfd(dir);
    while (const dirent *d = readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st { };
        const bool dated = fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // A job folder is judged by its own modification time. An entry whose facts cannot be read
        // is not treated as recent and goes on to the unlink below.
        if (dated && qint64(st.st_mtim.tv_sec) >= cutoff)
            continue;
        const QString path = folder + QLatin1Char('/') + QFile::decodeName(name);
        if (dated && S_ISDIR(st.st_mode))
            removeTree(path);
        else
            unlinkat(fd, name.constData(), 0);
    }
    closedir(dir);
}

std::optional<QUrl> extractEntry(const QString &entryPath, const QUrl &archive, const ExtractOptions &options)
{
    const LibarchiveBinding &lib = options.lib ? *options.lib : LibarchiveBinding::shared();
    if (!lib.isLoaded())
        return std::nullopt;
    ArchiveReadHandle handle(lib, QFile::encodeName(archive.toLocalFile()).toStdString());
    // The search comes before any folder is made, so a missing entry leaves nothing on disk.
    if (!handle.isOpen() || !seekEntry(handle, entryPath))
        return std::nullopt;

    const auto folder = extractionFolder();
    if (!folder)
        return std::nullopt;
    purgeStaleExtractions(*folder);

    // Each extraction gets a new folder, so nothing already there is replaced or followed.
    const QString jobFolder = *folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (mkdir(QFile::encodeName(jobFolder).constData(), 0700) != 0)
        return std::nullopt;
    const QString destination = jobFolder + QLatin1Char('/') + safeFileName(entryPath);
    const QByteArray nativeDestination = QFile::encodeName(destination);
    const int fd = open(nativeDestination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        removeTree(jobFolder);
        return std::nullopt;
    }
    const bool copied = copyData(handle, fd, options.maxBytes);
    // Closed even when the copy failed, and its result counts, since a write error may be reported
    // only at close.
    const bool closed = close(fd) == 0;
    if (!copied || !closed) {
        removeTree(jobFolder);
        return std::nullopt;
    }
    return QUrl::fromLocalFile(destination);
}

} // namespace qb::FolderScanner
